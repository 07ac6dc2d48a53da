// GetDIBits row order and scan-line numbering, and drawing DIBs with StretchDIBits and
// SetDIBitsToDevice, whose source origin depends on the row order.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

BITMAPINFO header32(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// A 2x3 image whose pixels are 1 to 6 in reading order.
struct Numbered {
  Dib dib{2, 3};
  Numbered() {
    for (int i = 0; i < 6; ++i) dib.at(i % 2, i / 2) = std::uint32_t(i + 1);
  }
};

TEST(GdiGetDIBits, WritesRowsInTheOrderTheHeaderAsks) {
  struct Case {
    const char* name;
    LONG height;
    UINT start, lines;
    int copied;
    std::vector<std::uint32_t> words;
  };
  // Scan lines are numbered from the bottom of the image in both orders.
  const Case cases[] = {
      {"bottom-up, all", 3, 0, 3, 3, {5, 6, 3, 4, 1, 2}},
      {"top-down, all", -3, 0, 3, 3, {1, 2, 3, 4, 5, 6}},
      {"bottom-up, the middle line", 3, 1, 1, 1, {3, 4, 0, 0, 0, 0}},
      {"top-down, the middle line", -3, 1, 1, 1, {3, 4, 0, 0, 0, 0}},
      {"bottom-up, lines past the top", 3, 1, 5, 2, {3, 4, 1, 2, 0, 0}},
      {"top-down, lines past the top", -3, 1, 5, 2, {1, 2, 3, 4, 0, 0}},
  };
  Numbered image;
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    BITMAPINFO bi = header32(2, c.height);
    std::vector<std::uint32_t> out(6, 0);
    EXPECT_EQ(
        GetDIBits(screen, image.dib.handle(), c.start, c.lines, out.data(), &bi, DIB_RGB_COLORS),
        c.copied)
        << c.name;
    for (std::uint32_t& w : out) w &= 0xFFFFFF;
    EXPECT_EQ(out, c.words) << c.name;
  }
  ReleaseDC(nullptr, screen);
}

TEST(GdiGetDIBits, DescribesTheBitmapWhenGivenNoBuffer) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 7, 5);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  EXPECT_NE(GetDIBits(screen, b, 0, 5, nullptr, &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(bi.bmiHeader.biWidth, 7);
  EXPECT_EQ(bi.bmiHeader.biHeight, 5);
  EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
  EXPECT_EQ(bi.bmiHeader.biSizeImage, 7u * 5u * 4u);
  DeleteObject(b);
  ReleaseDC(nullptr, screen);
}

TEST(GdiGetDIBits, PadsTwentyFourBitRowsAndReadsMonochromeAsBlackAndWhite) {
  Numbered image;
  image.dib.at(0, 0) = 0x00A1B2C3;
  HDC screen = GetDC(nullptr);
  BITMAPINFO bi = header32(2, -3);
  bi.bmiHeader.biBitCount = 24;
  std::vector<unsigned char> rows(8 * 3, 0xEE);
  ASSERT_EQ(GetDIBits(screen, image.dib.handle(), 0, 3, rows.data(), &bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(rows[0], 0xC3);  // blue first
  EXPECT_EQ(rows[1], 0xB2);
  EXPECT_EQ(rows[2], 0xA1);
  EXPECT_EQ(rows[3], 2);  // the second pixel of the top row, 0x000002
  EXPECT_EQ(rows[8], 3);  // the next row starts at eight bytes, not six

  MonoBitmap mono(2, 1);
  mono.set({"01"});
  BITMAPINFO mbi = header32(2, 1);
  std::uint32_t words[2] = {7, 7};
  ASSERT_EQ(GetDIBits(screen, mono.handle(), 0, 1, words, &mbi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(words[0] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(words[1] & 0xFFFFFF, 0xFFFFFFu);
  ReleaseDC(nullptr, screen);
}

TEST(GdiGetDIBits, RefusesBadArguments) {
  Numbered image;
  HDC screen = GetDC(nullptr);
  BITMAPINFO bi = header32(2, 3);
  std::uint32_t out[6];
  EXPECT_EQ(GetDIBits(screen, nullptr, 0, 3, out, &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(screen, image.dib.handle(), 0, 3, out, nullptr, DIB_RGB_COLORS), 0);
  ReleaseDC(nullptr, screen);
}

// A 4x3 DIB of words 1 to 12 in memory order, drawn with its row order as the header says.
struct DibBits {
  std::uint32_t words[12];
  DibBits() {
    for (int i = 0; i < 12; ++i) words[i] = std::uint32_t(i + 1);
  }
};

TEST(GdiStretchDIBits, CountsSourceRowsFromTheBottomOfABottomUpDib) {
  struct Case {
    const char* name;
    LONG height;
    int ySrc;
    std::uint32_t first;  // the first word of the row that is drawn
    bool wineAgrees;
  };
  // A bottom-up DIB keeps its bottom row first in memory; a top-down one its top row.
  const Case cases[] = {
      {"bottom-up from row 0", 3, 0, 1, true},
      {"bottom-up from row 2", 3, 2, 9, true},
      {"top-down from row 0", -3, 0, 1, true},
      {"top-down from row 2", -3, 2, 9, false},  // Wine counts this one from the bottom
  };
  for (const Case& c : cases) {
    if (!c.wineAgrees && runningUnderWine()) continue;
    DibBits bits;
    BITMAPINFO bi = header32(4, c.height);
    Dib dst(4, 1);
    MemoryDC d(dst.handle());
    EXPECT_NE(
        StretchDIBits(d, 0, 0, 4, 1, 0, c.ySrc, 4, 1, bits.words, &bi, DIB_RGB_COLORS, SRCCOPY), 0)
        << c.name;
    EXPECT_EQ(dst.at(0, 0) & 0xFFFFFF, c.first) << c.name;
    EXPECT_EQ(dst.at(3, 0) & 0xFFFFFF, c.first + 3) << c.name;
  }
}

TEST(GdiStretchDIBits, DrawsABottomUpDibUprightAndStretched) {
  DibBits bits;
  BITMAPINFO bi = header32(4, 3);
  Dib dst(8, 6);
  MemoryDC d(dst.handle());
  SetStretchBltMode(d, COLORONCOLOR);
  ASSERT_NE(StretchDIBits(d, 0, 0, 8, 6, 0, 0, 4, 3, bits.words, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(dst.at(0, 0) & 0xFFFFFF, 9u) << "the last row in memory is the top";
  EXPECT_EQ(dst.at(7, 5) & 0xFFFFFF, 4u);
  EXPECT_EQ(dst.at(2, 2) & 0xFFFFFF, 6u);
}

TEST(GdiSetDIBitsToDevice, TakesItsSourceOriginAtTheLowerLeftCorner) {
  for (LONG height : {3, -3}) {
    DibBits bits;
    BITMAPINFO bi = header32(4, height);
    Dib dst(4, 3);
    MemoryDC d(dst.handle());
    ASSERT_NE(SetDIBitsToDevice(d, 0, 0, 4, 3, 0, 0, 0, 3, bits.words, &bi, DIB_RGB_COLORS), 0);
    // Drawn upright: the top row is the last row in memory when bottom-up, the first otherwise.
    EXPECT_EQ(dst.at(0, 0) & 0xFFFFFF, height > 0 ? 9u : 1u) << height;
    EXPECT_EQ(dst.at(0, 2) & 0xFFFFFF, height > 0 ? 1u : 9u) << height;

    // One row from ySrc 0 is the image's bottom row, whatever the order in memory.
    Dib one(4, 1);
    MemoryDC o(one.handle());
    ASSERT_NE(SetDIBitsToDevice(o, 0, 0, 4, 1, 0, 0, 0, 3, bits.words, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(one.at(0, 0) & 0xFFFFFF, height > 0 ? 1u : 9u) << height;
  }
}

TEST(GdiSetDIBits, NumbersScanLinesFromTheBottomOfTheDibItDescribes) {
  struct Case {
    const char* name;
    LONG dibHeight;
    UINT start;
    int row;  // the bitmap row that receives the line
  };
  // The DIB covers the bitmap from its top row, so a one-line DIB lands on the top row.
  const Case cases[] = {
      {"scan line 0 of three", 3, 0, 2},
      {"scan line 1 of three", 3, 1, 1},
      {"scan line 1 of three, top-down", -3, 1, 1},
      {"a one-line DIB", 1, 0, 0},
  };
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    Dib target(2, 3);
    target.fill(0);
    std::uint32_t words[2] = {0x11, 0x22};
    BITMAPINFO bi = header32(2, c.dibHeight);
    EXPECT_EQ(SetDIBits(screen, target.handle(), c.start, 1, words, &bi, DIB_RGB_COLORS), 1)
        << c.name;
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(target.at(0, y) & 0xFFFFFF, y == c.row ? 0x11u : 0u) << c.name << " row " << y;
      EXPECT_EQ(target.at(1, y) & 0xFFFFFF, y == c.row ? 0x22u : 0u) << c.name << " row " << y;
    }
  }
  ReleaseDC(nullptr, screen);
}

TEST(GdiGetDIBits, ReadsTheTopRowsForAShorterDib) {
  Numbered image;
  HDC screen = GetDC(nullptr);
  BITMAPINFO bi = header32(2, 2);
  std::uint32_t out[4] = {};
  ASSERT_EQ(GetDIBits(screen, image.dib.handle(), 0, 2, out, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0] & 0xFFFFFF, 3u) << "scan line 0 is the DIB's bottom row, the bitmap's second";
  EXPECT_EQ(out[2] & 0xFFFFFF, 1u);
  ReleaseDC(nullptr, screen);
}

}  // namespace
