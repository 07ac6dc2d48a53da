// A small saver for the end-to-end tests: every frame fills its window with one colour, and a
// 1 ms timer drives the frames as in the real saver. Everything else is the library's.
#include "scrnsave/scrnsave.h"

#include "gui_colour.h"

LRESULT WINAPI ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetTimer(hWnd, 99, 1, nullptr);
      return 0;
    case WM_TIMER:
      InvalidateRect(hWnd, nullptr, FALSE);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hWnd, &ps);
      RECT r;
      GetClientRect(hWnd, &r);
      HBRUSH brush = CreateSolidBrush(kTestSaverColour);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hWnd, 99);
      return 0;
  }
  return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

BOOL WINAPI ScreenSaverConfigureDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
