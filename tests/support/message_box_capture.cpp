/*
 * Records each message box and answers it with IDOK. On Windows the hook procedure has no context
 * argument and finds the capture through activeCapture, so two captures must not overlap. On Linux
 * a lambda holding the object's address does the recording.
 */
#include "message_box_capture.h"

#ifdef _WIN32

namespace {

MessageBoxCapture* activeCapture = nullptr;
HHOOK activeHook = nullptr;

BOOL CALLBACK collectStaticText(HWND child, LPARAM param) {
  WCHAR className[32];
  if (GetClassNameW(child, className, 32) && lstrcmpiW(className, TEXT("Static")) == 0) {
    WCHAR text[1024];
    if (GetWindowTextW(child, text, 1024) > 0) {
      auto* out = reinterpret_cast<WString*>(param);
      // The texts of several static controls are joined with line breaks.
      if (!out->empty()) *out += TEXT("\n");
      *out += text;
    }
  }
  return TRUE;
}

LRESULT CALLBACK cbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && activeCapture) {
    HWND box = reinterpret_cast<HWND>(wParam);
    WCHAR className[32];
    // The system's class for dialog boxes; other windows being activated pass untouched.
    if (GetClassNameW(box, className, 32) && lstrcmpW(className, TEXT("#32770")) == 0) {
      ShownMessageBox shown;
      WCHAR caption[512];
      GetWindowTextW(box, caption, 512);
      shown.caption = caption;
      EnumChildWindows(box, collectStaticText, reinterpret_cast<LPARAM>(&shown.text));
      activeCapture->record(std::move(shown));
      // Posted, not sent: the box is still being activated and takes the command later, from its
      // own message loop.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(activeHook, code, wParam, lParam);
}

}  // namespace

MessageBoxCapture::MessageBoxCapture() {
  activeCapture = this;
  hook_ = SetWindowsHookExW(WH_CBT, cbtProc, nullptr, GetCurrentThreadId());
  activeHook = hook_;
}

MessageBoxCapture::~MessageBoxCapture() {
  if (hook_) UnhookWindowsHookEx(hook_);
  activeHook = nullptr;
  activeCapture = nullptr;
}

#else

#include "posix/testing.h"

MessageBoxCapture::MessageBoxCapture() {
  qvtest::setMessageBoxHook([this](HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    record({text ? WString(text) : WString(), caption ? WString(caption) : WString(), type});
    return IDOK;
  });
}

// The hook holds this object's address, so it must go first.
MessageBoxCapture::~MessageBoxCapture() { qvtest::setMessageBoxHook(nullptr); }

#endif
