// TransparentBlt: the key colour is left out wherever it occurs, everything else is copied;
// bad extents fail.
#include "gdi_support.h"

#include <gtest/gtest.h>

namespace {

// Copies small images over a filled destination and reads the pixels back to see whether they show
// the image or the background. The background differs from the image colours, so a skipped pixel
// can be told from a copied one. The bitmaps hold pixel words, while the key is passed as a
// COLORREF, whose red and blue bytes are the other way round.
constexpr std::uint32_t kBackground = 0x00203040;
// This value reads the same in both byte orders, so it matches RGB(255, 0, 255) as it stands.
constexpr std::uint32_t kMagenta = 0x00FF00FF;

TEST(GdiTransparentBlt, LeavesOutEveryPixelOfTheKeyColour) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint32_t>> image;
  };
  const std::uint32_t m = kMagenta, r = 0x00FF0000, g = 0x0000FF00;
  const Case cases[] = {
      {"key around a figure", {{m, m, m}, {m, r, m}, {m, m, m}}},
      {"key inside the figure too", {{m, r, r}, {r, m, r}, {r, r, m}}},
      {"a single colour", {{m, m, m}, {m, m, m}, {m, m, m}}},
      {"no key at all", {{r, g, r}, {g, r, g}, {r, g, r}}},
  };
  for (const Case& c : cases) {
    Dib src(3, 3), dst(5, 5);
    src.set(c.image);
    dst.fill(kBackground);
    MemoryDC s(src.handle()), d(dst.handle());
    // The image goes to 1,1 of the larger bitmap, leaving a border of one pixel that must keep the
    // background.
    ASSERT_TRUE(TransparentBlt(d, 1, 1, 3, 3, s, 0, 0, 3, 3, RGB(255, 0, 255))) << c.name;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The choice below tests this first, so the image is indexed only with 0 to 2.
        bool inside = x >= 1 && x < 4 && y >= 1 && y < 4;
        std::uint32_t want =
            inside && c.image[y - 1][x - 1] != kMagenta ? c.image[y - 1][x - 1] : kBackground;
        EXPECT_EQ(dst.at(x, y) & 0xFFFFFF, want) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(GdiTransparentBlt, TakesTheKeyFromGetPixelOfTheSource) {
  // The saver's sprite path: the key is the colour of the image's top-left pixel.
  Dib src(2, 2), dst(2, 2);
  src.set({{0x00010203, 0x00FFFFFF}, {0x00010203, 0x00000000}});
  dst.fill(kBackground);
  MemoryDC s(src.handle()), d(dst.handle());
  // The pixel 00010203 comes back as the COLORREF 00030201, which is the form TransparentBlt
  // takes, so no conversion is needed.
  COLORREF key = GetPixel(s, 0, 0);
  ASSERT_TRUE(TransparentBlt(d, 0, 0, 2, 2, s, 0, 0, 2, 2, key));
  EXPECT_EQ(dst.at(0, 0) & 0xFFFFFF, kBackground);
  EXPECT_EQ(dst.at(1, 0) & 0xFFFFFF, 0x00FFFFFFu);
  EXPECT_EQ(dst.at(0, 1) & 0xFFFFFF, kBackground);
  EXPECT_EQ(dst.at(1, 1) & 0xFFFFFF, 0x00000000u);
}

TEST(GdiTransparentBlt, FailsOnNegativeExtents) {
  Dib src(2, 2), dst(2, 2);
  MemoryDC s(src.handle()), d(dst.handle());
  // Each call spoils one argument and keeps the others valid, so a wrong result points to that
  // argument; the last call lacks a source DC.
  EXPECT_FALSE(TransparentBlt(d, 0, 0, -2, 2, s, 0, 0, 2, 2, 0));
  EXPECT_FALSE(TransparentBlt(d, 0, 0, 2, -2, s, 0, 0, 2, 2, 0));
  EXPECT_FALSE(TransparentBlt(d, 0, 0, 2, 2, s, 0, 0, -2, 2, 0));
  EXPECT_FALSE(TransparentBlt(d, 0, 0, 2, 2, s, 0, 0, 2, -2, 0));
  EXPECT_FALSE(TransparentBlt(d, 0, 0, 2, 2, nullptr, 0, 0, 2, 2, 0));
}

TEST(GdiTransparentBlt, EnlargesWithTheKeyLeftOut) {
  Dib src(2, 1), dst(4, 2);
  src.set({{kMagenta, 0x00123456}});
  dst.fill(kBackground);
  MemoryDC s(src.handle()), d(dst.handle());
  // Each source pixel covers two by two, so the key leaves the whole left half alone, with no
  // blended column at the edge.
  ASSERT_TRUE(TransparentBlt(d, 0, 0, 4, 2, s, 0, 0, 2, 1, RGB(255, 0, 255)));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.at(0, y) & 0xFFFFFF, kBackground);
    EXPECT_EQ(dst.at(1, y) & 0xFFFFFF, kBackground);
    EXPECT_EQ(dst.at(2, y) & 0xFFFFFF, 0x00123456u);
    EXPECT_EQ(dst.at(3, y) & 0xFFFFFF, 0x00123456u);
  }
}

}  // namespace
