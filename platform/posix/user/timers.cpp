// Window and thread timers. They fire on the system tick (15.625 ms, as on a default Windows),
// so that animation speeds counted per tick are the same on both platforms; a due timer sets
// one pending WM_TIMER, however many periods went by.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"
#include "../testing.h"

#include <atomic>
#include <ctime>

namespace qvwin::user {

namespace {

std::atomic<std::int64_t> tickPeriod{15'625'000};  // nanoseconds

std::int64_t tickOrigin() {
  static const std::int64_t origin = monotonicNow();
  return origin;
}

std::int64_t tickAtOrBefore(std::int64_t t) {
  std::int64_t period = tickPeriod.load(), origin = tickOrigin();
  if (t <= origin) return origin;
  return origin + (t - origin) / period * period;
}

std::int64_t tickAtOrAfter(std::int64_t t) {
  std::int64_t before = tickAtOrBefore(t);
  return before >= t ? before : before + tickPeriod.load();
}

std::int64_t periodNs(UINT period) { return std::int64_t(period) * 1'000'000; }

}  // namespace

std::int64_t monotonicNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void updateTimersLocked(std::int64_t now) {
  std::int64_t tick = tickAtOrBefore(now);
  for (Timer& t : state().timers) {
    if (t.due <= tick) {
      t.pending = true;
      t.due = tick + periodNs(t.period);
    }
  }
}

std::int64_t nextTimerTickLocked(const Queue& queue) {
  std::int64_t next = -1;
  for (const Timer& t : state().timers) {
    if (t.queue.get() != &queue || t.pending) continue;
    std::int64_t at = tickAtOrAfter(t.due);
    if (next < 0 || at < next) next = at;
  }
  return next;
}

bool takeTimerLocked(Queue& queue, HWND filter, bool remove, MSG& out) {
  for (Timer& t : state().timers) {
    if (!t.pending || t.queue.get() != &queue || !matchesFilterLocked(t.window, filter)) continue;
    out = {t.window, WM_TIMER, t.id, LPARAM(reinterpret_cast<ULONG_PTR>(t.proc)), GetTickCount(),
           state().cursorPos};
    if (remove) t.pending = false;
    return true;
  }
  return false;
}

void killWindowTimersLocked(HWND hwnd) {
  std::erase_if(state().timers, [hwnd](const Timer& t) { return t.window == hwnd; });
}

bool timerProcRegisteredLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  for (const Timer& t : state().timers)
    if (t.window == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

}  // namespace qvwin::user

using namespace qvwin::user;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  std::shared_ptr<Queue> queue;
  if (hWnd) {
    Window* w = findOwn(hWnd);
    if (!w) return 0;
    queue = w->queue;
  } else {
    queue = currentQueue();
  }
  UINT period = uElapse < USER_TIMER_MINIMUM   ? USER_TIMER_MINIMUM
                : uElapse > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM
                                               : uElapse;
  std::int64_t due = monotonicNow() + periodNs(period);
  tickOrigin();

  // The same window and identifier, or a thread timer's own identifier: replaced and reset.
  for (Timer& t : s.timers) {
    bool same = hWnd ? t.window == hWnd && t.id == nIDEvent
                     : !t.window && t.id == nIDEvent && t.queue == queue && nIDEvent != 0;
    if (same) {
      t.period = period;
      t.proc = lpTimerFunc;
      t.due = due;
      t.pending = false;
      return nIDEvent;
    }
  }
  Timer t;
  t.window = hWnd;
  t.id = hWnd ? nIDEvent : s.nextThreadTimer++;
  t.period = period;
  t.proc = lpTimerFunc;
  t.queue = queue;
  t.due = due;
  s.timers.push_back(t);
  // A window timer answers with its identifier; identifier 0 still needs a non-zero answer.
  return hWnd ? (nIDEvent ? nIDEvent : 1) : t.id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto queue = currentQueue();
  auto n = std::erase_if(s.timers, [&](const Timer& t) {
    return t.window == hWnd && t.id == uIDEvent && (hWnd || t.queue == queue);
  });
  return n > 0;  // no timer: FALSE, and the last error is left alone as Wine does
}

void qvtest::setSystemTick(std::chrono::microseconds period) {
  tickPeriod.store(period.count() > 0 ? std::int64_t(period.count()) * 1000 : 15'625'000);
}
