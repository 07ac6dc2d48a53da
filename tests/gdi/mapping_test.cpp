// Mapping modes: the metric modes at 96 dpi, window and viewport origins and extents in the
// scalable modes, and drawing calls that go through the transform.
#include "gdi_support.h"

#include <gtest/gtest.h>

namespace {

// Sends known points through the logical-to-device transform and compares the results with sums
// done by hand. Tests that scale set the mapping mode first and the extents after it, because the
// fixed modes ignore extents. The helper below converts its own copy of a point, so callers keep
// their logical values, and the last test checks that fills and pixel access follow the same
// transform.
POINT toDevice(HDC dc, int x, int y) {
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  return p;
}

TEST(GdiMapping, MetricAndEnglishModesAreNinetySixDotsPerInch) {
  struct Case {
    int mode;
    POINT logical;
  };
  // One inch in each mode, with y growing upwards.
  const Case cases[] = {
      {MM_TEXT, {96, 96}},         {MM_LOMETRIC, {254, -254}},    {MM_HIMETRIC, {2540, -2540}},
      {MM_LOENGLISH, {100, -100}}, {MM_HIENGLISH, {1000, -1000}}, {MM_TWIPS, {1440, -1440}},
  };
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    EXPECT_NE(SetMapMode(screen, c.mode), 0);
    POINT p = toDevice(screen, c.logical.x, c.logical.y);
    EXPECT_EQ(p.x, 96) << c.mode;
    EXPECT_EQ(p.y, 96) << c.mode;
  }
  // Put back before the release, since the next test expects MM_TEXT as the mode it replaces on
  // the screen DC.
  SetMapMode(screen, MM_TEXT);
  ReleaseDC(nullptr, screen);
}

TEST(GdiMapping, HimetricConvertsPictureSizesToPixels) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SetMapMode(screen, MM_HIMETRIC), MM_TEXT);
  POINT p = toDevice(screen, 1693, -1693);  // 64 pixels are 1693.3 hundredths of a millimetre
  // 1693 * 96 / 2540 is 63.99, so 64 needs rounding; truncation would give 63.
  EXPECT_EQ(p.x, 64);
  EXPECT_EQ(p.y, 64);
  EXPECT_EQ(SetMapMode(screen, MM_TEXT), MM_HIMETRIC);
  ReleaseDC(nullptr, screen);
}

TEST(GdiMapping, AnisotropicScalesEachAxisOnItsOwn) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 100, 200, nullptr);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportOrgEx(dc, 10, 20, nullptr);
  SetViewportExtEx(dc, 100, -50, nullptr);
  POINT p = toDevice(dc, 300, 400);
  EXPECT_EQ(p.x, 10 + 20);  // (300 - 100) * 100 / 1000
  EXPECT_EQ(p.y, 20 - 10);  // (400 - 200) * -50 / 1000
  POINT back = p;
  // The inverse gives (30 - 10) * 1000 / 100 + 100 = 300 and (10 - 20) * 1000 / -50 + 200 = 400,
  // with no rounding loss.
  DPtoLP(dc, &back, 1);
  EXPECT_EQ(back.x, 300);
  EXPECT_EQ(back.y, 400);
  SIZE ext{};
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 100);
  EXPECT_EQ(ext.cy, -50);
  DeleteDC(dc);
}

TEST(GdiMapping, IsotropicKeepsUnitsSquare) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // The requested scales are 400 / 100 = 4 and 200 / 100 = 2, so the x extent shrinks to 200 and
  // both axes scale by 2.
  SetViewportExtEx(dc, 400, 200, nullptr);
  SIZE ext{};
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 200) << "the larger scale gives way to the smaller";
  EXPECT_EQ(ext.cy, 200);
  POINT p = toDevice(dc, 50, 50);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  DeleteDC(dc);
}

TEST(GdiMapping, FixedModesIgnoreExtents) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE old{};
  EXPECT_TRUE(SetWindowExtEx(dc, 7, 7, &old));
  EXPECT_EQ(old.cx, 1);
  POINT p = toDevice(dc, 5, 6);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  DeleteDC(dc);
}

TEST(GdiMapping, DrawingGoesThroughTheWindowOrigin) {
  Dib dib(4, 4);
  dib.fill(0);
  MemoryDC dc(dib.handle());
  SetWindowOrgEx(dc, 10, 20, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  // Right and bottom are exclusive, so this covers one logical pixel, which lands on (11 - 10, 21
  // - 20) = (1, 1).
  RECT r{11, 21, 12, 22};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(dib.at(1, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 11, 21), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID) << "logical (1, 1) is outside the bitmap";
  SetPixel(dc, 13, 23, RGB(0, 255, 0));
  EXPECT_EQ(dib.at(3, 3) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
