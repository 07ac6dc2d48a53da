// The message queue: order, filters, the quit message, sent messages across threads, and the
// character that TranslateMessage adds. Run on our layer and, under Wine, on the real USER.
#include "window_fixture.h"

#include <atomic>
#include <thread>

namespace {

using UserQueue = WindowFixture;

// Each test makes windows through the fixture, posts or sends messages to them and checks what
// comes out of the queue, in what order and with which fields. Tests that need a queue holding
// only their own messages call settle first, so that what creation and painting left behind is
// gone. Where a window has to answer, the test installs a handler, which the fixture's procedure
// asks before DefWindowProcW. drainQueue takes messages without dispatching them, so a whole order
// can be compared at once.
TEST_F(UserQueue, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(h, WM_APP + i, i, 10 * i));
  MSG m;
  // PM_NOREMOVE has to leave the message where it is: the drain below must still find all five,
  // this one included.
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP));
  std::vector<Message> all = drainQueue(h);
  ASSERT_EQ(all.size(), 5u);
  for (UINT i = 0; i < 5; ++i) {
    EXPECT_EQ(all[i].message, WM_APP + i);
    EXPECT_EQ(all[i].wParam, WPARAM(i));
    EXPECT_EQ(all[i].lParam, LPARAM(10 * i));
    EXPECT_EQ(all[i].hwnd, h);
  }
}

TEST_F(UserQueue, RangeAndWindowFilters) {
  HWND a = createPopup();
  HWND b = createPopup();
  ASSERT_TRUE(a && b);
  settle(a);
  settle(b);
  PostMessageW(a, WM_APP + 1, 0, 0);
  PostMessageW(b, WM_APP + 2, 0, 0);
  PostMessageW(nullptr, WM_APP + 3, 0, 0);  // a thread message
  // Posted last, yet the only one inside the range below: WM_APP is 0x8000, far above WM_USER +
  // 10, which is 0x40A.
  PostMessageW(a, WM_USER + 4, 0, 0);
  MSG m;
  // A range skips what lies outside it and keeps the order inside it.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 4));
  // A window filter takes that window's messages only.
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP + 2));
  // -1 takes the thread messages only.
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP + 3));
  EXPECT_EQ(m.hwnd, nullptr);
  // The message posted first is taken last, because the three filters above passed over it without
  // removing it.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP + 1));
  EXPECT_FALSE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
}

TEST_F(UserQueue, ChildMessagesPassTheParentFilter) {
  HWND parent = createPopup();
  HWND child = createChild(parent, 0, 0, 10, 10);
  ASSERT_TRUE(parent && child);
  settle(parent);
  PostMessageW(child, WM_APP, 0, 0);
  MSG m;
  // The filter names the parent, but the message keeps the child's handle.
  ASSERT_TRUE(PeekMessageW(&m, parent, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(m.hwnd, child);
}

TEST_F(UserQueue, QuitComesAfterPostedMessagesAndPassesRangeFilters) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  PostMessageW(h, WM_APP, 0, 0);
  // Quit waits until no posted message matches the filter, so its place between two posts does not
  // count. The exit code 7 arrives as wParam.
  PostQuitMessage(7);
  PostMessageW(h, WM_APP + 1, 0, 0);
  MSG m;
  // Neither posted message lies in this range, and WM_QUIT does not either, yet it is handed out.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP + 5, WM_APP + 6, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(7));
  // The peek above removed the quit, so only the two posted messages are left.
  std::vector<Message> rest = drainQueue(nullptr);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].message, UINT(WM_APP));
  EXPECT_EQ(rest[1].message, UINT(WM_APP + 1));

  PostMessageW(h, WM_APP, 0, 0);
  PostQuitMessage(3);
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, UINT(WM_APP));
  // FALSE is the answer for WM_QUIT alone. The structure is filled all the same, which is how a
  // message loop gets its exit code.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(3));
}

TEST_F(UserQueue, QuitComesBeforeTheGeneratedMessages) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_NE(SetTimer(h, 1, 10, nullptr), 0u);
  // Long enough for the 10 ms timer to be due, so that WM_TIMER competes with the others in the
  // drain.
  Sleep(40);
  InvalidateRect(h, nullptr, FALSE);
  PostQuitMessage(0);
  PostMessageW(h, WM_APP, 0, 0);
  std::vector<UINT> order;
  // drainQueue validates the window when it takes WM_PAINT. Without that the paint message would
  // be generated again and WM_TIMER would not get its turn.
  for (const Message& m : drainQueue(nullptr)) order.push_back(m.message);
  KillTimer(h, 1);
  // Nearly the reverse of the calls above: the timer was set first and comes last.
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(UserQueue, GetMessageOnAnInvalidWindowFails) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  DestroyWindow(h);
  MSG m;
  SetLastError(0);
  // GetMessageW has three kinds of result. The error is -1, which a loop testing only for non-zero
  // would take for a message.
  EXPECT_EQ(GetMessageW(&m, h, 0, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserQueue, SendCallsTheProcedureAndReturnsItsResult) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  handler = [](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    // The two parameters get different weights, so swapped ones would show: 3 * 100 + 4 is 304,
    // while 4 * 100 + 3 would be 403.
    if (m == WM_APP) return LRESULT(w * 100 + l);
    return std::nullopt;
  };
  EXPECT_EQ(SendMessageW(h, WM_APP, 3, 4), 304);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_APP, WM_APP, PM_NOREMOVE));  // nothing was queued
}

TEST_F(UserQueue, DispatchReturnsTheProcedureResult) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_APP) return 55;
    return std::nullopt;
  };
  // Filled in by hand and never queued: dispatching needs only the window, the message and its
  // parameters.
  MSG m{h, WM_APP, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&m), 55);
}

TEST_F(UserQueue, SendFromAnotherThreadRunsOnTheWindowsThread) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  // Not atomic, because the handler runs on the window's thread, the same one that reads it at the
  // end.
  std::thread::id procId;
  handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_APP) {
      procId = std::this_thread::get_id();
      return LRESULT(w + 1);
    }
    return std::nullopt;
  };
  // Written by the sender and read here, hence atomic. The result is stored before the flag is
  // raised.
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    // Blocks until the window's thread has run the handler, which turns 41 into 42.
    result = SendMessageW(h, WM_APP, 41, 0);
    done = true;
  });
  // The send is answered while this thread pumps its queue.
  DWORD start = GetTickCount();
  // The unsigned difference stays right even if the tick count wraps to zero during the wait.
  while (!done && GetTickCount() - start < 30000) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(1);
  }
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(procId, std::this_thread::get_id());
}

TEST_F(UserQueue, PostFromAnotherThreadWakesGetMessage) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  std::thread poster([h] {
    // Gives the main thread time to block in GetMessageW, so that the post has to wake it.
    Sleep(50);
    PostMessageW(h, WM_APP + 9, 9, 0);
  });
  MSG m;
  BOOL got = GetMessageW(&m, h, WM_APP + 9, WM_APP + 9);
  poster.join();
  EXPECT_EQ(got, TRUE);
  EXPECT_EQ(m.wParam, WPARAM(9));
}

TEST_F(UserQueue, TranslateMessagePostsTheCharacter) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  // Queued before the key is translated, to show that the character lines up behind it.
  PostMessageW(h, WM_APP, 0, 0);
  // 'A' with no shift key down is a lower-case a; scan code 0x1E is that key on a PC.
  MSG key{h, WM_KEYDOWN, 'A', LPARAM(1 | (0x1E << 16)), 0, {0, 0}};
  EXPECT_TRUE(TranslateMessage(&key));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP));  // posted like any other message, after the earlier ones
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_CHAR));
  EXPECT_EQ(m.wParam, WPARAM('a'));
  // The character carries the key's own lParam, 0x001E0001: repeat count 1 in the low word and the
  // scan code in bits 16 to 23.
  EXPECT_EQ(m.lParam, key.lParam);

  // Bits 30 and 31 say that the key was down before and is now being released, as in a real
  // WM_KEYUP.
  MSG up{h, WM_KEYUP, 'A', LPARAM(1 | (0x1E << 16) | (3u << 30)), 0, {0, 0}};
  EXPECT_TRUE(TranslateMessage(&up));  // a key message, though no character comes of it
  MSG other{h, WM_APP, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&other));
  // The character of the key press was taken above, so one found here would come from the last two
  // calls.
  EXPECT_FALSE(PeekMessageW(&m, h, WM_CHAR, WM_CHAR, PM_REMOVE));
}

TEST_F(UserQueue, PostingToADestroyedWindowFails) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  DestroyWindow(h);
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(h, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
