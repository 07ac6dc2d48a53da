// Bitmap creation: what CreateCompatibleBitmap makes for each kind of DC, sizes that are
// refused, DIB section row order, and the screen's capabilities.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The zeroed BITMAP makes a failed GetObjectW read as 0 bits, which matches none of the depths
// expected here.
WORD bitsPerPixel(HBITMAP b) {
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  return bm.bmBitsPixel;
}

// GetObjectW fills a whole DIBSECTION only for a DIB section. For other bitmaps it fills just the
// BITMAP part and returns that smaller size, so the returned size tells the two apart.
bool isDibSection(HBITMAP b) {
  DIBSECTION ds{};
  return GetObjectW(b, sizeof ds, &ds) == int(sizeof ds) && ds.dsBm.bmBits != nullptr;
}

TEST(GdiCompatibleBitmap, FollowsTheBitmapOfAMemoryDC) {
  HDC screen = GetDC(nullptr);
  HDC fresh = CreateCompatibleDC(screen);

  HBITMAP fromFresh = CreateCompatibleBitmap(fresh, 8, 8);
  EXPECT_EQ(bitsPerPixel(fromFresh), 1) << "the default 1x1 monochrome bitmap is the model";
  HBITMAP fromScreen = CreateCompatibleBitmap(screen, 8, 8);
  EXPECT_EQ(bitsPerPixel(fromScreen), 32);
  EXPECT_FALSE(isDibSection(fromScreen));

  // The DC's first bitmap is kept in old so that it can be selected back before the clean-up.
  HGDIOBJ old = SelectObject(fresh, fromScreen);
  HBITMAP fromColour = CreateCompatibleBitmap(fresh, 8, 8);
  EXPECT_EQ(bitsPerPixel(fromColour), 32) << "a colour bitmap selected makes colour ones";

  Dib dib(4, 4);
  SelectObject(fresh, dib.handle());
  HBITMAP fromDib = CreateCompatibleBitmap(fresh, 8, 8);
  EXPECT_TRUE(isDibSection(fromDib)) << "a DIB section selected makes DIB sections";
  EXPECT_EQ(bitsPerPixel(fromDib), 32);

  // A bitmap cannot be deleted while a DC has it selected. Selecting old back also lets go of the
  // Dib, which is destroyed only at the end of the test.
  SelectObject(fresh, old);
  for (HBITMAP b : {fromFresh, fromScreen, fromColour, fromDib}) DeleteObject(b);
  DeleteDC(fresh);
  ReleaseDC(nullptr, screen);
}

TEST(GdiCompatibleBitmap, OfZeroSizeIsTheOneByOneMonochromeBitmap) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // A new memory DC holds the stock 1x1 bitmap, so its current bitmap gives the handle to compare
  // with. The loop deletes nothing, since each expected result is this shared stock object.
  HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
  for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    HBITMAP b = CreateCompatibleBitmap(screen, size.first, size.second);
    EXPECT_EQ(HGDIOBJ(b), stock) << size.first << "x" << size.second;
  }
  EXPECT_EQ(HGDIOBJ(CreateBitmap(0, 3, 1, 1, nullptr)), stock);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(GdiCompatibleBitmap, RefusesSizesNoBitmapCanHave) {
  HDC screen = GetDC(nullptr);
  // The count is taken after GetDC, so the screen DC is in both readings and a difference would
  // mean that a refused call left an object behind.
  const DWORD before = gdiObjects();
  // At four bytes a pixel, 100000 x 100000 needs 40,000,000,000 bytes, more than 32 bits can
  // count. The negative width shows that the limit applies to the magnitude as well.
  for (auto size :
       {std::pair{100000, 100000}, std::pair{0x7FFFFFFF, 2}, std::pair{-100000, 100000}}) {
    EXPECT_EQ(CreateCompatibleBitmap(screen, size.first, size.second), nullptr)
        << size.first << "x" << size.second;
  }
  EXPECT_EQ(gdiObjects(), before);
  ReleaseDC(nullptr, screen);
}

TEST(GdiCompatibleBitmap, TakesNegativeSizesForTheirMagnitude) {
  HDC screen = GetDC(nullptr);
  struct Case {
    int cx, cy;
  };
  for (Case c : {Case{-4, 3}, Case{4, -3}, Case{-4, -3}}) {
    HBITMAP b = CreateCompatibleBitmap(screen, c.cx, c.cy);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), int(sizeof bm)) << c.cx << "x" << c.cy;
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 3);
    DeleteObject(b);
  }
  HBITMAP mono = CreateBitmap(-2, 5, 1, 1, nullptr);
  BITMAP bm{};
  GetObjectW(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 2);
  DeleteObject(mono);
  ReleaseDC(nullptr, screen);
}

TEST(GdiCreateBitmap, TakesRowsPaddedToSixteenBits) {
  // A 9x2 monochrome image: two bytes per row. Row 0 has its first and ninth pixels white.
  const unsigned char bits[] = {0x80, 0x80, 0x7F, 0x00};
  // Nine pixels need two bytes, with the leftmost pixel in the top bit. In row 0 each 0x80 sets
  // pixel 0 and pixel 8; in row 1, 0x7F leaves pixel 0 black and pixels 1 to 7 white.
  HBITMAP b = CreateBitmap(9, 2, 1, 1, bits);
  ASSERT_NE(b, nullptr);
  {
    // The inner block ends the MemoryDC before the bitmap is deleted.
    MemoryDC dc(b);
    const COLORREF white = RGB(255, 255, 255), black = 0;
    EXPECT_EQ(GetPixel(dc, 0, 0), white);
    EXPECT_EQ(GetPixel(dc, 1, 0), black);
    EXPECT_EQ(GetPixel(dc, 8, 0), white);
    EXPECT_EQ(GetPixel(dc, 0, 1), black);
    EXPECT_EQ(GetPixel(dc, 1, 1), white);
    EXPECT_EQ(GetPixel(dc, 8, 1), black);
  }
  DeleteObject(b);
}

TEST(GdiDibSection, KeepsRowsInTheOrderItsHeaderGives) {
  for (bool topDown : {true, false}) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = topDown ? -3 : 3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* raw = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(b, nullptr);
    auto* bits = static_cast<std::uint32_t*>(raw);
    bits[0] = 0x00112233;  // the first word in memory
    {
      MemoryDC dc(b);
      // The first word in memory is the left pixel of the top row when the height is negative, and
      // of the bottom row, row 2, when it is positive.
      const int row = topDown ? 0 : 2;
      EXPECT_EQ(GetPixel(dc, 0, row), RGB(0x11, 0x22, 0x33))
          << (topDown ? "top-down" : "bottom-up");
      SetPixel(dc, 1, 1, RGB(0xAA, 0xBB, 0xCC));
      // Row 1 has one row of two words before it in both orders, so pixel (1, 1) is word 1 * 2 + 1
      // = 3.
      EXPECT_EQ(bits[3], 0x00AABBCCu) << "the middle row is the middle row either way";
    }
    DeleteObject(b);
  }
}

TEST(GdiDibSection, RefusesWhatIsNotABitmap) {
  struct Case {
    const char* name;
    LONG width, height;
    WORD planes, bitCount;
  };
  // The last case has about 4.6e18 pixels. That count still fits a signed 64-bit integer, but four
  // bytes for each does not, so a size check that multiplies first can wrap and let it through.
  const Case cases[] = {
      {"zero width", 0, 4, 1, 32},      {"zero height", 4, 0, 1, 32},
      {"negative width", -4, 4, 1, 32}, {"two planes", 4, 4, 2, 32},
      {"huge", 100000, 100000, 1, 32},
      {"sides whose product overflows 64 bits", 0x7FFFFFFF, 0x7FFFFFFF, 1, 32},
  };
  for (const Case& c : cases) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = c.width;
    bi.bmiHeader.biHeight = c.height;
    bi.bmiHeader.biPlanes = c.planes;
    bi.bmiHeader.biBitCount = c.bitCount;
    // A non-null start value shows that a refused call clears the pointer and does not merely
    // leave it alone.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.name;
    EXPECT_EQ(bits, nullptr) << c.name;
  }
}

TEST(GdiScreen, ReportsATrueColourDisplayAtNinetySixDpi) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // At 96 dots and 25.4 mm to the inch, 960 pixels are 254 mm, so a width of 1920 gives 508. The
  // tolerance of 1 allows for either way of rounding.
  EXPECT_LE(std::abs(GetDeviceCaps(screen, HORZSIZE) - width * 254 / 960), 1);
  EXPECT_LE(std::abs(GetDeviceCaps(screen, VERTSIZE) - height * 254 / 960), 1);
  HDC memory = CreateCompatibleDC(screen);
  // The new memory DC still has its monochrome bitmap selected, so 32 must come from the device
  // and not from the bitmap.
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 32) << "a memory DC reports its device";
  DeleteDC(memory);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
