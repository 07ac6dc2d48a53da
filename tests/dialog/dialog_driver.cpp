// The test driver of dialog 2003: the script runs from a posted message, so it runs inside the
// dialog manager's modal loop, after WM_INITDIALOG, as a user's actions would.
#include "dialog/dialog_driver.h"

#include "scrnsave/scrnsave.h"

namespace {

// runConfigureDialog publishes the script through a file-wide pointer, opens the modal dialog with
// driverProc and clears the pointer when the dialog ends, so one dialog can run at a time.
// driverProc handles the script message and its own timer, and hands everything else to
// ScreenSaverConfigureDialog.
constexpr UINT kRunScript = WM_APP + 7;
constexpr UINT_PTR kTimeoutTimer = 77;
const DialogScript* currentScript = nullptr;

INT_PTR CALLBACK driverProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      PostMessageW(dialog, kRunScript, 0, 0);
      SetTimer(dialog, kTimeoutTimer, 5000, nullptr);
      return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
    case kRunScript:
      if (currentScript) (*currentScript)(dialog);
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimeoutTimer) {
        EndDialog(dialog, -2);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      KillTimer(dialog, kTimeoutTimer);
      break;
    default:
      break;
  }
  return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

}  // namespace

INT_PTR runConfigureDialog(const DialogScript& script) {
  currentScript = &script;
  INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr),
                                   MAKEINTRESOURCEW(DLG_SCRNSAVECONFIGURE), nullptr, driverProc, 0);
  currentScript = nullptr;
  return result;
}

WString dialogText(HWND dialog, int id) {
  WCHAR buffer[MAX_PATH + 8];
  // Leaves an empty string if there is no such control.
  buffer[0] = 0;
  HWND window = id ? GetDlgItem(dialog, id) : dialog;
  GetWindowTextW(window, buffer, MAX_PATH + 8);
  return buffer;
}

bool isChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void typeInto(HWND dialog, int id, const WString& text) {
  // Sent straight to the control, so each character is processed before the next.
  for (WCHAR ch : text) SendMessageW(GetDlgItem(dialog, id), WM_CHAR, ch, 1);
}

void pressKey(HWND dialog, int id, UINT vk) {
  // Posted, not sent: only messages fetched by the modal loop pass through the dialog manager,
  // which turns Esc into IDCANCEL.
  PostMessageW(GetDlgItem(dialog, id), WM_KEYDOWN, vk, 1);
}
