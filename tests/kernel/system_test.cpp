// Conformance of the system functions: the version query, the tick count and Sleep, the
// thread's last error, and recursive critical sections.
#include "support/wide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

TEST(Version, ReportsTheNtFamilyForBothStructureSizes) {
  OSVERSIONINFOW plain = {};
  plain.dwOSVersionInfoSize = sizeof(plain);
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(DWORD{VER_PLATFORM_WIN32_NT}, plain.dwPlatformId);
  EXPECT_GE(plain.dwMajorVersion, 5u);

  OSVERSIONINFOEXW extended = {};
  extended.dwOSVersionInfoSize = sizeof(extended);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)));
  EXPECT_EQ(plain.dwMajorVersion, extended.dwMajorVersion);
  EXPECT_EQ(plain.dwMinorVersion, extended.dwMinorVersion);
  EXPECT_EQ(plain.dwBuildNumber, extended.dwBuildNumber);
}

TEST(Version, RejectsOtherStructureSizes) {
  for (DWORD size : {DWORD(0), DWORD(sizeof(OSVERSIONINFOW) - 1), DWORD(sizeof(OSVERSIONINFOEXW) + 1)}) {
    SCOPED_TRACE(size);
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(0u, info.dwMajorVersion);
#ifndef _WIN32
    // Wine leaves the last error alone here.
    EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
#endif
  }
}

#ifndef _WIN32
class ReportedFamily : public testing::Test {
 protected:
  ~ReportedFamily() override { qvtest::setReportedWindowsFamily(qvtest::WindowsFamily::nt); }
};

TEST_F(ReportedFamily, HookSelectsTheReportedWindows) {
  struct Case {
    qvtest::WindowsFamily family;
    DWORD platform, major, minor, build;
  };
  const Case cases[] = {
      {qvtest::WindowsFamily::win95, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950},
      {qvtest::WindowsFamily::win98Me, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998},
      {qvtest::WindowsFamily::nt, VER_PLATFORM_WIN32_NT, 6, 2, 9200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    qvtest::setReportedWindowsFamily(c.family);
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(c.platform, info.dwPlatformId);
    EXPECT_EQ(c.major, info.dwMajorVersion);
    EXPECT_EQ(c.minor, info.dwMinorVersion);
    // Windows 95 and 98 keep the build in the low word.
    EXPECT_EQ(c.build, info.dwBuildNumber & 0xFFFF);
  }
}
#endif

TEST(Time, TickCountFollowsSleep) {
  // The tick is bracketed by a second clock read just outside each of its own reads, so it is
  // checked against what really passed, however long a busy machine kept the test waiting.
  using Clock = std::chrono::steady_clock;
  const auto outerStart = Clock::now();
  const DWORD before = GetTickCount();
  const auto innerStart = Clock::now();
  Sleep(60);
  const auto innerEnd = Clock::now();
  const DWORD elapsed = GetTickCount() - before;
  const auto outerEnd = Clock::now();
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  // The tick has a granularity of up to 16 ms on Windows.
  EXPECT_GE(elapsed, 44u);
  EXPECT_GE(static_cast<long long>(elapsed), ms(innerEnd - innerStart) - 32);
  EXPECT_LE(static_cast<long long>(elapsed), ms(outerEnd - outerStart) + 32);
  Sleep(0);
}

TEST(LastError, BelongsToEachThread) {
  // Creating and joining threads may set the last error, so each side reads its own value
  // while the other thread holds a different one; the handshake uses plain atomics.
  std::atomic<int> stage{0};
  DWORD seenByOther = 0;
  std::thread other([&] {
    SetLastError(5678);
    stage = 1;
    while (stage != 2) {
    }
    seenByOther = GetLastError();
  });
  SetLastError(1234);
  while (stage != 1) {
  }
  DWORD seenHere = GetLastError();
  stage = 2;
  other.join();
  EXPECT_EQ(1234u, seenHere);
  EXPECT_EQ(5678u, seenByOther);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  auto otherThreadGetsIn = [&] {
    std::atomic<bool> entered{false};
    std::thread other([&] {
      if (TryEnterCriticalSection(&section)) {
        entered = true;
        LeaveCriticalSection(&section);
      }
    });
    other.join();
    return entered.load();
  };
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner enters again
  EnterCriticalSection(&section);
  EXPECT_FALSE(otherThreadGetsIn());
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  EXPECT_FALSE(otherThreadGetsIn());
  LeaveCriticalSection(&section);
  EXPECT_TRUE(otherThreadGetsIn());
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, SerialisesThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&section);
      long seen = counter;
      counter = seen + 1;
      LeaveCriticalSection(&section);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(60000, counter);
  DeleteCriticalSection(&section);
}

}  // namespace
