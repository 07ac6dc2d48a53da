// Linux only: the screen size the layer reports and its test hook, and the DCs that USER makes
// over window frames through GDI's internal seam.
#ifndef _WIN32

#include "gdi_support.h"
#include "posix/gdi/gdi_internal.h"
#include "posix/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Checks that a screen size set through the hook reaches GetDeviceCaps, the internal size query
// and the pixels of the screen DC together, and that a DC laid over caller memory draws straight
// into that memory. The surface tests keep their pixels in a vector and collect the reported
// rectangles in Changes, so a fill is checked both by the words it altered and by the area it
// announced. Steps within a test build on each other, since one DC carries its clip, colours and
// surface along.
TEST(GdiScreenSize, FollowsTheTestHook) {
  HDC screen = GetDC(nullptr);
  const int detectedWidth = GetDeviceCaps(screen, HORZRES);
  qvtest::setScreenSize(800, 600);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 600);
  EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 212);  // 800 pixels at 96 dpi are 211.7 mm
  // 600 * 25.4 / 96 is 158.75 mm, rounded to 159.
  EXPECT_EQ(GetDeviceCaps(screen, VERTSIZE), 159);
  SIZE size = qvwin::gdi::screenSize();
  EXPECT_EQ(size.cx, 800);
  EXPECT_EQ(size.cy, 600);
  SetPixel(screen, 799, 599, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(screen, 799, 599), RGB(1, 2, 3)) << "the screen DC draws into a desktop";
  EXPECT_EQ(GetPixel(screen, 800, 0), CLR_INVALID);
  // Zeros drop the override and bring back the detected size, so that 800 by 600 does not stay set
  // for later tests.
  qvtest::setScreenSize(0, 0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), detectedWidth);
  ReleaseDC(nullptr, screen);
}

TEST(GdiScreenSize, IsTheDefaultWithoutADisplay) {
  // The test environment empties DISPLAY.
  const char* display = std::getenv("DISPLAY");
  if (display && *display) GTEST_SKIP() << "a display is open";
  SIZE size = qvwin::gdi::screenSize();
  EXPECT_EQ(size.cx, 1920);
  EXPECT_EQ(size.cy, 1080);
}

struct Changes {
  std::vector<RECT> rects;
  qvwin::gdi::ChangeListener listener() {
    // The lambda holds the address of this object, so a Changes must stay in place and outlive the
    // DC that calls it.
    return [this](const RECT& r) { rects.push_back(r); };
  }
};

TEST(GdiSurfaceDC, DrawsIntoTheOwnersPixelsAndSaysWhatChanged) {
  // Rows padded past the width: the stride is the owner's.
  const int w = 8, h = 6, strideWords = 10;
  std::vector<std::uint32_t> pixels(std::size_t(strideWords) * h, 0x00EEEEEE);
  Changes changes;
  // The stride is given in bytes: 10 words of 4 bytes are 40, while the 8 visible pixels need only
  // 32.
  HDC dc = qvwin::gdi::createSurfaceDC({pixels.data(), w, h, strideWords * 4}, changes.listener());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));

  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  // Three columns lie left of the surface, so columns 0 to 4 of rows 2 and 3 remain.
  RECT r{-3, 2, 5, 4};
  FillRect(dc, &r, brush);
  ASSERT_EQ(changes.rects.size(), 1u);
  EXPECT_EQ(changes.rects[0].left, 0) << "clipped to the surface";
  EXPECT_EQ(changes.rects[0].top, 2);
  EXPECT_EQ(changes.rects[0].right, 5);
  EXPECT_EQ(changes.rects[0].bottom, 4);
  EXPECT_EQ(pixels[std::size_t(2) * strideWords + 0], 0x00112233u);
  EXPECT_EQ(pixels[std::size_t(3) * strideWords + 4], 0x00112233u);
  EXPECT_EQ(pixels[std::size_t(3) * strideWords + 5], 0x00EEEEEEu);
  EXPECT_EQ(pixels[std::size_t(2) * strideWords + 8], 0x00EEEEEEu) << "padding is not touched";

  RECT top{0, 0, 2, 2};
  ASSERT_TRUE(qvwin::gdi::setSystemClip(dc, &top));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  ASSERT_EQ(changes.rects.size(), 2u);
  EXPECT_EQ(changes.rects[1].right, 2);
  EXPECT_EQ(changes.rects[1].bottom, 2);
  EXPECT_EQ(pixels[std::size_t(5) * strideWords + 7], 0x00EEEEEEu) << "outside the clip";
  // A null rectangle lifts the clip, which would otherwise hold the text below to two by two
  // pixels.
  qvwin::gdi::setSystemClip(dc, nullptr);

  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, TEXT("M"), 1);
  ASSERT_EQ(changes.rects.size(), 3u) << "text tells what it touched";

  HBITMAP compatible = CreateCompatibleBitmap(dc, 4, 4);
  BITMAP bm{};
  GetObjectW(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  DeleteObject(compatible);

  std::vector<std::uint32_t> bigger(16 * 16, 0);
  ASSERT_TRUE(qvwin::gdi::setSurface(dc, {bigger.data(), 16, 16, 64}));
  // Row 15, column 15 is word 15 * 16 + 15 = 255. Blue is the low byte of a pixel word but the
  // third byte of a COLORREF.
  SetPixel(dc, 15, 15, RGB(0, 0, 0xFF));
  EXPECT_EQ(bigger[255], 0x000000FFu) << "a resized frame";

  DeleteObject(brush);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiSurfaceDC, RefusesAnInvalidSurface) {
  std::uint32_t one = 0;
  EXPECT_EQ(qvwin::gdi::createSurfaceDC({nullptr, 4, 4, 16}, nullptr), nullptr);
  EXPECT_EQ(qvwin::gdi::createSurfaceDC({&one, 0, 1, 4}, nullptr), nullptr);
  // Two pixels of 4 bytes need 8 bytes a row, and only 4 are offered.
  EXPECT_EQ(qvwin::gdi::createSurfaceDC({&one, 2, 1, 4}, nullptr), nullptr) << "stride too short";
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(qvwin::gdi::setSurface(memory, {&one, 1, 1, 4})) << "not a surface DC";
  DeleteDC(memory);
}

}  // namespace

#endif
