// ScreenSaverConfigureDialog: the dialog procedure of dialog 2003, which hands the work to the
// qvSetting controller and closes the dialog on "Ok" and "Annulla" (Esc arrives as IDCANCEL).
#include "scrnsave/scrnsave.h"
#include "settings/pSetting.h"

pSetting* theSetting = nullptr;

namespace {

void closeDialog(HWND dialog, bool ok) {
  if (theSetting) {
    theSetting->onClose();
    delete theSetting;
    theSetting = nullptr;
  }
  EndDialog(dialog, ok ? 1 : 0);
}

}  // namespace

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // A second WM_INITDIALOG (a procedure that forwards one by hand) must not leak the first.
    delete theSetting;
    theSetting = new qvSetting(dialog);
    if (theSetting->create()) theSetting->initCtrl();
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    bool ok = LOWORD(wParam) == IDOK;
    if (ok && theSetting) theSetting->saveData();
    closeDialog(dialog, ok);
    return TRUE;
  }
  if (!theSetting) return FALSE;
  return theSetting->windowProc(dialog, message, wParam, lParam) ? TRUE : FALSE;
}
