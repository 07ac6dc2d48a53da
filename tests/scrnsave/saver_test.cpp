// The library running the test saver of probe_saver.h in this process: what ends a full-screen
// saver and what does not, the preview that ignores input, the window the library makes, the
// order of the quit message, and the configuration and password modes. Input is posted as the
// messages the system would send, so the same tests run on our layer and under Wine.
#include "probe_saver.h"

#include "support/message_box_capture.h"

#include <string>
#include <vector>

namespace {

TEST_F(ScrnsaveRun, FullScreenWindowCoversTheVirtualScreenAndHidesTheCursor) {
  int before = cursorCount();
  // The key at tick 2 ends the run; without it only the watchdog would.
  probe.onTick = [](HWND h, int tick) {
    if (tick == 2) PostMessageW(h, WM_KEYDOWN, VK_SPACE, 0);
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(probe.className, WString(TEXT("WindowsScreenSaverClass")));
  EXPECT_EQ(probe.parent, nullptr);
  EXPECT_TRUE(probe.style & WS_POPUP);
  EXPECT_TRUE(probe.exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(probe.windowRect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(probe.windowRect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(probe.windowRect.right - probe.windowRect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(probe.windowRect.bottom - probe.windowRect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_FALSE(probe.childPreview);
  // The saver took its reading in WM_CREATE, so the cursor must be hidden before the window is
  // created. The next check proves that the hiding is undone by the time the run returns.
  EXPECT_EQ(probe.cursorCount, before - 1);
  EXPECT_EQ(cursorCount(), before);
}

TEST_F(ScrnsaveRun, FullScreenEndsOnInput) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"a key", WM_KEYDOWN, 'A'},
      {"a system key", WM_SYSKEYDOWN, VK_MENU},
      {"a left click", WM_LBUTTONDOWN, MK_LBUTTON},
      {"a right click", WM_RBUTTONDOWN, MK_RBUTTON},
      {"a middle click", WM_MBUTTONDOWN, MK_MBUTTON},
      {"another program taking over", WM_ACTIVATEAPP, FALSE},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not per case, so each case needs its own reset or the counts of
    // the last one would leak in.
    probe = Probe{};
    probe.onTick = [&c](HWND h, int tick) {
      if (tick == 3) PostMessageW(h, c.message, c.wParam, 0);
    };
    EXPECT_EQ(run(TEXT("/s")), 0) << c.what;
    // Posted messages are fetched ahead of WM_TIMER, so input posted during tick 3 closes the
    // saver before tick 4 is counted.
    EXPECT_EQ(probe.closeTick, 3) << c.what;
    EXPECT_TRUE(probe.destroyed) << c.what;
  }
}

// Distance is measured from the first position seen, not from the previous one. Going from (t, -t)
// to (-t, t) jumps 2t on each axis, yet stays within t of the origin and must not close the saver.
// One axis at t + 1 is enough to end it.
TEST_F(ScrnsaveRun, FullScreenEndsOnlyOnAMoveBeyondTheThreshold) {
  constexpr int t = qvscrnsave::kMouseMoveThreshold;
  POINT origin{};
  probe.onTick = [&](HWND h, int tick) {
    if (tick == 1) {
      origin = start(h);
      // A move of zero distance gives the saver its reference position before any real movement.
      move(h, origin, 0, 0);
    }
    if (tick == 3) move(h, origin, t, -t);  // at the threshold: still running
    if (tick == 5) move(h, origin, -t, t);
    if (tick == 8) move(h, origin, 0, t + 1);  // beyond it
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(probe.closeTick, 8);

  probe = Probe{};
  // The first run went beyond the limit downwards; this one goes left, so a negative offset on the
  // other axis is covered too.
  probe.onTick = [&](HWND h, int tick) {
    if (tick == 1) {
      origin = start(h);
      move(h, origin, 0, 0);
    }
    if (tick == 4) move(h, origin, -(t + 1), 0);
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(probe.closeTick, 4);
}

TEST_F(ScrnsaveRun, TimerIsNoLongerHandedOnOnceClosingBegan) {
  // Static because the timer callback below must be a plain function pointer and so cannot capture
  // anything.
  static HWND saverWindow = nullptr;
  probe.onTick = [](HWND h, int tick) {
    if (tick == 2) PostMessageW(h, WM_KEYDOWN, 'A', 0);
  };
  // The saver takes its time to close: its timer keeps running meanwhile.
  probe.onClose = [](HWND h) {
    saverWindow = h;
    // The thread timer destroys the window after 150 ms, about fifteen periods of the saver's 10
    // ms timer. If ticks were still handed on, timersAfterClose would not stay at 0. The callback
    // kills its timer by the id it receives, so it fires once.
    SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      DestroyWindow(saverWindow);
    });
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(probe.closeTick, 2);
  EXPECT_EQ(probe.timersAfterClose, 0);
  EXPECT_TRUE(probe.destroyed);
}

TEST_F(ScrnsaveRun, QuitIsPostedBeforeTheSaverSeesWmDestroy) {
  probe.onTick = [](HWND h, int tick) {
    if (tick == 1) PostMessageW(h, WM_KEYDOWN, 'A', 0);
  };
  // The flag is read inside WM_DESTROY itself, so a quit message posted any later would leave it
  // false.
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_TRUE(probe.quitPostedBeforeDestroy);
}

TEST_F(ScrnsaveRun, PreviewFillsItsParentAndIgnoresInput) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("qvScrnsaveTestParent");
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND parent = CreateWindowExW(0, TEXT("qvScrnsaveTestParent"), TEXT("parent"),
                                WS_POPUP | WS_VISIBLE, 50, 60, 152, 112, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  int before = cursorCount();
  static HWND parentWindow = nullptr;
  parentWindow = parent;
  probe.onTick = [](HWND h, int tick) {
    const UINT inputs[] = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_SYSKEYDOWN};
    // Ticks count from 1, so ticks 1 to 4 send entries 0 to 3, one input each.
    if (tick <= 4) PostMessageW(h, inputs[tick - 1], 0, 0);
    if (tick == 5) PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    // 99 pixels across and 89 down from the move before.
    if (tick == 6) PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(100, 90));
    if (tick == 7) PostMessageW(h, WM_ACTIVATEAPP, FALSE, 0);
    // The other program closes its window: the preview goes with it.
    if (tick == 12) DestroyWindow(parentWindow);
  };
  WCHAR commandLine[64];
  wsprintfW(commandLine, TEXT("/p %u"), unsigned(reinterpret_cast<ULONG_PTR>(parent)));
  EXPECT_EQ(run(commandLine), 0);
  // Destroying a parent destroys its children directly: the preview gets WM_DESTROY without a
  // WM_CLOSE.
  EXPECT_EQ(probe.closeTick, 0);  // nothing asked it to close
  EXPECT_TRUE(probe.destroyed);
  // Reaching tick 12 shows that none of the inputs ended the preview, and staying under the
  // watchdog limit shows that the parent's end did.
  EXPECT_GE(probe.ticks, 12);
  EXPECT_LT(probe.ticks, kWatchdogTicks);
  EXPECT_EQ(probe.parent, parent);
  EXPECT_TRUE(probe.style & WS_CHILD);
  EXPECT_TRUE(probe.childPreview);
  // A popup without a border has a client area as large as its window, so the child's screen
  // rectangle equals the one the parent was created with.
  EXPECT_EQ(probe.windowRect.left, 50);
  EXPECT_EQ(probe.windowRect.top, 60);
  EXPECT_EQ(probe.windowRect.right - probe.windowRect.left, 152);
  EXPECT_EQ(probe.windowRect.bottom - probe.windowRect.top, 112);
  EXPECT_EQ(probe.cursorCount, before);
  EXPECT_FALSE(IsWindow(parent));
  UnregisterClassW(TEXT("qvScrnsaveTestParent"), nullptr);
}

TEST_F(ScrnsaveRun, ClassBrushIsBlack) {
  static COLORREF erased = CLR_INVALID;
  probe.onTick = [](HWND h, int tick) {
    if (tick != 1) return;
    HDC dc = GetDC(h);
    RECT r{0, 0, 4, 4};
    // Painted white first, so that a black pixel afterwards can only come from the erase.
    HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &r, white);
    // Called directly, with the device context in wParam as WM_ERASEBKGND carries it, so the
    // result can be read at once from the same context.
    DefScreenSaverProc(h, WM_ERASEBKGND, WPARAM(dc), 0);
    erased = GetPixel(dc, 1, 1);
    ReleaseDC(h, dc);
    PostMessageW(h, WM_KEYDOWN, 'A', 0);
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(erased, RGB(0, 0, 0));
}

TEST_F(ScrnsaveRun, ConfigureAsksRegisterDialogClassesFirst) {
  // An empty command line must behave as /c does.
  for (const WCHAR* line : {TEXT(""), TEXT("/c")}) {
    probe = Probe{};
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(probe.registerDialogClassesCalls, 1);
    EXPECT_EQ(probe.registerDialogClassesInstance, HANDLE(instance()));
    EXPECT_EQ(probe.window, nullptr);  // no saver window
  }
  probe = Probe{};
  // A refusal from the callback still gives exit code 0.
  probe.registerDialogClassesAnswer = FALSE;
  EXPECT_EQ(run(TEXT("/c")), 0);
  EXPECT_EQ(probe.registerDialogClassesCalls, 1);
}

TEST_F(ScrnsaveRun, ChangePasswordDoesNothing) {
  EXPECT_EQ(run(TEXT("/a 1234")), 0);
  EXPECT_EQ(probe.registerDialogClassesCalls, 0);
  EXPECT_EQ(probe.window, nullptr);
}

TEST_F(ScrnsaveRun, BadCommandLinesEndWithAMessage) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("qvScrnsaveTestGone");
  RegisterClassW(&wc);
  HWND gone = CreateWindowExW(0, TEXT("qvScrnsaveTestGone"), TEXT(""), WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  // The handle was real a moment ago, so it parses as a number and fails only because its window
  // no longer exists.
  DestroyWindow(gone);
  UnregisterClassW(TEXT("qvScrnsaveTestGone"), nullptr);
  WCHAR preview[64], configure[64];
  wsprintfW(preview, TEXT("/p %u"), unsigned(reinterpret_cast<ULONG_PTR>(gone)));
  wsprintfW(configure, TEXT("/c:%u"), unsigned(reinterpret_cast<ULONG_PTR>(gone)));
  struct Case {
    const WCHAR* line;
    const WCHAR* says;
  };
  const Case cases[] = {
      {preview, TEXT("names no window")},
      {configure, TEXT("names no window")},
      {TEXT("/q"), TEXT("Unknown switch")},
      {TEXT("/p nothing"), TEXT("is not a window handle")},
  };
  for (const Case& c : cases) {
    probe = Probe{};
    // Made anew for each case, so the count below covers this command line alone.
    MessageBoxCapture boxes;
    EXPECT_EQ(run(c.line), 1) << toUtf8(c.line);
    // Fatal on a mismatch, because the next check reads the first box.
    ASSERT_EQ(boxes.shown().size(), 1u) << toUtf8(c.line);
    EXPECT_NE(boxes.shown()[0].text.find(c.says), WString::npos)
        << toUtf8(boxes.shown()[0].text);
    EXPECT_EQ(probe.window, nullptr);
    EXPECT_EQ(probe.registerDialogClassesCalls, 0);
  }
}

// A message box shown by the start runs a message loop of its own inside WM_CREATE; when it
// closes the program is deactivated, and the key or click that closed it may follow. None of
// that reaches the saver as a tick or ends it; a close asked for meanwhile waits for the start.
void pumpForAWhile() {
  // 100 ms is about ten periods of the saver's timer, ample time for a tick to slip through if
  // ticks were not held back.
  const DWORD until = GetTickCount() + 100;
  MSG m;
  while (GetTickCount() < until) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(1);
  }
}

TEST_F(ScrnsaveRun, WhatHappensWhileTheSaverStartsNeitherTicksNorEndsIt) {
  probe.onCreate = [](HWND h) {
    // Posted before the pump starts, so all three are dispatched while WM_CREATE is still running.
    PostMessageW(h, WM_ACTIVATEAPP, FALSE, 0);
    PostMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    pumpForAWhile();
  };
  probe.onTick = [](HWND h, int tick) {
    if (tick == 3) PostMessageW(h, WM_KEYDOWN, VK_SPACE, 0);
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_EQ(probe.ticksWhileCreating, 0);
  // A value of 3 proves two things: none of the early messages closed the saver, and input works
  // again once the start is over.
  EXPECT_EQ(probe.closeTick, 3) << "the key after the start ends the saver";
  EXPECT_TRUE(probe.destroyed);
}

// There is no tick script, so apart from the watchdog only the close posted during the start can
// end this run.
TEST_F(ScrnsaveRun, ACloseAskedForWhileTheSaverStartsWaitsForTheStart) {
  probe.onCreate = [](HWND h) {
    PostMessageW(h, WM_CLOSE, 0, 0);
    pumpForAWhile();
  };
  EXPECT_EQ(run(TEXT("/s")), 0);
  EXPECT_FALSE(probe.destroyedWhileCreating);
  EXPECT_EQ(probe.ticksWhileCreating, 0);
  // Either -1 or a positive tick will do, depending on whether the close or a timer tick came
  // first. The watchdog destroys the window without WM_CLOSE, so a lost close would leave 0 here.
  EXPECT_NE(probe.closeTick, 0) << "the close came after the start";
  EXPECT_TRUE(probe.destroyed);
}

}  // namespace
