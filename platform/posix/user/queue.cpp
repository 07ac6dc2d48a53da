// The message queue of each thread: posted, input and sent messages, the quit flag, and the
// generated WM_PAINT and WM_TIMER, in the documented order; the wait for the next message.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace qvwin::user {

namespace {

// Windows refuses posts beyond this many waiting messages (ERROR_NOT_ENOUGH_QUOTA).
constexpr std::size_t kPostedQuota = 10000;
constexpr DWORD kErrorNotEnoughQuota = 1816;

bool inRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool isMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
         message != WM_MOUSEHWHEEL;
}

MSG stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, message, wParam, lParam, GetTickCount(), state().cursorPos};
  return m;
}

// Runs the messages that other threads sent to this one.
void runIncomingSends(Queue& q) {
  for (;;) {
    std::shared_ptr<CrossThreadSend> record;
    {
      std::lock_guard<std::mutex> guard(state().lock);
      if (q.sent.empty()) return;
      record = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT result = send(record->msg.hwnd, record->msg.message, record->msg.wParam,
                          record->msg.lParam);
    std::shared_ptr<Queue> sender;
    {
      std::lock_guard<std::mutex> guard(state().lock);
      record->result = result;
      record->done = true;
      sender = record->sender;
    }
    if (sender) sender->wake();
  }
}

void drainWake(int fd) {
  std::uint64_t value;
  while (read(fd, &value, sizeof value) > 0) {
  }
}

// Sleeps until something may have arrived: a post from another thread, display events, a
// termination signal, or the tick at which the next timer of this queue is due.
void waitForWork(Queue& q, bool waitForTimers) {
  std::int64_t due = -1;
  if (waitForTimers) {
    std::lock_guard<std::mutex> guard(state().lock);
    due = nextTimerTickLocked(q);
  }
  display::Backend& display = display::backend();
  display.flush();
  if (display.eventsWaiting()) return;
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = {q.wakeFd, POLLIN, 0};
  if (int fd = display.eventFd(); fd >= 0) fds[count++] = {fd, POLLIN, 0};
  if (int fd = terminationFd(); fd >= 0) fds[count++] = {fd, POLLIN, 0};
  timespec timeout{};
  timespec* wait = nullptr;
  if (due >= 0) {
    std::int64_t left = std::max<std::int64_t>(due - monotonicNow(), 0);
    timeout.tv_sec = time_t(left / 1000000000);
    timeout.tv_nsec = long(left % 1000000000);
    wait = &timeout;
  }
  int n = ppoll(fds, count, wait, nullptr);
  if (n > 0 && (fds[0].revents & POLLIN)) drainWake(q.wakeFd);
}

// One attempt at the next message, in the documented order: sent messages, posted messages,
// input, the quit message, WM_PAINT, WM_TIMER.
bool peekOnce(MSG& out, HWND filter, UINT first, UINT last, UINT flags) {
  auto q = currentQueue();
  pumpDisplay();
  handleTermination();
  runIncomingSends(*q);
  bool remove = flags & PM_REMOVE;
  bool mouseTaken = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    updateTimersLocked(monotonicNow());
    bool found = false;
    for (auto it = q->posted.begin(); it != q->posted.end() && !found; ++it) {
      if (matchesFilterLocked(it->hwnd, filter) && inRange(it->message, first, last)) {
        out = *it;
        if (remove) q->posted.erase(it);
        found = true;
        break;
      }
    }
    if (!found) {
      for (auto it = q->input.begin(); it != q->input.end(); ++it) {
        if (matchesFilterLocked(it->hwnd, filter) && inRange(it->message, first, last)) {
          out = *it;
          if (remove) {
            q->input.erase(it);
            takeInputStateLocked(out);
          }
          mouseTaken = remove && isMouseMessage(out.message);
          found = true;
          break;
        }
      }
    }
    if (!found && q->quit && (filter == nullptr || filter == reinterpret_cast<HWND>(-1))) {
      // The quit message passes every range filter, as documented.
      out = stamp(nullptr, WM_QUIT, WPARAM(q->quitCode), 0);
      if (remove) q->quit = false;
      found = true;
    }
    if (!found && inRange(WM_PAINT, first, last)) {
      if (HWND h = windowToPaintLocked(*q, filter)) {
        out = stamp(h, WM_PAINT, 0, 0);
        found = true;
      }
    }
    if (!found && inRange(WM_TIMER, first, last)) found = takeTimerLocked(*q, filter, remove, out);
    if (!found) return false;
    if (remove) q->lastMessageTime = LONG(out.time);
  }
  // The cursor shape is settled as the mouse message is taken, before the program sees it.
  if (mouseTaken && out.hwnd)
    send(out.hwnd, WM_SETCURSOR, WPARAM(out.hwnd), MAKELPARAM(HTCLIENT, out.message));
  return true;
}

bool validFilter(HWND filter) {
  if (!filter || filter == reinterpret_cast<HWND>(-1)) return true;
  std::lock_guard<std::mutex> guard(state().lock);
  if (find(filter)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

Queue::Queue() : thread(std::this_thread::get_id()) {
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Queue::~Queue() {
  if (wakeFd >= 0) close(wakeFd);
}

void Queue::wake() {
  std::uint64_t one = 1;
  ssize_t written = write(wakeFd, &one, sizeof one);
  (void)written;  // a full counter already wakes the reader
}

std::shared_ptr<Queue> currentQueue() {
  thread_local std::shared_ptr<Queue> queue = std::make_shared<Queue>();
  return queue;
}

bool matchesFilterLocked(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return messageWindow == nullptr;
  for (Window* w = find(messageWindow); w; w = (w->style & WS_CHILD) && !w->foreignParent
                                                    ? find(w->parent)
                                                    : nullptr) {
    if (w->handle == filter) return true;
  }
  return false;
}

bool postLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->queue->posted.size() >= kPostedQuota) {
    SetLastError(kErrorNotEnoughQuota);
    return false;
  }
  w->queue->posted.push_back(stamp(hwnd, msg, wParam, lParam));
  if (w->queue->thread != std::this_thread::get_id()) w->queue->wake();
  return true;
}

bool postInputLocked(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& input = w->queue->input;
  // Moves that the program has not taken yet collapse into the latest, as on Windows.
  if (msg == WM_MOUSEMOVE && !input.empty() && input.back().message == WM_MOUSEMOVE &&
      input.back().hwnd == w->handle) {
    input.back() = stamp(w->handle, msg, wParam, lParam);
  } else {
    input.push_back(stamp(w->handle, msg, wParam, lParam));
  }
  if (w->queue->thread != std::this_thread::get_id()) w->queue->wake();
  return true;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
    target = w->queue;
  }
  if (target->thread == std::this_thread::get_id())
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;

  // Another thread's window: its thread runs the procedure while this one waits, still
  // answering what is sent to it so that two threads sending to each other do not lock up.
  auto self = currentQueue();
  auto record = std::make_shared<CrossThreadSend>();
  record->msg = {hwnd, msg, wParam, lParam, GetTickCount(), {}};
  record->sender = self;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    target->sent.push_back(record);
  }
  target->wake();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(state().lock);
      if (record->done) return record->result;
    }
    runIncomingSends(*self);
    pollfd fd{self->wakeFd, POLLIN, 0};
    if (poll(&fd, 1, 100) > 0) drainWake(self->wakeFd);
  }
}

}  // namespace qvwin::user

using namespace qvwin::user;

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!validFilter(hWnd)) return FALSE;
  return peekOnce(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = currentQueue();
  for (;;) {
    if (!validFilter(hWnd)) return -1;
    if (peekOnce(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
      return lpMsg->message != WM_QUIT;
    waitForWork(*q, true);
  }
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  if (!peekOnce(m, nullptr, 0, 0, PM_NOREMOVE)) waitForWork(*currentQueue(), true);
  return TRUE;
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (!hWnd) {
    // A thread message for the calling thread.
    auto q = currentQueue();
    if (q->posted.size() >= kPostedQuota) {
      SetLastError(kErrorNotEnoughQuota);
      return FALSE;
    }
    q->posted.push_back(stamp(nullptr, Msg, wParam, lParam));
    return TRUE;
  }
  return postLocked(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return send(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  auto q = currentQueue();
  std::lock_guard<std::mutex> guard(state().lock);
  q->quit = true;
  q->quitCode = nExitCode;
}

LONG WINAPI GetMessageTime(void) {
  auto q = currentQueue();
  std::lock_guard<std::mutex> guard(state().lock);
  return q->lastMessageTime;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A WM_TIMER that names a timer procedure goes to it instead of the window.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    bool registered;
    {
      std::lock_guard<std::mutex> guard(state().lock);
      registered = timerProcRegisteredLocked(lpMsg->hwnd, lpMsg->wParam, proc);
    }
    if (registered) proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!findOwn(lpMsg->hwnd)) return 0;
  }
  return send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
