// Timers: the 10 ms minimum, one pending WM_TIMER however long the queue was busy, replacing,
// killing, timer procedures; on Linux also the 64 Hz system tick.
#include "window_fixture.h"

#include <algorithm>
#include <chrono>
#include <vector>

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

using UserTimers = WindowFixture;

// The WM_TIMER of one timer while pumping for the time: how many came, and the median time
// between two of them. A busy machine can only delay and merge timer messages, so a count is
// bounded from above only; the median is the period itself unless most of the run was disturbed.
struct TimerRun {
  int count = 0;
  double medianMs = 0;
};

TimerRun runTimers(HWND h, UINT_PTR id, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  TimerRun run;
  std::vector<double> gaps;
  Clock::time_point last{};
  DWORD start = GetTickCount();
  MSG m;
  while (GetTickCount() - start < milliseconds) {
    if (GetMessageW(&m, nullptr, 0, 0) <= 0) break;
    if (m.message == WM_TIMER && m.hwnd == h && m.wParam == id) {
      const Clock::time_point now = Clock::now();
      if (run.count++ > 0) gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    DispatchMessageW(&m);
  }
  if (!gaps.empty()) {
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    run.medianMs = gaps[gaps.size() / 2];
  }
  return run;
}

TEST_F(UserTimers, PeriodsBelowTenMillisecondsAreRaisedToTen) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_EQ(SetTimer(h, 7, 1, nullptr), UINT_PTR(7));
  // A real 1 ms timer would fire about 500 times, a millisecond apart; Windows' tick makes 10 ms
  // into 15.6.
  TimerRun run = runTimers(h, 7, 500);
  KillTimer(h, 7);
  EXPECT_LE(run.count, 55);
  ASSERT_GE(run.count, 3);
  EXPECT_GE(run.medianMs, 9.0);
  EXPECT_LE(run.medianMs, 33.0);
}

TEST_F(UserTimers, OnePendingTimerMessageHoweverLongTheQueueWasBusy) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  // A period long enough that the drain below ends before the next one is due, even on a busy
  // machine (at 10 ms a slow drain was once seen to meet a second, rightly generated, message).
  ASSERT_NE(SetTimer(h, 3, 50, nullptr), 0u);
  Sleep(1000);  // twenty periods pass with nobody taking messages
  int timers = 0;
  for (const Message& m : drainQueue(h))
    if (m.message == WM_TIMER && m.wParam == 3) ++timers;
  KillTimer(h, 3);
  EXPECT_EQ(timers, 1);
}

TEST_F(UserTimers, TimerMessagesNameTheTimerAndTheWindow) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_NE(SetTimer(h, 99, 10, nullptr), 0u);
  Sleep(60);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, WPARAM(99));
  EXPECT_EQ(m.lParam, 0);
  EXPECT_TRUE(KillTimer(h, 99));
  Sleep(60);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 99));
}

TEST_F(UserTimers, SettingTheSameTimerAgainResetsIt) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_EQ(SetTimer(h, 5, 10, nullptr), UINT_PTR(5));
  Sleep(60);
  // Replaced by a slow one: the pending tick goes and the new period counts from now.
  ASSERT_EQ(SetTimer(h, 5, 100000, nullptr), UINT_PTR(5));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  KillTimer(h, 5);
}

TEST_F(UserTimers, TimerZeroOfAWindowIsAnsweredWithOne) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  // Non-zero means success, so identifier 0 cannot come back as itself.
  EXPECT_EQ(SetTimer(h, 0, 10, nullptr), UINT_PTR(1));
  Sleep(40);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);  // the timer keeps its own identifier
  EXPECT_TRUE(KillTimer(h, 0));
}

TEST_F(UserTimers, TimersDieWithTheirWindow) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(SetTimer(h, 1, 10, nullptr), 0u);
  DestroyWindow(h);
  Sleep(40);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 1));
}

UINT_PTR procTimerSeen = 0;
HWND procWindowSeen = nullptr;
void CALLBACK timerProcedure(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER) {
    procTimerSeen = id;
    procWindowSeen = hwnd;
  }
}

TEST_F(UserTimers, DispatchCallsTheTimerProcedureInsteadOfTheWindow) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  procTimerSeen = 0;
  ASSERT_NE(SetTimer(h, 12, 10, timerProcedure), 0u);
  Sleep(40);
  clearLog();
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_NE(m.lParam, 0);  // names the procedure, in a form of the system's choosing
  DispatchMessageW(&m);
  EXPECT_EQ(procTimerSeen, UINT_PTR(12));
  EXPECT_EQ(procWindowSeen, h);
  EXPECT_TRUE(seen(h, {WM_TIMER}).empty());
  KillTimer(h, 12);
}

TEST_F(UserTimers, ThreadTimersGetTheirOwnIdentifiers) {
  UINT_PTR a = SetTimer(nullptr, 0, 10, timerProcedure);
  UINT_PTR b = SetTimer(nullptr, 0, 10, timerProcedure);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  Sleep(40);
  procTimerSeen = 0;
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  DispatchMessageW(&m);
  EXPECT_TRUE(procTimerSeen == a || procTimerSeen == b);
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(UserTimers, SetTimerOnADestroyedWindowFails) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  DestroyWindow(h);
  SetLastError(0);
  EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
  EXPECT_NE(GetLastError(), 0u);
}

#ifndef _WIN32

// The system tick of our layer: 15.625 ms, so a timer asking for 1 ms fires 64 times a second,
// as on a default Windows. Over five seconds, to average out the scheduler.
TEST_F(UserTimers, TickRateIsSixtyFourPerSecond) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_NE(SetTimer(h, 1, 1, nullptr), 0u);
  DWORD start = GetTickCount();
  TimerRun run = runTimers(h, 1, 5000);
  double seconds = (GetTickCount() - start) / 1000.0;
  KillTimer(h, 1);
  EXPECT_LE(run.count / seconds, 67.0);
  EXPECT_GE(run.medianMs, 14.0);
  EXPECT_LE(run.medianMs, 17.5);
}

TEST_F(UserTimers, TimersFollowTheSystemTick) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  qvtest::setSystemTick(std::chrono::milliseconds(50));
  ASSERT_NE(SetTimer(h, 1, 10, nullptr), 0u);
  TimerRun run = runTimers(h, 1, 1000);
  KillTimer(h, 1);
  qvtest::setSystemTick(std::chrono::microseconds(0));
  // Twenty ticks in the second, 50 ms apart; a busy machine may drop some, never add any.
  EXPECT_LE(run.count, 21);
  EXPECT_GE(run.medianMs, 45.0);
  EXPECT_LE(run.medianMs, 60.0);
}

#endif

}  // namespace
