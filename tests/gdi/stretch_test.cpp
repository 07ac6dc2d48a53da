// StretchBlt: which source pixels COLORONCOLOR keeps when enlarging and shrinking rows and
// columns, mirroring by opposite signs, and the ANDing and ORing stretch modes.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sampling {
  int from, to;
  std::vector<int> columns;  // the source column each destination column shows
  std::vector<int> rows;     // the source row each destination row shows
};

// Enlarging repeats pixels evenly; shrinking keeps a pixel from each run it drops. Rows and
// columns round differently when shrinking: the reference GDI keeps 1, 3, 5, 7 of eight
// columns but rows 0, 2, 4, 6.
const Sampling kSamplings[] = {
    {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}},
    {3, 8, {0, 0, 0, 1, 1, 2, 2, 2}, {0, 0, 0, 1, 1, 2, 2, 2}},
    {2, 3, {0, 0, 1}, {0, 0, 1}},
    {4, 7, {0, 0, 1, 1, 2, 3, 3}, {0, 0, 1, 1, 2, 3, 3}},
    {5, 7, {0, 1, 1, 2, 3, 3, 4}, {0, 1, 1, 2, 3, 3, 4}},
    {8, 4, {1, 3, 5, 7}, {0, 2, 4, 6}},
    {8, 3, {2, 4, 7}, {0, 3, 5}},
    {8, 5, {1, 2, 4, 5, 7}, {0, 2, 3, 5, 6}},
    {16, 5, {2, 5, 9, 12, 15}, {0, 3, 6, 10, 13}},
    {6, 6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
};

TEST(GdiStretchBlt, ColorOnColorSamplesRowsAndColumns) {
  for (const Sampling& c : kSamplings) {
    Dib src(c.from, c.from), dst(c.to, c.to);
    for (int y = 0; y < c.from; ++y)
      for (int x = 0; x < c.from; ++x) src.at(x, y) = std::uint32_t(y << 8 | x);
    MemoryDC s(src.handle()), d(dst.handle());
    ASSERT_EQ(SetStretchBltMode(d, COLORONCOLOR), BLACKONWHITE) << "the default mode";
    ASSERT_TRUE(StretchBlt(d, 0, 0, c.to, c.to, s, 0, 0, c.from, c.from, SRCCOPY));
    for (int y = 0; y < c.to; ++y)
      for (int x = 0; x < c.to; ++x)
        ASSERT_EQ(dst.at(x, y), std::uint32_t(c.rows[y] << 8 | c.columns[x]))
            << c.from << "->" << c.to << " at " << x << "," << y;
  }
}

TEST(GdiStretchBlt, OppositeSignsMirror) {
  struct Case {
    const char* name;
    int dx, dw, sx, sw;
    std::vector<int> shown;  // destination columns 0 to 3
  };
  const Case cases[] = {
      {"destination extent negative", 3, -4, 0, 4, {3, 2, 1, 0}},
      {"source extent negative", 0, 4, 3, -4, {3, 2, 1, 0}},
      {"both negative", 3, -4, 3, -4, {0, 1, 2, 3}},
      {"mirrored and doubled", 0, 4, 1, -2, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Dib src(4, 1), dst(4, 1);
    for (int x = 0; x < 4; ++x) src.at(x, 0) = std::uint32_t(x);
    MemoryDC s(src.handle()), d(dst.handle());
    SetStretchBltMode(d, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(d, c.dx, 0, c.dw, 1, s, c.sx, 0, c.sw, 1, SRCCOPY)) << c.name;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, 0), std::uint32_t(c.shown[x])) << c.name << x;
  }
}

TEST(GdiStretchBlt, AndAndOrModesKeepBlackOrWhiteWhenShrinking) {
  // Every third pixel black, the rest white: shrunk three to one, each run has one black.
  Dib src(15, 1), dst(5, 1);
  for (int x = 0; x < 15; ++x) src.at(x, 0) = x % 3 == 0 ? 0x000000 : 0xFFFFFF;
  MemoryDC s(src.handle()), d(dst.handle());
  struct Case {
    int mode;
    std::uint32_t all;
  };
  for (Case c : {Case{BLACKONWHITE, 0x000000}, Case{WHITEONBLACK, 0xFFFFFF}}) {
    dst.fill(0x777777);
    SetStretchBltMode(d, c.mode);
    ASSERT_TRUE(StretchBlt(d, 0, 0, 5, 1, s, 0, 0, 15, 1, SRCCOPY));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.at(x, 0), c.all) << "mode " << c.mode << " at " << x;
  }
}

TEST(GdiStretchBlt, MonochromeSourceStretchesWithTheDestinationColours) {
  MonoBitmap src(2, 1);
  src.set({"01"});
  Dib dst(4, 2);
  MemoryDC d(dst.handle());
  SetTextColor(d, RGB(0x11, 0, 0));
  SetBkColor(d, RGB(0, 0, 0x22));
  SetStretchBltMode(d, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(d, 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
  const std::uint32_t want[4] = {0x110000, 0x110000, 0x000022, 0x000022};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y) & 0xFFFFFF, want[x]) << x << "," << y;
}

}  // namespace
