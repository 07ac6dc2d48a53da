// Our windows on the X display this runs on, whatever its TrueColor depth (15, 16, 24 or 30
// bits): the server shows each colour drawn in the visual's own bits, after whole and partial
// updates, and GDI and DirectDraw report the screen's depth as Windows counts it.
#include "winapi.h"

#include "posix/testing.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <thread>

namespace {

constexpr int kBlock = 16;
COLORREF colours[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 0, 0),
                      RGB(0, 255, 0),     RGB(0, 0, 255),     RGB(0x12, 0x34, 0x56),
                      RGB(0xFF, 0x80, 0x40), RGB(0x7F, 0x81, 0x03)};
constexpr int kColours = int(sizeof colours / sizeof colours[0]);

LRESULT CALLBACK barsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      for (int i = 0; i < kColours; ++i) {
        RECT r{i * kBlock, 0, (i + 1) * kBlock, kBlock};
        HBRUSH brush = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// An 8-bit level in a component of `width` bits: the top bits, or the level with its top bits
// repeated below it (10-bit visuals), as the X server's own colour conversion does.
unsigned long component(unsigned level, unsigned long mask) {
  const int shift = std::countr_zero(mask), width = std::popcount(mask);
  unsigned long value = width <= 8 ? level >> (8 - width)
                                   : (level << (width - 8)) | (level >> (16 - width));
  return value << shift;
}

unsigned long expectedPixel(const Visual* v, COLORREF c) {
  return component(GetRValue(c), v->red_mask) | component(GetGValue(c), v->green_mask) |
         component(GetBValue(c), v->blue_mask);
}

class DisplayDepth : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "no X display";
    depth = DefaultDepth(dpy, DefaultScreen(dpy));
    visual = DefaultVisual(dpy, DefaultScreen(dpy));
    ASSERT_EQ(visual->c_class, TrueColor);
  }
  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
  }

  unsigned long shown(int x, int y) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }

  // Pumps our messages until every block shows its colour, or the time is up.
  bool waitForBars(DWORD milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      bool all = true;
      for (int i = 0; i < kColours && all; ++i)
        all = shown(i * kBlock + kBlock / 2, kBlock / 2) == expectedPixel(visual, colours[i]);
      if (all) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string report() {
    std::string text;
    char line[96];
    for (int i = 0; i < kColours; ++i) {
      std::snprintf(line, sizeof line, "COLORREF %06lX: shows %lX, expected %lX\n",
                    static_cast<unsigned long>(colours[i]),
                    shown(i * kBlock + kBlock / 2, kBlock / 2),
                    expectedPixel(visual, colours[i]));
      text += line;
    }
    return text;
  }

  Display* dpy = nullptr;
  int depth = 0;
  Visual* visual = nullptr;
};

TEST_F(DisplayDepth, GdiAndDirectDrawReportTheScreensDepth) {
  const int expected = depth <= 16 ? 16 : 32;
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), expected) << "depth " << depth;
  ReleaseDC(nullptr, screen);
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof(mode);
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, DWORD(expected));
  dd->Release();
}

TEST_F(DisplayDepth, WindowsShowTheirColoursInTheVisualsBits) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = barsProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = TEXT("qvDepthBars");
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, TEXT("bars"), WS_POPUP | WS_VISIBLE,
                              0, 0, kColours * kBlock, kBlock, nullptr, nullptr, wc.hInstance,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(waitForBars(10000)) << "depth " << depth << "\n" << report();

  // A partial update: the block that changed reaches the screen, the others stay.
  colours[2] = RGB(0x21, 0xC3, 0x99);
  RECT block{2 * kBlock, 0, 3 * kBlock, kBlock};
  InvalidateRect(hwnd, &block, FALSE);
  EXPECT_TRUE(waitForBars(10000)) << "depth " << depth << "\n" << report();

  // A new size keeps what was drawn, in the new frame and on the screen: only the new part is
  // painted again.
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, (kColours + 2) * kBlock, 2 * kBlock, FALSE));
  EXPECT_TRUE(waitForBars(10000)) << "depth " << depth << " after growing\n" << report();

  DestroyWindow(hwnd);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// Frames of a background and a few moving squares, copied whole from a bitmap onto the window:
// each present sends only the squares' old and new places, one request per rectangle, and the
// screen ends up showing every frame as drawn, with no trail left behind.
TEST_F(DisplayDepth, FramesSentByTheirChangedRectanglesShowWhole) {
  constexpr int kW = 256, kH = 128, kSquare = 20;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = TEXT("qvDepthFrames");
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, TEXT("frames"), WS_POPUP | WS_VISIBLE,
                              0, 0, kW, kH, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  HDC screen = GetDC(nullptr);
  HDC back = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
  HGDIOBJ old = SelectObject(back, bitmap);
  ReleaseDC(nullptr, screen);
  const RECT whole{0, 0, kW, kH};

  // The screen's pixels of the window against its frame memory; the number that differ.
  auto differing = [&]() {
    const qvtest::WindowPixels frame = qvtest::readWindowPixels(hwnd);
    if (frame.width != kW || frame.height != kH) return -1;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, AllPlanes, ZPixmap);
    if (!image) return -1;
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t p = frame.at(x, y);
        n += XGetPixel(image, x, y) != expectedPixel(visual, RGB(p >> 16, (p >> 8) & 255, p & 255));
      }
    XDestroyImage(image);
    return n;
  };
  auto settled = [&]() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int n = differing();
    while (n != 0 && std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      n = differing();
    }
    return n;
  };

  HBRUSH squares[] = {CreateSolidBrush(RGB(255, 0, 0)), CreateSolidBrush(RGB(0x12, 0x34, 0x56)),
                      CreateSolidBrush(RGB(0x7F, 0x81, 0x03))};
  for (int f = 0; f < 40; ++f) {
    SetBkColor(back, f < 20 ? RGB(0x20, 0x60, 0xA0) : RGB(0xF0, 0xE0, 0x10));
    ExtTextOutW(back, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
      const int x = (f * (5 + 3 * i) + 60 * i) % (kW - kSquare), y = (f * (2 + i) + 30 * i) % (kH - kSquare);
      RECT r{x, y, x + kSquare, y + kSquare};
      FillRect(back, &r, squares[i]);
    }
    HDC dc = GetDC(hwnd);
    BitBlt(dc, 0, 0, kW, kH, back, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    // Once the window is up: the screen after a steady frame and after the background changed.
    if (f == 0 || f == 15 || f == 20 || f == 39) {
      EXPECT_EQ(settled(), 0) << "frame " << f << ", depth " << depth;
    }
  }
  for (HBRUSH b : squares) DeleteObject(b);
  SelectObject(back, old);
  DeleteDC(back);
  DeleteObject(bitmap);
  DestroyWindow(hwnd);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace
