// Every raster operation the saver uses, with colour and monochrome sources and destinations,
// against the documented boolean meaning of each ROP and the documented conversions.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs a table of raster operations through BitBlt and compares the pixels with the same boolean
// formula worked out on plain integers. One table serves colour and monochrome targets: the
// formulas act bit by bit, so a caller passes either whole pixels or single bits and masks the
// result to the width it needs. The remaining tests cover matching against the background colour,
// overlapping copies within one bitmap, and PatBlt's refusal of operations that need a source.
struct Rop {
  const char* name;
  DWORD code;
  std::uint32_t (*apply)(std::uint32_t p, std::uint32_t s, std::uint32_t d);
};

// The formulas take pattern, source and destination in that order. Those using ~ also set bits
// above the pixel, so results must be masked before they are compared.
const Rop kRops[] = {
    {"SRCCOPY", SRCCOPY, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return s; }},
    {"SRCPAINT", SRCPAINT, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s | d; }},
    {"SRCAND", SRCAND, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE,
     [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](std::uint32_t p, std::uint32_t s, std::uint32_t) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT,
     [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](std::uint32_t p, std::uint32_t, std::uint32_t) { return p; }},
    {"PATPAINT", PATPAINT,
     [](std::uint32_t p, std::uint32_t s, std::uint32_t d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](std::uint32_t p, std::uint32_t, std::uint32_t d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](std::uint32_t, std::uint32_t, std::uint32_t d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](std::uint32_t, std::uint32_t, std::uint32_t) { return ~0u; }},
};

// Paired by index with the destination row. For pixel 0, SRCAND gives 0xF0F0F0 & 0xCC33AA =
// 0xC030A0 and SRCINVERT gives 0x3CC35A.
const std::uint32_t kSource[4] = {0x00F0F0F0, 0x000F0F0F, 0x00123456, 0x00FFFFFF};
const std::uint32_t kDest[4] = {0x00CC33AA, 0x0055AA55, 0x00000000, 0x00808080};
// A COLORREF keeps red in its low byte while a DIB pixel keeps blue there, so the tests pass this
// through pixelOf before using it in a formula.
const COLORREF kBrush = RGB(0x3C, 0xC3, 0x99);

TEST(GdiRop, ColourSourceOntoColour) {
  for (const Rop& rop : kRops) {
    Dib src(4, 1), dst(4, 1);
    for (int i = 0; i < 4; ++i) {
      src.at(i, 0) = kSource[i];
      dst.at(i, 0) = kDest[i];
    }
    MemoryDC s(src.handle()), d(dst.handle());
    HBRUSH brush = CreateSolidBrush(kBrush);
    // The pattern operand comes from the brush of the destination DC, not the source DC.
    HGDIOBJ old = SelectObject(d, brush);
    ASSERT_TRUE(BitBlt(d, 0, 0, 4, 1, s, 0, 0, rop.code)) << rop.name;
    for (int i = 0; i < 4; ++i) {
      // Worked out from the constants, because the blit has already overwritten the destination.
      // The top byte is masked off as it holds no colour.
      std::uint32_t want = rop.apply(pixelOf(kBrush), kSource[i], kDest[i]) & 0xFFFFFF;
      EXPECT_EQ(dst.at(i, 0) & 0xFFFFFF, want) << rop.name << " pixel " << i;
    }
    // The brush must leave the DC first, or its deletion would be put off while the DC lives.
    SelectObject(d, old);
    DeleteObject(brush);
  }
}

TEST(GdiRop, MonochromeSourceOntoColourTakesTextAndBackgroundColours) {
  const COLORREF text = RGB(0x12, 0x34, 0x56), background = RGB(0xE0, 0xD0, 0xC0);
  const bool bits[4] = {false, true, false, true};
  for (const Rop& rop : kRops) {
    MonoBitmap src(4, 1);
    for (int i = 0; i < 4; ++i) src.setBit(i, 0, bits[i]);
    Dib dst(4, 1);
    for (int i = 0; i < 4; ++i) dst.at(i, 0) = kDest[i];
    MemoryDC d(dst.handle());
    // The colours are set on the destination DC, which is where a monochrome source gets them.
    SetTextColor(d, text);
    SetBkColor(d, background);
    HBRUSH brush = CreateSolidBrush(kBrush);
    HGDIOBJ old = SelectObject(d, brush);
    ASSERT_TRUE(BitBlt(d, 0, 0, 4, 1, src.dc(), 0, 0, rop.code)) << rop.name;
    for (int i = 0; i < 4; ++i) {
      // A set bit stands for the background and a clear one for the text colour, so SRCCOPY turns
      // the first pixel into 0x123456 and the second into 0xE0D0C0.
      std::uint32_t s = pixelOf(bits[i] ? background : text);
      std::uint32_t want = rop.apply(pixelOf(kBrush), s, kDest[i]) & 0xFFFFFF;
      EXPECT_EQ(dst.at(i, 0) & 0xFFFFFF, want) << rop.name << " pixel " << i;
    }
    SelectObject(d, old);
    DeleteObject(brush);
  }
}

// Monochrome destinations: every combination of source and destination bit, with a black and
// a white brush (colours that need no dithering).
struct MonoCase {
  bool source[4];
  bool dest[4];
};
// Read by column, the source and destination pairs are 0/0, 1/0, 0/1 and 1/1. SRCERASE, for
// instance, must give 0, 1, 0, 0.
const MonoCase kMono = {{false, true, false, true}, {false, false, true, true}};

TEST(GdiRop, ColourSourceOntoMonochromeMatchesTheSourceBackground) {
  const COLORREF key = RGB(0x10, 0x20, 0x30);
  for (COLORREF brushColour : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
    for (const Rop& rop : kRops) {
      Dib src(4, 1);
      // The other colour differs from the key by one in blue, so only an exact match may become a
      // set bit; a nearest-colour conversion would fail here.
      for (int i = 0; i < 4; ++i) src.at(i, 0) = kMono.source[i] ? pixelOf(key) : 0x00102031;
      MemoryDC s(src.handle());
      // In this direction the background colour is read from the source DC, the reverse of the
      // monochrome-to-colour case.
      SetBkColor(s, key);
      MonoBitmap dst(4, 1);
      for (int i = 0; i < 4; ++i) dst.setBit(i, 0, kMono.dest[i]);
      HBRUSH brush = CreateSolidBrush(brushColour);
      HGDIOBJ old = SelectObject(dst.dc(), brush);
      ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, s, 0, 0, rop.code)) << rop.name;
      const std::uint32_t p = brushColour ? 1 : 0;
      for (int i = 0; i < 4; ++i) {
        // The conversion happens before the operation, so the formula sees 0 or 1. With ~ the
        // upper bits fill up, and the mask keeps the one that counts: NOTSRCCOPY of 1 is
        // 0xFFFFFFFE, which gives 0.
        bool want = rop.apply(p, kMono.source[i], kMono.dest[i]) & 1;
        EXPECT_EQ(dst.bit(i, 0), want) << rop.name << " brush " << p << " pixel " << i;
      }
      SelectObject(dst.dc(), old);
      DeleteObject(brush);
    }
  }
}

TEST(GdiRop, MonochromeSourceOntoMonochromeWorksOnBits) {
  for (COLORREF brushColour : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
    for (const Rop& rop : kRops) {
      MonoBitmap src(4, 1), dst(4, 1);
      for (int i = 0; i < 4; ++i) {
        src.setBit(i, 0, kMono.source[i]);
        dst.setBit(i, 0, kMono.dest[i]);
      }
      // Text and background colours do not matter between two monochrome bitmaps.
      SetTextColor(dst.dc(), RGB(255, 0, 0));
      // Red and blue would disturb the result if the bits were expanded to colours on the way; the
      // expected values use the raw bits alone.
      SetBkColor(dst.dc(), RGB(0, 0, 255));
      HBRUSH brush = CreateSolidBrush(brushColour);
      HGDIOBJ old = SelectObject(dst.dc(), brush);
      ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, rop.code)) << rop.name;
      const std::uint32_t p = brushColour ? 1 : 0;
      for (int i = 0; i < 4; ++i) {
        bool want = rop.apply(p, kMono.source[i], kMono.dest[i]) & 1;
        EXPECT_EQ(dst.bit(i, 0), want) << rop.name << " brush " << p << " pixel " << i;
      }
      SelectObject(dst.dc(), old);
      DeleteObject(brush);
    }
  }
}

TEST(GdiRop, ColourToMonochromeComparesTheWholePixel) {
  // The unused top byte of a 32-bit pixel takes part in the comparison with the background.
  Dib src(2, 1);
  src.at(0, 0) = 0x00102030;
  src.at(1, 0) = 0xFF102030;
  MemoryDC s(src.handle());
  // RGB leaves the top byte zero, so the second pixel, 0xFF102030, differs from the background in
  // that byte alone and must come out clear.
  SetBkColor(s, RGB(0x10, 0x20, 0x30));
  MonoBitmap dst(2, 1);
  BitBlt(dst.dc(), 0, 0, 2, 1, s, 0, 0, SRCCOPY);
  EXPECT_TRUE(dst.bit(0, 0));
  EXPECT_FALSE(dst.bit(1, 0));
}

TEST(GdiRop, CopiesWithinOneBitmapAsIfFromACopy) {
  struct Case {
    const char* name;
    int dx, dy, sx, sy, w, h;
    std::vector<std::uint32_t> want;  // the 4x2 bitmap afterwards, rows top first
  };
  // Source and target overlap in the sideways cases. Moving 1 2 3 4 right by one must give 1 1 2
  // 3; a plain left-to-right copy would read pixels it had just written and give 1 1 1 1.
  const Case cases[] = {
      {"right by one", 1, 0, 0, 0, 3, 2, {1, 1, 2, 3, 5, 5, 6, 7}},
      {"left by one", 0, 0, 1, 0, 3, 2, {2, 3, 4, 4, 6, 7, 8, 8}},
      {"down by one", 0, 1, 0, 0, 4, 1, {1, 2, 3, 4, 1, 2, 3, 4}},
      {"up by one", 0, 0, 0, 1, 4, 1, {5, 6, 7, 8, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    // Both row orders are tried because moving down the image means moving forward in memory for
    // one and backward for the other.
    for (bool topDown : {true, false}) {
      Dib dib(4, 2, topDown);
      // Pixels are numbered 1 to 8 from the top left, so each expected value tells which pixel it
      // was copied from.
      for (int i = 0; i < 8; ++i) dib.at(i % 4, i / 4) = std::uint32_t(i + 1);
      MemoryDC dc(dib.handle());
      ASSERT_TRUE(BitBlt(dc, c.dx, c.dy, c.w, c.h, dc, c.sx, c.sy, SRCCOPY)) << c.name;
      std::vector<std::uint32_t> got;
      for (int i = 0; i < 8; ++i) got.push_back(dib.at(i % 4, i / 4) & 0xFFFFFF);
      EXPECT_EQ(got, c.want) << c.name << (topDown ? " top-down" : " bottom-up");
    }
  }
}

TEST(GdiRop, PatBltRefusesOperationsWithASource) {
  Dib dst(2, 2);
  MemoryDC d(dst.handle());
  // PatBlt has no source DC, so an operation whose formula reads the source can't be carried out
  // and must be refused.
  EXPECT_FALSE(PatBlt(d, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(PatBlt(d, 0, 0, 2, 2, PATCOPY));
  EXPECT_EQ(dst.at(1, 1) & 0xFFFFFF, 0xFFFFFFu) << "the default brush is white";
}

}  // namespace
