// The callbacks that the screen-saver library calls, and the process-wide values captured
// before it runs.
#include "scrnsave/scrnsave.h"

#include "host/qvScreenSaver.h"
#include "imaging/buttonFace.h"
#include "sprites/screen.h"

namespace {

// The primary screen's size and the button-face colour of the moment the process starts; the
// library's entry code runs after static initialisation, so these are in place before it.
const bool processValuesCaptured = [] {
  screenWidth = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN));
  screenHeight = static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN));
  buttonFaceColor = GetSysColor(COLOR_BTNFACE);
  return true;
}();

LRESULT onCreate(HWND window) {
  if (!theScreenSaver) {
    theScreenSaver = new qvScreenSaver(window, 1);
    if (!theScreenSaver->start()) PostQuitMessage(0);
  }
  return 0;
}

LRESULT onDestroy() {
  delete theScreenSaver;
  theScreenSaver = nullptr;
  return 0;
}

LRESULT onPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (theScreenSaver) theScreenSaver->paint(dc);
  EndPaint(window, &ps);
  return 0;
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)processValuesCaptured;
  switch (message) {
    case WM_CREATE:
      return onCreate(window);
    case WM_DESTROY:
      return onDestroy();
    case WM_PAINT:
      return onPaint(window);
    case WM_ERASEBKGND:
      if (theScreenSaver && theScreenSaver->eraseBackground()) return 1;
      break;
    case WM_TIMER:
      if (theScreenSaver) theScreenSaver->onTimer(wParam);
      break;
    default:
      break;
  }
  return DefScreenSaverProc(window, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }
