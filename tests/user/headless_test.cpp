// Input and foreign windows through the headless display (Linux only): what the display
// delivers must arrive as the messages Windows sends for the same input.
#include "window_fixture.h"

#ifndef _WIN32

#include "posix/testing.h"
#include "posix/user/termination.h"

#include <signal.h>

#include <functional>

namespace {

using UserHeadless = WindowFixture;

TEST_F(UserHeadless, RunsOnTheHeadlessDisplay) { EXPECT_STREQ(qvtest::displayName(), "headless"); }

// Both moves are fed before the queue is pumped, so the second replaces the first and one
// WM_MOUSEMOVE arrives with 7,8. A pump between the two feeds would deliver two messages.
TEST_F(UserHeadless, MouseMovesArriveInClientCoordinatesAndCollapse) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  settle(h);
  clearLog();
  ASSERT_TRUE(qvtest::feedMouseMove(h, 5, 6));
  ASSERT_TRUE(qvtest::feedMouseMove(h, 7, 8));
  pump();
  std::vector<Message> moves = seenMessages(h, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);  // the program had not taken the first one yet
  // LOWORD yields an unsigned value; the cast to short restores the sign that client coordinates
  // left of or above the window have.
  EXPECT_EQ(short(LOWORD(moves[0].lParam)), 7);
  EXPECT_EQ(short(HIWORD(moves[0].lParam)), 8);
  // WM_SETCURSOR comes first, for the client area.
  EXPECT_EQ(seen(h, {WM_SETCURSOR, WM_MOUSEMOVE}),
            (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
  // GetCursorPos answers in screen coordinates, so the client origin is added to the fed 7,8
  // before comparing.
  POINT origin{0, 0}, cursor;
  ClientToScreen(h, &origin);
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, origin.x + 7);
  EXPECT_EQ(cursor.y, origin.y + 8);
}

TEST_F(UserHeadless, ButtonsCarryTheKeyState) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  settle(h);
  clearLog();
  qvtest::feedMouseButton(h, qvtest::MouseButton::left, true, 3, 4);
  qvtest::feedMouseButton(h, qvtest::MouseButton::left, false, 3, 4);
  // The right and X2 buttons stay down through the checks, so that GetKeyState can be asked about
  // a held button; they are released at the end of the test.
  qvtest::feedMouseButton(h, qvtest::MouseButton::right, true, 1, 1);
  qvtest::feedMouseButton(h, qvtest::MouseButton::x2, true, 1, 1);
  pump();
  std::vector<Message> all =
      seenAll({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_XBUTTONDOWN});
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].message, UINT(WM_LBUTTONDOWN));
  // The button's own bit is set in wParam on the press and already clear on the release.
  EXPECT_EQ(all[0].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));
  EXPECT_EQ(short(LOWORD(all[0].lParam)), 3);
  EXPECT_EQ(all[1].message, UINT(WM_LBUTTONUP));
  EXPECT_EQ(all[1].wParam & MK_LBUTTON, 0u);
  EXPECT_EQ(all[2].message, UINT(WM_RBUTTONDOWN));
  EXPECT_EQ(all[3].message, UINT(WM_XBUTTONDOWN));
  // Both X buttons share one message; the high word of wParam tells which one it was.
  EXPECT_EQ(GET_XBUTTON_WPARAM(all[3].wParam), XBUTTON2);
  // GetKeyState is negative while the key is down. It follows the messages the thread has taken,
  // hence the pump between feeding the release and asking again.
  EXPECT_TRUE(GetKeyState(VK_RBUTTON) < 0);
  qvtest::feedMouseButton(h, qvtest::MouseButton::right, false, 1, 1);
  qvtest::feedMouseButton(h, qvtest::MouseButton::x2, false, 1, 1);
  pump();
  EXPECT_FALSE(GetKeyState(VK_RBUTTON) < 0);
}

TEST_F(UserHeadless, KeysGoToTheFocusWindowWithTheirFlags) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  settle(h);
  EXPECT_EQ(GetFocus(), h);  // shown and activated
  clearLog();
  qvtest::feedKey('Q', true);
  qvtest::feedKey('Q', true);  // held: a repeat
  qvtest::feedKey('Q', false);
  pump();
  std::vector<Message> keys = seenAll({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  // Down, char, repeated down, repeated char, up: the release makes no WM_CHAR, so the WM_KEYUP is
  // at index 4.
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(keys[0].wParam, WPARAM('Q'));
  EXPECT_EQ((keys[0].lParam >> 16) & 0xFF, 0x10);  // the scan code of Q
  EXPECT_EQ((keys[0].lParam >> 30) & 1, 0);         // was up
  EXPECT_EQ(keys[1].message, UINT(WM_CHAR));
  EXPECT_EQ(keys[1].wParam, WPARAM('q'));
  EXPECT_EQ(keys[2].message, UINT(WM_KEYDOWN));
  EXPECT_EQ((keys[2].lParam >> 30) & 1, 1);  // was already down
  EXPECT_EQ(keys[4].message, UINT(WM_KEYUP));
  // Bit 31 is set on a release. The cast to DWORD makes the shift unsigned, so no sign bits are
  // drawn in.
  EXPECT_EQ((DWORD(keys[4].lParam) >> 31) & 1, 1u);

  clearLog();
  // Shift has to be down when '1' is translated for the character to be '!'. Shift itself yields
  // no WM_CHAR, which leaves exactly one.
  qvtest::feedKey(VK_SHIFT, true);
  qvtest::feedKey('1', true);
  qvtest::feedKey('1', false);
  qvtest::feedKey(VK_SHIFT, false);
  pump();
  std::vector<Message> chars = seenMessages(h, WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wParam, WPARAM('!'));
}

TEST_F(UserHeadless, AltKeysAreSystemKeysAndAltF4Closes) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  settle(h);
  clearLog();
  qvtest::feedKey(VK_MENU, true);
  qvtest::feedKey(VK_F4, true);
  pump();
  std::vector<Message> sys = seenMessages(h, WM_SYSKEYDOWN);
  // Alt's own press is the first system key and F4 the second.
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ(sys[1].wParam, WPARAM(VK_F4));
  EXPECT_EQ((sys[1].lParam >> 29) & 1, 1);  // Alt held
  EXPECT_FALSE(IsWindow(h));
  // The window is already gone here; the releases keep Alt and F4 from staying down in the
  // keyboard state.
  qvtest::feedKey(VK_F4, false);
  qvtest::feedKey(VK_MENU, false);
  pump();
}

TEST_F(UserHeadless, ActivationAndItsLoss) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  // The log is not cleared before this check, because the activation under test comes from
  // creating the window.
  pump();
  std::vector<Message> app = seenMessages(h, WM_ACTIVATEAPP);
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back().wParam, WPARAM(TRUE));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetForegroundWindow(), h);
  clearLog();
  ASSERT_TRUE(qvtest::feedFocusLoss());
  pump();
  // Losing the focus is reported from the inside out: first the keyboard focus, then the window's
  // activation, then the application's.
  EXPECT_EQ(seen(h, {WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP}));
  app = seenMessages(h, WM_ACTIVATEAPP);
  EXPECT_EQ(app.back().wParam, WPARAM(FALSE));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(UserHeadless, ChildOfAForeignWindowFillsItAndFollowsIt) {
  HWND foreign = qvtest::createForeignWindow(160, 120);
  ASSERT_NE(foreign, nullptr);
  EXPECT_TRUE(IsWindow(foreign));
  RECT r;
  ASSERT_TRUE(GetClientRect(foreign, &r));
  EXPECT_EQ(r.right, 160);
  // The child covers the parent's whole 160x120 client area, which is the case in which it follows
  // the parent's new size of 200x90.
  HWND child = createChild(foreign, 0, 0, 160, 120);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), foreign);
  settle(child);
  clearLog();
  ASSERT_TRUE(qvtest::resizeForeignWindow(foreign, 200, 90));
  pump();
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 90);
  std::vector<Message> sizes = seenMessages(child, WM_SIZE);
  // More than one WM_SIZE may be logged; the last must carry the final width.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(LOWORD(sizes.back().lParam), 200);

  // The other program closes its window: ours is asked to close.
  ASSERT_TRUE(qvtest::destroyForeignWindow(foreign));
  pump();
  EXPECT_EQ(seen(child, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(foreign));
}

// The counterpart of the filling child: 40x40 at 10,10 leaves part of the 160x120 parent
// uncovered, so growing the parent to 300x300 does not stretch it.
TEST_F(UserHeadless, AChildSmallerThanItsForeignParentKeepsItsSize) {
  HWND foreign = qvtest::createForeignWindow(160, 120);
  HWND child = createChild(foreign, 10, 10, 40, 40);
  ASSERT_NE(child, nullptr);
  qvtest::resizeForeignWindow(foreign, 300, 300);
  pump();
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 40);
  qvtest::destroyForeignWindow(foreign);
  pump();
}

TEST_F(UserHeadless, CursorVisibilityFollowsShowCursorAndSetCursor) {
  EXPECT_TRUE(qvtest::isCursorVisible());
  // ShowCursor returns the new display count, and the cursor shows while that is zero or more.
  // From 0, hiding returns -1 and showing returns 0, which is hidden + 1.
  int hidden = ShowCursor(FALSE);
  EXPECT_FALSE(qvtest::isCursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), hidden + 1);
  EXPECT_TRUE(qvtest::isCursorVisible());
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // A null cursor hides the pointer without touching the display count. The previous cursor may
  // itself be null, so the arrow stands in for it when visibility is restored.
  HCURSOR before = SetCursor(nullptr);
  EXPECT_FALSE(qvtest::isCursorVisible());
  SetCursor(before ? before : arrow);
  EXPECT_TRUE(qvtest::isCursorVisible());
}

// The headless display keeps no idle time of its own: the last input is the last event USER
// took from it, once a message call has taken it.
TEST_F(UserHeadless, LastInputIsTheLastEventTaken) {
  HWND h = createPopup(100, 100);
  ASSERT_NE(h, nullptr);
  settle(h);
  const std::function<void()> inputs[] = {
      [h] { qvtest::feedMouseMove(h, 9, 9); },
      [h] { qvtest::feedMouseButton(h, qvtest::MouseButton::left, true, 9, 9); },
      [] { qvtest::feedKey('Q', false); },
      [h] { qvtest::feedMouseWheel(h, 1); },
  };
  // Three readings per input: before it, after feeding but before pumping, when the time must be
  // unchanged, and after pumping, when it must have advanced.
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    LASTINPUTINFO before{sizeof before, 0};
    ASSERT_TRUE(GetLastInputInfo(&before));
    Sleep(20);  // a later tick than the last reading
    inputs[i]();
    LASTINPUTINFO fed{sizeof fed, 0};
    ASSERT_TRUE(GetLastInputInfo(&fed));
    EXPECT_EQ(fed.dwTime, before.dwTime) << "input " << i << " not taken yet";
    pump();
    LASTINPUTINFO taken{sizeof taken, 0};
    ASSERT_TRUE(GetLastInputInfo(&taken));
    // The difference is taken unsigned and then read as signed, so it survives the tick counter's
    // wrap: from 0xFFFFFFF0 to 0x00000010 gives 32, still greater than 0.
    EXPECT_GT(LONG(taken.dwTime - before.dwTime), 0) << "input " << i;
    EXPECT_GE(LONG(GetTickCount() - taken.dwTime), 0) << "input " << i;
  }
  // A focus change is not input.
  LASTINPUTINFO before{sizeof before, 0};
  GetLastInputInfo(&before);
  // Without this wait, a focus change that did update the time could land on the same tick and go
  // unnoticed.
  Sleep(20);
  qvtest::feedFocusLoss();
  pump();
  LASTINPUTINFO after{sizeof after, 0};
  GetLastInputInfo(&after);
  EXPECT_EQ(after.dwTime, before.dwTime);
}

TEST_F(UserHeadless, FeedingNeedsOneOfOurWindows) {
  EXPECT_FALSE(qvtest::feedMouseMove(nullptr, 1, 1));
  // An arbitrary number that no create call returned, as opposed to the null handle above; both
  // must be refused with FALSE.
  EXPECT_FALSE(qvtest::feedMouseMove(reinterpret_cast<HWND>(0x12345), 1, 1));
  EXPECT_FALSE(qvtest::resizeForeignWindow(reinterpret_cast<HWND>(0x12345), 1, 1));
  EXPECT_FALSE(qvtest::destroyForeignWindow(nullptr));
}

TEST_F(UserHeadless, TerminationSignalsCloseTheTopLevelWindows) {
  HWND a = createPopup(10, 10);
  HWND b = createPopup(10, 10, WS_POPUP);
  HWND child = createChild(a, 0, 0, 5, 5);
  ASSERT_TRUE(a && b && child);
  // The handler must be in place before raise, since the default action of SIGTERM ends the
  // process. The windows are closed later, when the pump runs.
  qvwin::user::closeWindowsOnTerminationSignals();
  clearLog();
  ASSERT_EQ(raise(SIGTERM), 0);
  pump();
  EXPECT_EQ(seen(a, {WM_CLOSE}).size(), 1u);
  EXPECT_EQ(seen(b, {WM_CLOSE}).size(), 1u);
  // The child gets no WM_CLOSE of its own; it goes when its parent is destroyed.
  EXPECT_TRUE(seen(child, {WM_CLOSE}).empty());
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));

}

TEST_F(UserHeadless, TerminationSignalWithoutWindowsEndsTheMessageLoop) {
  // Empties the queue first, so that the message GetMessageW takes below is the one the signal
  // caused.
  pump();
  qvwin::user::closeWindowsOnTerminationSignals();
  ASSERT_EQ(raise(SIGINT), 0);
  MSG m;
  // GetMessageW returns zero for WM_QUIT alone, which is what ends an ordinary message loop;
  // wParam holds the exit code, here 0.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 0u);
}

}  // namespace

#endif
