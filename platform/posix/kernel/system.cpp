// The version query, the tick count, Sleep, the debug output and critical sections.
#include "../include/qvwin/kernel.h"
#include "../testing.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {
std::atomic<qvtest::WindowsFamily> reportedFamily{qvtest::WindowsFamily::nt};
}

// Takes effect with the next GetVersionExW call on any thread; structures already filled keep what
// they got.
void qvtest::setReportedWindowsFamily(WindowsFamily family) { reportedFamily = family; }

// The NT family as an unmanifested program sees Windows 8 and later: 6.2, build 9200.
// Windows 95 and 98 put the version into the high word of the build number.
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  // The caller must set dwOSVersionInfoSize first, since it alone tells which of the two
  // structures the memory holds. Another size is refused before a byte is written.
  if (!lpVersionInformation || (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                                lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  // Clearing starts behind the size member, so the caller's size survives and the fields not set
  // below read as zero.
  std::memset(reinterpret_cast<char*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
  OSVERSIONINFOW& v = *lpVersionInformation;
  switch (reportedFamily.load()) {
    case qvtest::WindowsFamily::win95:
      v.dwMajorVersion = 4;
      v.dwMinorVersion = 0;
      // Gives 0x040003B6: the low word is the build, 950, and the high word holds 4 and 0.
      v.dwBuildNumber = 0x04000000u | 950;
      v.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
      break;
    case qvtest::WindowsFamily::win98Me:
      v.dwMajorVersion = 4;
      v.dwMinorVersion = 10;
      v.dwBuildNumber = 0x040A0000u | 1998;
      v.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
      break;
    case qvtest::WindowsFamily::nt:
      v.dwMajorVersion = 6;
      v.dwMinorVersion = 2;
      v.dwBuildNumber = 9200;
      v.dwPlatformId = VER_PLATFORM_WIN32_NT;
      // Only the larger structure has wProductType; setting it in the smaller one would write past
      // the caller's memory.
      if (size == sizeof(OSVERSIONINFOEXW))
        reinterpret_cast<OSVERSIONINFOEXW*>(lpVersionInformation)->wProductType = 1;  // a workstation
      break;
  }
  return TRUE;
}

DWORD WINAPI GetTickCount(void) {
  timespec now;
  // The monotonic clock does not jump when the time of day is set. 5 s and 250000000 ns give 5250.
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Wraps after 49.7 days, as on Windows.
  return DWORD(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}

// Sleep(0) gives up the rest of the time slice; INFINITE (0xFFFFFFFF) never returns.
void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == 0xFFFFFFFFu) {
    // pause returns once a signal handler has run, hence the loop.
    for (;;) pause();
  }
  // nanosleep wants less than a full second in the nanoseconds: 1500 ms becomes 1 s and 500000000
  // ns.
  timespec left{time_t(dwMilliseconds / 1000), long(dwMilliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time still to wait in left, so the next turn waits only
  // for the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque), "the mutex must fit the critical section");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION), "the critical section must align the mutex");

namespace {
pthread_mutex_t* mutexOf(LPCRITICAL_SECTION section) {
  // The mutex lives inside opaque, where InitializeCriticalSection constructs it, so that call
  // must come before the other section functions.
  return std::launder(reinterpret_cast<pthread_mutex_t*>(section->opaque));
}
}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // The owning thread may enter a critical section again; a plain mutex would block it on itself.
  // Each entry needs its own leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  auto* mutex = new (lpCriticalSection->opaque) pthread_mutex_t;
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { pthread_mutex_lock(mutexOf(lpCriticalSection)); }

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  return pthread_mutex_trylock(mutexOf(lpCriticalSection)) == 0 ? TRUE : FALSE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { pthread_mutex_unlock(mutexOf(lpCriticalSection)); }

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_destroy(mutexOf(lpCriticalSection));
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!lpOutputString) return;
  // The length -1 makes the count include the terminator: 1 means an empty string and 0 a failed
  // conversion, and neither prints anything.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, lpOutputString, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return;
  std::string text(std::size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, lpOutputString, -1, text.data(), bytes, nullptr, nullptr);
  const char* at = text.data();
  // The terminator was converted too but is not written.
  std::size_t left = std::size_t(bytes - 1);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // write may take only part of the text; the loop goes on behind what it took.
    at += written;
    left -= std::size_t(written);
  }
}
