// GetLastInputInfo on a real X display, with xdotool's input (XTest): input for one of our
// windows moves the time, and so does input for another program, as the documented function
// counts the whole session's input; without input the time stands still.
#include "support/wine.h"

#include "winapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Limits of the polls, not expectations: a busy machine may take many times the usual moment.
constexpr DWORD kInputArrivesMs = 10000;

// Starts xdotool with the arguments; false when it cannot run. Under Wine a Unix program starts
// like any other, but its handle cannot be waited on, so callers poll for the effect.
bool xdotool(const std::string& arguments) {
#ifdef _WIN32
  std::string line = "/usr/bin/xdotool " + arguments;
  int n = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
  std::basic_string<WCHAR> wide(std::size_t(n > 0 ? n : 1), WCHAR(0));
  MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), n);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
#else
  return std::system(("xdotool " + arguments).c_str()) == 0;
#endif
}

DWORD lastInput() {
  LASTINPUTINFO info{sizeof info, 0};
  EXPECT_TRUE(GetLastInputInfo(&info));
  return info.dwTime;
}

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Waits, taking our windows' messages, for the last-input time to pass `since`.
bool timeMovesPast(DWORD since) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kInputArrivesMs;) {
    pump();
    if (LONG(lastInput() - since) > 0) return true;
    Sleep(10);
  }
  return false;
}

struct Input {
  const char* what;
  const char* xdotoolArguments;
};
const Input inputs[] = {
    {"a key", "key shift"},
    {"a mouse move", "mousemove_relative 7 5"},
    {"a click", "click 1"},
};

class UserLastInputGui : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    if (!runningUnderWine()) GTEST_SKIP() << "xdotool drives the X display that Wine runs on";
#endif
  }

  // A full-screen window of ours that has the input, as a saver's.
  HWND coverTheScreen() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = TEXT("qvLastInputTest");
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(WS_EX_TOPMOST, TEXT("qvLastInputTest"), TEXT("last input"),
                             WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                             GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    SetFocus(h);
    for (int i = 0; i < 20; ++i) {
      pump();
      Sleep(10);
    }
    return h;
  }

  void TearDown() override {
    pump();
    UnregisterClassW(TEXT("qvLastInputTest"), nullptr);
  }
};

TEST_F(UserLastInputGui, InputForOurWindowMovesTheTime) {
  HWND h = coverTheScreen();
  ASSERT_NE(h, nullptr);
  for (const Input& input : inputs) {
    DWORD before = lastInput();
    Sleep(20);  // a later tick than the last input
    ASSERT_TRUE(xdotool(input.xdotoolArguments)) << input.what;
    EXPECT_TRUE(timeMovesPast(before)) << input.what;
    EXPECT_GE(LONG(GetTickCount() - lastInput()), 0) << input.what;
  }
  DestroyWindow(h);
}

TEST_F(UserLastInputGui, InputForAnotherProgramMovesTheTime) {
  if (runningUnderWine())
    GTEST_SKIP() << "Wine counts only the input that its own windows receive; Windows counts "
                    "the whole session's";
  // No window of ours: the input goes to the root window, which is another program's.
  for (const Input& input : inputs) {
    DWORD before = lastInput();
    Sleep(20);
    ASSERT_TRUE(xdotool(input.xdotoolArguments)) << input.what;
    EXPECT_TRUE(timeMovesPast(before)) << input.what;
  }
}

// Each reading asks the display how long ago the input was; however long the answers take, a
// run without input reads one time.
TEST_F(UserLastInputGui, WithoutInputTheTimeStandsStill) {
  DWORD first = lastInput();
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 0) Sleep(7);
    ASSERT_EQ(lastInput(), first) << "reading " << i;
  }
}

}  // namespace
