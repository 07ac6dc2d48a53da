// Input during the saver's start-up (its WM_CREATE, where the real saver loads its pictures):
// made as the system delivers it, it ends a full-screen saver once the start-up is over, with
// one WM_CLOSE, whether it came to the saver's window or went to another one; a key release or
// a small tremor does not. The window is up and black meanwhile, and the saver sees no paint,
// erase or timer message before its WM_CREATE has returned.
#include "probe_saver.h"
#include "system_input.h"

namespace {

constexpr int kEndTick = 3;  // a start-up that ended nothing: the script's key at this tick

// Another window of the program, shown and given the focus.
HWND otherWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("qvStartupOther");
  RegisterClassW(&wc);  // or already registered
  HWND h = CreateWindowExW(WS_EX_TOPMOST, TEXT("qvStartupOther"), TEXT("other"),
                           WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                           nullptr);
  SetFocus(h);
  // The input comes well after the window changes, whose moves the system may make up.
  Sleep(250);
  return h;
}

HWND other = nullptr;

struct Case {
  const char* what;
  UINT heldBefore;  // a key pressed before the saver has a window, or 0
  void (*during)(HWND saver);
  bool ends;
};

const Case cases[] = {
    {"nothing", 0, [](HWND) {}, false},
    {"a key", 0, [](HWND) {
       systemInput::key('A', true);
       systemInput::key('A', false);
     }, true},
    {"a key for another window of the program", 0, [](HWND) {
       other = otherWindow();
       systemInput::key('A', true);
       systemInput::key('A', false);
     }, true},
    {"a click", 0, [](HWND h) { systemInput::click(h); }, true},
    {"a move beyond the threshold", 0, [](HWND h) {
       systemInput::moveBy(h, qvscrnsave::kMouseMoveThreshold + 16, 0);
     }, true},
    {"a move within the threshold", 0, [](HWND h) { systemInput::moveBy(h, 2, 1); }, false},
    // The key that started the saver, released while it starts.
    {"the release of a key pressed before", VK_RETURN,
     [](HWND) { systemInput::key(VK_RETURN, false); }, false},
    // Both ways of seeing it: the move waits in the queue, the key shows only in the
    // last-input time.
    {"a move beyond the threshold, then a key for another window", 0, [](HWND h) {
       systemInput::moveBy(h, qvscrnsave::kMouseMoveThreshold + 16, 0);
       other = otherWindow();
       systemInput::key('A', true);
       systemInput::key('A', false);
     }, true},
};

TEST_F(ScrnsaveRun, InputDuringTheStartUpEndsAFullScreenSaverOnce) {
  for (const Case& c : cases) {
    probe = Probe{};
    if (c.heldBefore) {
      systemInput::key(c.heldBefore, true);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
    static const Case* current;
    current = &c;
    probe.onCreate = [](HWND h) {
      Sleep(20);  // a later tick than the input before the start-up
      current->during(h);
    };
    probe.onTick = [](HWND h, int tick) {
      if (tick == kEndTick) PostMessageW(h, WM_KEYDOWN, 'Z', 0);
    };
    EXPECT_EQ(run(TEXT("/s")), 0) << c.what;
    EXPECT_EQ(probe.closeTick, c.ends ? -1 : kEndTick) << c.what;
    EXPECT_EQ(probe.closes, 1) << c.what;
    EXPECT_TRUE(probe.destroyed) << c.what;
    if (other) DestroyWindow(other);
    other = nullptr;
  }
  UnregisterClassW(TEXT("qvStartupOther"), nullptr);
}

TEST_F(ScrnsaveRun, TheWindowIsUpAndBlackWhileTheSaverStarts) {
  static COLORREF during = CLR_INVALID;
  // A start-up that lets messages through, as one that shows a message box does.
  probe.onCreate = [](HWND h) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 150;) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    }
    HDC dc = GetDC(h);
    during = GetPixel(dc, 3, 3);
    ReleaseDC(h, dc);
  };
  probe.onTick = [](HWND h, int tick) {
    if (tick == 2) PostMessageW(h, WM_KEYDOWN, 'Z', 0);
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_TRUE(probe.visibleAtCreate);
  EXPECT_EQ(during, RGB(0, 0, 0));
  EXPECT_EQ(probe.beforeCreated, 0);
  EXPECT_EQ(probe.closeTick, 2);  // the timer ran once the start-up was over
}

TEST_F(ScrnsaveRun, PreviewIsNotEndedByInputDuringItsStartUp) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("qvStartupParent");
  ASSERT_NE(RegisterClassW(&wc), 0);
  static HWND parent = nullptr;
  parent = CreateWindowExW(0, TEXT("qvStartupParent"), TEXT("parent"), WS_POPUP | WS_VISIBLE, 50,
                           60, 152, 112, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  probe.onCreate = [](HWND) {
    Sleep(20);
    other = otherWindow();
    systemInput::key('A', true);
    systemInput::key('A', false);
  };
  probe.onTick = [](HWND, int tick) {
    if (tick == 6) DestroyWindow(parent);
  };
  WCHAR commandLine[64];
  wsprintfW(commandLine, TEXT("/p %u"), unsigned(reinterpret_cast<ULONG_PTR>(parent)));
  EXPECT_EQ(run(commandLine), 0);
  EXPECT_FALSE(probe.visibleAtCreate);
  EXPECT_EQ(probe.closeTick, 0);
  EXPECT_TRUE(probe.destroyed);
  EXPECT_GE(probe.ticks, 6);
  if (other) DestroyWindow(other);
  other = nullptr;
  UnregisterClassW(TEXT("qvStartupOther"), nullptr);
  UnregisterClassW(TEXT("qvStartupParent"), nullptr);
}

}  // namespace
