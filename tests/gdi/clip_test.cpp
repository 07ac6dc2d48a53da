// Clipping: every operation stays inside the destination bitmap and reads only inside the
// source bitmap, at every edge and for negative and huge coordinates.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// No source pixel has this value, so a skipped pixel cannot pass for a copied one. Its top byte is
// zero, which lets it be compared with pixels masked to 24 bits.
constexpr std::uint32_t kUntouched = 0x00ABCDEF;

// The column goes in the low half and the row in the high half, both counted from 1: pixel (2, 1)
// is 0x00020003. Every source pixel is thus distinct and none is black, so a wrong offset shows at
// once.
std::uint32_t sourcePixel(int x, int y) {
  return 0x00010000u * std::uint32_t(y + 1) + std::uint32_t(x + 1);
}

void fillSource(Dib& src) {
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) src.at(x, y) = sourcePixel(x, y);
}

struct BlitCase {
  const char* name;
  // The extent serves source and destination alike, as BitBlt does not stretch.
  int dx, dy, w, h;  // destination rectangle in an 8x8 bitmap
  int sx, sy;        // source origin in a 4x4 bitmap
};

const BlitCase kBlitCases[] = {
    {"inside", 2, 2, 4, 4, 0, 0},
    {"past the left edge", -2, 1, 4, 4, 0, 0},
    {"past the top edge", 1, -3, 4, 4, 0, 0},
    {"past the right edge", 6, 1, 4, 4, 0, 0},
    {"past the bottom edge", 1, 7, 4, 4, 0, 0},
    {"over every edge", -1, -1, 10, 10, 0, 0},
    {"source left of its bitmap", 0, 0, 4, 4, -2, 0},
    {"source above its bitmap", 0, 0, 4, 4, 0, -3},
    {"source right of its bitmap", 0, 0, 4, 4, 3, 0},
    {"source below its bitmap", 0, 0, 4, 4, 0, 2},
    {"source entirely outside", 0, 0, 4, 4, 100, 100},
    {"far negative", -1000000, -1000000, 4, 4, 0, 0},
    {"far positive", 1000000, 1000000, 4, 4, 0, 0},
    {"extent reaching past the largest int", INT_MAX - 2, 0, 8, 8, 0, 0},
    {"huge extent over everything", -1000000000, -1000000000, 2000000000, 2000000000, 0, 0},
    {"huge extent, source pulled back", -1000000000, -1000000000, 2000000000, 2000000000,
     -1000000000, -1000000000},
};

// What BitBlt must leave: source pixels where both bitmaps have the pixel, the rest untouched.
std::uint32_t expectedAfterBitBlt(const BlitCase& c, int x, int y) {
  // The offset is compared with the extent in 64 bits, so no right edge is computed; INT_MAX - 2 +
  // 8 would overflow an int. With both origins at -1000000000, x = 3 gives offset 1000000003,
  // which leads back to source column 3.
  std::int64_t ix = std::int64_t(x) - c.dx, iy = std::int64_t(y) - c.dy;
  if (ix < 0 || iy < 0 || ix >= c.w || iy >= c.h) return kUntouched;
  std::int64_t sx = c.sx + ix, sy = c.sy + iy;
  if (sx < 0 || sy < 0 || sx >= 4 || sy >= 4) return kUntouched;
  return sourcePixel(int(sx), int(sy));
}

TEST(GdiClipping, BitBltStaysInsideBothBitmaps) {
  for (const BlitCase& c : kBlitCases) {
    Dib src(4, 4), dst(8, 8);
    fillSource(src);
    dst.fill(kUntouched);
    MemoryDC s(src.handle()), d(dst.handle());
    // Success is expected even when nothing is drawn, as with the source entirely outside or the
    // far positions.
    EXPECT_TRUE(BitBlt(d, c.dx, c.dy, c.w, c.h, s, c.sx, c.sy, SRCCOPY)) << c.name;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(dst.at(x, y), expectedAfterBitBlt(c, x, y)) << c.name << " at " << x << "," << y;
  }
}

TEST(GdiClipping, TransparentBltStaysInsideTheDestination) {
  for (const BlitCase& c : kBlitCases) {
    // Outside its bitmap the reference GDI reads the source as black: keep the source inside.
    if (c.sx < 0 || c.sy < 0 || std::int64_t(c.sx) + c.w > 4 || std::int64_t(c.sy) + c.h > 4)
      continue;
    // Seven cases get this far: the one inside, the four that pass a single edge and the two far
    // positions.
    Dib src(4, 4), dst(8, 8);
    fillSource(src);
    dst.fill(kUntouched);
    MemoryDC s(src.handle()), d(dst.handle());
    // A key that no source pixel has: every source pixel that exists is drawn.
    TransparentBlt(d, c.dx, c.dy, c.w, c.h, s, c.sx, c.sy, c.w, c.h, RGB(1, 2, 3));
    // Source and destination extents are equal, so nothing is stretched and the BitBlt expectation
    // holds here too.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(dst.at(x, y), expectedAfterBitBlt(c, x, y)) << c.name << " at " << x << "," << y;
  }
}

TEST(GdiClipping, FillsStayInsideTheBitmap) {
  struct Case {
    const char* name;
    RECT rect;
  };
  const Case cases[] = {
      {"inside", {2, 3, 5, 6}},
      {"left and top", {-5, -5, 2, 3}},
      {"right and bottom", {6, 5, 100, 100}},
      {"all of it and more", {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}},
      {"outside", {-20, -20, -10, -10}},
  };
  for (const Case& c : cases) {
    // Both ways must fill the same pixels: FillRect takes the edges and the brush directly, PatBlt
    // takes an origin and extents and uses the selected brush.
    for (int how = 0; how < 2; ++how) {
      Dib dst(8, 8);
      dst.fill(kUntouched);
      MemoryDC d(dst.handle());
      HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
      if (how == 0) {
        FillRect(d, &c.rect, brush);
      } else {
        HGDIOBJ old = SelectObject(d, brush);
        // The largest case uses halves of the int limits so that these subtractions fit: INT_MAX /
        // 2 - INT_MIN / 2 is exactly INT_MAX.
        PatBlt(d, c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top,
               PATCOPY);
        // The brush has to be out of the DC before it is deleted.
        SelectObject(d, old);
      }
      DeleteObject(brush);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool inside =
              x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
          ASSERT_EQ(dst.at(x, y) & 0xFFFFFF, inside ? 0x112233u : kUntouched)
              << c.name << (how ? " PatBlt" : " FillRect") << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(GdiClipping, StretchBltOverTheEdgesSamplesTheWholeRectangle) {
  // A 4x4 source stretched to 24x24 at (-8, -8): every destination pixel shows the source pixel
  // its place in the whole rectangle maps to (six destination pixels per source pixel).
  Dib src(4, 4), dst(8, 8);
  fillSource(src);
  dst.fill(kUntouched);
  MemoryDC s(src.handle()), d(dst.handle());
  // This mode repeats source pixels without blending them, so exact values can be compared.
  SetStretchBltMode(d, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(d, -8, -8, 24, 24, s, 0, 0, 4, 4, SRCCOPY));
  // Adding 8 turns a bitmap coordinate into a place in the whole rectangle. Columns 0 to 3 give
  // 8/6 to 11/6, source column 1; columns 4 to 7 give 12/6 to 15/6, source column 2. Scaling only
  // the visible part would show other pixels.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(dst.at(x, y), sourcePixel((x + 8) / 6, (y + 8) / 6)) << x << "," << y;
}

TEST(GdiClipping, SurvivesExtremeExtents) {
  if (runningUnderWine()) GTEST_SKIP() << "Wine's own GDI is not robust against these";
  const int values[] = {INT_MIN, -1000000000, -3, 0, 2, 1000000000, INT_MAX};
  Dib src(4, 4), dst(8, 8);
  fillSource(src);
  MemoryDC s(src.handle()), d(dst.handle());
  // Sixteen words are exactly the 4x4 image that the header describes, so a read beyond the source
  // rectangle leaves the array.
  std::uint32_t words[16] = {};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 4;
  bi.bmiHeader.biHeight = 4;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  for (int mode : {COLORONCOLOR, BLACKONWHITE}) {
    SetStretchBltMode(d, mode);
    for (int a : values) {
      // Each pair serves as both origin and extent, which brings in mirrored, empty and
      // overflowing rectangles. Results are ignored, as the test is about getting through the
      // calls.
      for (int b : values) {
        StretchBlt(d, a, b, b, a, s, b, a, a, b, SRCCOPY);
        StretchBlt(d, 0, 0, 8, 8, s, a, b, b, a, SRCINVERT);
        TransparentBlt(d, a, b, 3, 3, s, 0, 0, 3, 3, 0);
        PatBlt(d, a, b, b, a, PATINVERT);
        StretchDIBits(d, a, b, b, a, a, b, 3, 3, words, &bi, DIB_RGB_COLORS, SRCCOPY);
        StretchDIBits(d, 0, 0, 8, 8, a, b, b, a, words, &bi, DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(d, a, b, 4, 4, a, b, 0, 4, words, &bi, DIB_RGB_COLORS);
        GetPixel(d, a, b);
      }
    }
  }
  // Reaching this line is the main result; column 8 is the first one past the bitmap.
  EXPECT_EQ(GetPixel(d, 8, 0), CLR_INVALID);
}

TEST(GdiPixel, OutsideTheBitmapIsInvalid) {
  Dib dib(4, 3);
  dib.fill(0x00010203);
  MemoryDC dc(dib.handle());
  // One step past each side and two corners, then the int limits, where adding to the coordinate
  // could wrap.
  const POINT outside[] = {{-1, 0},  {4, 0}, {0, -1},      {0, 3},
                           {-1, -1}, {4, 3}, {INT_MIN, 0}, {0, INT_MAX}};
  for (POINT p : outside) {
    EXPECT_EQ(GetPixel(dc, p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
    // The writes must do nothing; the loop below checks that all twelve pixels kept their value.
    SetPixel(dc, p.x, p.y, RGB(9, 9, 9));
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dib.at(x, y), 0x00010203u);
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(GdiPixel, IgnoresTheUnusedTopByteAndSwapsRedAndBlue) {
  Dib dib(1, 1);
  dib.at(0, 0) = 0xAA123456;
  MemoryDC dc(dib.handle());
  // A COLORREF keeps red in its low byte, while the bitmap word keeps blue there, so 0x123456 in
  // memory reads as RGB(0x12, 0x34, 0x56), the number 0x563412.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0x65, 0x43, 0x21)), RGB(0x65, 0x43, 0x21));
  // The mask leaves open what SetPixel stores in the top byte.
  EXPECT_EQ(dib.at(0, 0) & 0xFFFFFF, 0x00654321u);
}

TEST(GdiPixel, MonochromeBitmapsHoldBlackAndWhite) {
  MonoBitmap mono(4, 1);
  SetPixel(mono.dc(), 0, 0, RGB(255, 255, 255));
  SetPixel(mono.dc(), 1, 0, RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mono.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono.dc(), 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mono.dc(), 4, 0), CLR_INVALID);
}

}  // namespace
