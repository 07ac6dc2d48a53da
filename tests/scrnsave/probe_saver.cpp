// The test saver's callbacks: it records what it sees in `probe` and follows its script.
#include "probe_saver.h"

// The callbacks here share one global record: a test fills in its hooks before a run, the window
// procedure calls them as messages arrive, and the test reads the results afterwards. `created`
// separates messages that come while WM_CREATE is still running from later ones, and `closeTick`
// marks the first close in the same way.
Probe probe;

// ShowCursor returns the new count, so raising and lowering it reads one above the real value:
// with a count of 0 it gives 1. Compare only two such readings.
int cursorCount() {
  int c = ShowCursor(TRUE);
  ShowCursor(FALSE);
  return c;
}

LRESULT WINAPI ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      probe.window = hWnd;
      probe.parent = GetParent(hWnd);
      GetWindowRect(hWnd, &probe.windowRect);
      probe.style = GetWindowLongW(hWnd, GWL_STYLE);
      probe.exStyle = GetWindowLongW(hWnd, GWL_EXSTYLE);
      WCHAR name[64] = {0};
      GetClassNameW(hWnd, name, 64);
      probe.className = name;
      probe.cursorCount = cursorCount();
      probe.childPreview = fChildPreview;
      probe.visibleAtCreate = IsWindowVisible(hWnd) != FALSE;
      SetTimer(hWnd, 1, 10, nullptr);
      if (probe.onCreate) probe.onCreate(hWnd);
      // Set after the hook, so messages dispatched by a loop inside onCreate still count as early.
      probe.created = true;
      return 0;
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
      if (!probe.created) ++probe.beforeCreated;
      break;
    case WM_TIMER:
      if (!probe.created) {
        ++probe.beforeCreated;
        ++probe.ticksWhileCreating;
      }
      ++probe.ticks;
      if (probe.closeTick) ++probe.timersAfterClose;
      if (probe.onTick) probe.onTick(hWnd, probe.ticks);
      if (probe.ticks >= kWatchdogTicks) DestroyWindow(hWnd);
      break;
    case WM_CLOSE:
      ++probe.closes;
      // Only the first close is kept. One before any tick is stored as -1, because 0 means that
      // none came.
      if (!probe.closeTick) probe.closeTick = probe.ticks ? probe.ticks : -1;
      if (probe.onClose) {
        probe.onClose(hWnd);
        return 0;
      }
      break;
    case WM_DESTROY: {
      MSG m;
      // PM_NOREMOVE leaves the quit message queued for the message loop.
      probe.quitPostedBeforeDestroy = PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
      probe.destroyed = true;
      if (!probe.created) probe.destroyedWhileCreating = true;
      KillTimer(hWnd, 1);
      return 0;
    }
  }
  return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HANDLE hInst) {
  ++probe.registerDialogClassesCalls;
  probe.registerDialogClassesInstance = hInst;
  return probe.registerDialogClassesAnswer;
}

BOOL WINAPI ScreenSaverConfigureDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
