// GetLastInputInfo: the display's idle time where it can tell (the input of every program), else
// the last input event this layer took from the display.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

#include <atomic>

namespace qvwin::user {

namespace {

// The server's clock and ours may round a millisecond apart each way.
constexpr DWORD kClockSlack = 2;

bool later(DWORD a, DWORD b) { return LONG(a - b) > 0; }

// The display answers with a duration, so the input lies somewhere in the round trip's span.
// Spans that overlap are one input, known more closely; only a span wholly after the known one
// is a new input. So a run without input always reads the same time, however long each answer
// takes, and the times read never go back.
struct DisplayInput {
  std::mutex lock;
  bool known = false;
  DWORD earliest = 0, latest = 0;  // where the last input can lie
  DWORD reported = 0;
};
DisplayInput displayInput;

DWORD fromDisplay(DWORD before, DWORD idle, DWORD after) {
  DWORD earliest = before - idle - kClockSlack, latest = after - idle + kClockSlack;
  std::lock_guard<std::mutex> guard(displayInput.lock);
  DisplayInput& d = displayInput;
  if (!d.known || later(earliest, d.latest)) {
    d.known = true;
    d.earliest = earliest;
    d.latest = latest;
    d.reported = before - idle;
  } else if (!later(d.earliest, latest)) {
    if (later(earliest, d.earliest)) d.earliest = earliest;
    if (later(d.latest, latest)) d.latest = latest;
  }
  return d.reported;
}

// Until an input event comes, the program's start stands for it.
std::atomic<DWORD> seenByUs{GetTickCount()};

}  // namespace

void noteInputEvent() { seenByUs.store(GetTickCount(), std::memory_order_relaxed); }

}  // namespace qvwin::user

BOOL WINAPI GetLastInputInfo(PLASTINPUTINFO plii) {
  if (!plii || plii->cbSize != sizeof(LASTINPUTINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD before = GetTickCount(), idle = 0;
  bool fromServer = qvwin::display::backend().idleTime(idle);
  DWORD after = GetTickCount();
  plii->dwTime = fromServer ? qvwin::user::fromDisplay(before, idle, after)
                            : qvwin::user::seenByUs.load(std::memory_order_relaxed);
  return TRUE;
}
