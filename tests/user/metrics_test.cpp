// System metrics: the screen USER reports is the one GDI draws on, and the virtual screen holds
// the primary monitor.
#include "winapi.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

TEST(UserMetrics, ScreenSizeIsTheScreenDCsSize) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(screen, VERTRES));
  ReleaseDC(nullptr, screen);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}

TEST(UserMetrics, VirtualScreenHoldsThePrimaryMonitor) {
  RECT virtualScreen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0,
                     0};
  virtualScreen.right = virtualScreen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  virtualScreen.bottom = virtualScreen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT both;
  ASSERT_TRUE(IntersectRect(&both, &virtualScreen, &primary));
  EXPECT_TRUE(EqualRect(&both, &primary));
  EXPECT_GE(GetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_EQ(GetSystemMetrics(-12345), 0);  // unknown: 0, as documented
}

TEST(UserMetrics, SystemColoursAreColours) {
  for (int i : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE, COLOR_HIGHLIGHT})
    EXPECT_EQ(GetSysColor(i) & 0xFF000000u, 0u) << i;  // a COLORREF, no flags
  // The window and its text must be told apart.
  EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
}

#ifndef _WIN32

TEST(UserMetrics, TheTestScreenSizeMovesUserAndGdiTogether) {
  qvtest::setScreenSize(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 600);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  ReleaseDC(nullptr, screen);
  qvtest::setScreenSize(0, 0);
}

#endif

}  // namespace
