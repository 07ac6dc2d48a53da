// Lines and shapes: exact pixels where the rules are simple enough for every GDI to agree
// (axis-aligned rectangles, horizontal, vertical and diagonal lines, polygons with integer
// vertices), coarse checks for curves.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Draws into small memory bitmaps and compares many of the results as text, so that a failing test
// shows both pictures row by row. Canvas joins a bitmap, a DC, a white pen and a red brush, and
// picture turns the bitmap into characters that a test compares whole or probes at single points.
// Tests that need other pens, raster modes or backgrounds select their own objects or read raw
// pixels from a Dib, and they put the old object back before deleting theirs.
constexpr std::uint32_t kPaper = 0x000000;
constexpr COLORREF kPen = RGB(255, 255, 255);
constexpr COLORREF kBrush = RGB(255, 0, 0);

// A picture as rows of characters: '.' paper, 'o' pen, '#' brush, '?' anything else.
std::vector<std::string> picture(Dib& dib) {
  std::vector<std::string> rows;
  for (int y = 0; y < dib.height(); ++y) {
    std::string row;
    for (int x = 0; x < dib.width(); ++x) {
      // The top byte is masked off since only the colour counts, and pixelOf brings the COLORREF
      // constants into the form of a pixel before they are compared.
      std::uint32_t p = dib.at(x, y) & 0xFFFFFF;
      row += p == kPaper ? '.' : p == pixelOf(kPen) ? 'o' : p == pixelOf(kBrush) ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// The order of the members matters: the bitmap must exist before the DC that is built from its
// handle. The pen and the brush are created even when a null stock object is selected instead, so
// the destructor can delete both without asking which were used.
struct Canvas {
  Dib dib;
  MemoryDC dc;
  HPEN pen;
  HBRUSH brush;
  HGDIOBJ oldPen, oldBrush;
  Canvas(int w, int h, bool withPen = true, bool withBrush = true) : dib(w, h), dc(dib.handle()) {
    dib.fill(kPaper);
    pen = CreatePen(PS_SOLID, 1, kPen);
    brush = CreateSolidBrush(kBrush);
    oldPen = SelectObject(dc, withPen ? HGDIOBJ(pen) : GetStockObject(NULL_PEN));
    oldBrush = SelectObject(dc, withBrush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
  }
  ~Canvas() {
    // The old objects go back first, because a pen or brush must not be deleted while a DC holds
    // it. The DC is still alive here, as members are destroyed after this body has run.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
};

TEST(GdiShapes, RectangleLeavesOutTheRightAndBottomEdges) {
  struct Case {
    const char* name;
    bool pen, brush;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"pen and brush", true, true, {"......", ".oooo.", ".o##o.", ".oooo.", "......"}},
      {"null pen: one pixel less", false, true, {"......", ".###..", ".###..", "......", "......"}},
      {"null brush", true, false, {"......", ".oooo.", ".o..o.", ".oooo.", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5, c.pen, c.brush);
    // The corners 1,1 and 5,4 give columns 1 to 4 and rows 1 to 3. Without a pen the fill ends one
    // pixel sooner still, at column 3 and row 2.
    ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 5, 4)) << c.name;
    EXPECT_EQ(picture(canvas.dib), c.want) << c.name;
  }
}

TEST(GdiShapes, RectangleTakesItsCornersInEitherOrder) {
  Canvas a(6, 5), b(6, 5);
  Rectangle(a.dc, 1, 1, 5, 4);
  Rectangle(b.dc, 5, 4, 1, 1);
  EXPECT_EQ(picture(a.dib), picture(b.dib));
}

TEST(GdiShapes, PolygonFillsPixelCentresAndOutlinesItsVertices) {
  struct Case {
    const char* name;
    bool pen;
    std::vector<POINT> points;
    std::vector<std::string> want;
  };
  // The fill takes the pixels whose centres lie inside, so a square from 1 to 5 fills columns 1 to
  // 4 in either direction of turning. The pen runs through the vertices themselves and therefore
  // also reaches column 5 and row 4.
  const Case cases[] = {
      {"square, null pen",
       false,
       {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
       {"......", ".####.", ".####.", ".####.", "......"}},
      {"square with pen",
       true,
       {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
       {"......", ".ooooo", ".o###o", ".o###o", ".ooooo"}},
      {"square given the other way round",
       false,
       {{1, 4}, {5, 4}, {5, 1}, {1, 1}},
       {"......", ".####.", ".####.", ".####.", "......"}},
      {"an L of two rectangles",
       false,
       {{0, 0}, {2, 0}, {2, 3}, {5, 3}, {5, 5}, {0, 5}},
       {"##....", "##....", "##....", "#####.", "#####."}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5, c.pen, true);
    ASSERT_TRUE(Polygon(canvas.dc, c.points.data(), int(c.points.size()))) << c.name;
    EXPECT_EQ(picture(canvas.dib), c.want) << c.name;
  }
}

TEST(GdiShapes, FillModeDecidesAboutOverlaps) {
  // Two nested squares turning the same way: ALTERNATE leaves the inner one empty.
  const POINT points[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {4, 2}, {4, 4}, {2, 4}};
  // A ray from the middle crosses one edge of each square. Two crossings are even, so ALTERNATE
  // leaves it empty, while the winding count is 2 and not zero, so WINDING fills it. The pixel at
  // column 1, row 2 lies between the squares, has one crossing and is filled in both modes.
  const INT counts[] = {4, 4};
  struct Case {
    int mode;
    char centre;
  };
  for (Case c : {Case{ALTERNATE, '.'}, Case{WINDING, '#'}}) {
    Canvas canvas(6, 6, false, true);
    EXPECT_NE(SetPolyFillMode(canvas.dc, c.mode), 0);
    ASSERT_TRUE(PolyPolygon(canvas.dc, points, counts, 2));
    auto rows = picture(canvas.dib);
    EXPECT_EQ(rows[0], "######") << c.mode;
    EXPECT_EQ(rows[2][2], c.centre) << c.mode;
    EXPECT_EQ(rows[3][3], c.centre) << c.mode;
    EXPECT_EQ(rows[2][1], '#') << c.mode;
  }
}

TEST(GdiShapes, LinesLeaveOutTheirLastPoint) {
  Canvas canvas(7, 7);
  POINT old{};
  MoveToEx(canvas.dc, 1, 1, &old);
  EXPECT_EQ(old.x, 0);
  LineTo(canvas.dc, 5, 1);  // right
  LineTo(canvas.dc, 5, 5);  // down
  // The diagonal begins by drawing 5,5, the point that the line down left out, and ends at 3,3, so
  // 2,2 stays empty.
  LineTo(canvas.dc, 2, 2);  // diagonally back up
  MoveToEx(canvas.dc, 6, 6, nullptr);
  LineTo(canvas.dc, 6, 6);  // nothing: a line of no length
  POINT at{};
  GetCurrentPositionEx(canvas.dc, &at);
  EXPECT_EQ(at.x, 6);
  EXPECT_EQ(picture(canvas.dib),
            (std::vector<std::string>{".......", ".ooooo.", ".....o.", "...o.o.", "....oo.",
                                      ".....o.", "......."}));
}

TEST(GdiShapes, PolylineDrawsEverySegmentButTheLastPoint) {
  Canvas canvas(5, 4);
  const POINT points[] = {{0, 3}, {0, 0}, {4, 0}, {4, 3}};
  // Inner vertices are drawn as the start of the next segment, so only 4,3 is missing, at the
  // right end of the bottom row.
  ASSERT_TRUE(Polyline(canvas.dc, points, 4));
  EXPECT_EQ(picture(canvas.dib), (std::vector<std::string>{"ooooo", "o...o", "o...o", "o...."}));
}

TEST(GdiShapes, LinesClipAtEveryEdge) {
  Canvas canvas(5, 5);
  MoveToEx(canvas.dc, -100, 2, nullptr);
  LineTo(canvas.dc, 1000000, 2);
  MoveToEx(canvas.dc, 2, -1000000, nullptr);
  LineTo(canvas.dc, 2, 100);
  // Both ends have equal x and y, so the clipped line must enter exactly at 0,0 and stay on the
  // main diagonal.
  MoveToEx(canvas.dc, -10, -10, nullptr);
  LineTo(canvas.dc, 20, 20);
  EXPECT_EQ(picture(canvas.dib),
            (std::vector<std::string>{"o.o..", ".oo..", "ooooo", "..oo.", "..o.o"}));
}

TEST(GdiShapes, StyledPensShowTheirGapsInTheBackgroundColourWhenOpaque) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Dib dib(60, 1);
    dib.fill(0x000000);
    MemoryDC dc(dib.handle());
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, dashed);
    SetBkMode(dc, mode);
    SetBkColor(dc, RGB(0, 0, 255));
    MoveToEx(dc, 0, 0, nullptr);
    // The end point 60 is left out, so the line spans columns 0 to 59, the whole bitmap. A pixel
    // that is still black can only be a gap that was not painted.
    LineTo(dc, 60, 0);
    int pen = 0, gap = 0, untouched = 0;
    for (int x = 0; x < 60; ++x) {
      std::uint32_t p = dib.at(x, 0) & 0xFFFFFF;
      pen += p == 0xFFFFFF;
      gap += p == 0x0000FF;
      untouched += p == 0;
    }
    EXPECT_GT(pen, 20) << mode;
    if (mode == OPAQUE) {
      EXPECT_GT(gap, 5);
      EXPECT_EQ(untouched, 0);
    } else {
      EXPECT_EQ(gap, 0);
      EXPECT_GT(untouched, 5);
    }
    SelectObject(dc, old);
    DeleteObject(dashed);
  }
}

TEST(GdiShapes, XorPenUndoesItself) {
  Dib dib(8, 8);
  dib.fill(0x00123456);
  MemoryDC dc(dib.handle());
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, pen);
  // SetROP2 returns the mode it replaces, which for a new DC is R2_COPYPEN.
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 8, 3);
  // A white pen flips every colour bit, so 123456 becomes EDCBA9, and the second pass flips them
  // all back.
  EXPECT_EQ(dib.at(4, 3) & 0xFFFFFF, 0x00123456u ^ 0xFFFFFFu);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 8, 3);
  EXPECT_EQ(dib.at(4, 3) & 0xFFFFFF, 0x00123456u);
  SelectObject(dc, old);
  DeleteObject(pen);
}

TEST(GdiShapes, WidePensCoverTheirWidth) {
  Canvas canvas(20, 20);
  HPEN wide = CreatePen(PS_SOLID, 5, kPen);
  HGDIOBJ old = SelectObject(canvas.dc, wide);
  MoveToEx(canvas.dc, 5, 10, nullptr);
  LineTo(canvas.dc, 15, 10);
  auto rows = picture(canvas.dib);
  // Five pixels centred on row 10 are rows 8 to 12. Rows 7 and 13 are not checked, so rounding may
  // go either way there, and column 10 is midway along the line, where the shape of its ends plays
  // no part.
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(rows[y][10], 'o') << y;
  EXPECT_EQ(rows[6][10], '.');
  EXPECT_EQ(rows[14][10], '.');
  SelectObject(canvas.dc, old);
  DeleteObject(wide);
}

// Coarse checks: the shape stays inside its box, fills its middle and leaves its corners.
void expectInsideBox(const std::vector<std::string>& rows, int l, int t, int r, int b,
                     const char* name) {
  // The right and bottom bounds are exclusive, as in the drawing calls: the box 2,2,22,14 allows
  // columns 2 to 21 and rows 2 to 13.
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      if (x < l || x >= r || y < t || y >= b) {
        EXPECT_EQ(rows[y][x], '.') << name << x << "," << y;
      }
}

TEST(GdiShapes, EllipseFillsItsMiddleAndLeavesItsCorners) {
  Canvas canvas(24, 16);
  ASSERT_TRUE(Ellipse(canvas.dc, 2, 2, 22, 14));
  auto rows = picture(canvas.dib);
  expectInsideBox(rows, 2, 2, 22, 14, "ellipse");
  EXPECT_EQ(rows[8][12], '#');
  EXPECT_EQ(rows[2][2], '.');
  EXPECT_EQ(rows[13][21], '.');
  EXPECT_EQ(rows[8][2], 'o') << "the outline touches the box at the middle of each side";
  EXPECT_EQ(rows[8][21], 'o');
  EXPECT_EQ(rows[2][12], 'o');
  EXPECT_EQ(rows[13][12], 'o');
}

TEST(GdiShapes, RoundRectRoundsOnlyItsCorners) {
  Canvas canvas(24, 16);
  ASSERT_TRUE(RoundRect(canvas.dc, 2, 2, 22, 14, 8, 8));
  auto rows = picture(canvas.dib);
  expectInsideBox(rows, 2, 2, 22, 14, "round rect");
  // Corner ellipses of 8 by 8 have a radius of 4, so the corner pixel of the box lies outside the
  // curve, while column 12 and row 8 meet the straight sides.
  EXPECT_EQ(rows[2][2], '.');
  EXPECT_EQ(rows[2][12], 'o');
  EXPECT_EQ(rows[8][2], 'o');
  EXPECT_EQ(rows[8][12], '#');
}

TEST(GdiShapes, PieAndChordFillTheirPartOnly) {
  // From the radial to the right round to the radial upwards: the upper right quarter.
  struct Case {
    const char* name;
    BOOL (*draw)(HDC, int, int, int, int, int, int, int, int);
    POINT inside;  // well inside the part: a chord keeps only the sliver beyond its line
  };
  // The chord runs from 22,12 to 12,2, along y = x - 10. At column 17 that is row 7, so 17,5 lies
  // beyond it and is filled. The pie's probe 16,8 lies on the centre's side of the line, which is
  // at row 6 there, and would be empty in a chord.
  for (Case c : {Case{"pie", Pie, {16, 8}}, Case{"chord", Chord, {17, 5}}}) {
    Canvas canvas(24, 24, false, true);
    // The last four numbers are the ends of the two radials as seen from the centre 12,12, and the
    // part runs counterclockwise from the first to the second. Swapping them would select the
    // other three quarters.
    ASSERT_TRUE(c.draw(canvas.dc, 2, 2, 22, 22, 22, 12, 12, 2)) << c.name;
    auto rows = picture(canvas.dib);
    expectInsideBox(rows, 2, 2, 22, 22, c.name);
    EXPECT_EQ(rows[c.inside.y][c.inside.x], '#') << c.name;
    EXPECT_EQ(rows[16][7], '.') << c.name << ": the lower left quarter stays empty";
    EXPECT_EQ(rows[8][7], '.') << c.name;
    EXPECT_EQ(rows[16][17], '.') << c.name;
  }
}

TEST(GdiShapes, ArcDrawsOnlyItsPartOfTheOutline) {
  Canvas canvas(24, 24);
  ASSERT_TRUE(Arc(canvas.dc, 2, 2, 22, 22, 22, 12, 12, 2));
  auto rows = picture(canvas.dib);
  expectInsideBox(rows, 2, 2, 22, 22, "arc");
  // Column 12 and row 12 count as part of the quarter, because the arc ends on them.
  int upperRight = 0, elsewhere = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (rows[y][x] == 'o') (x >= 12 && y <= 12 ? upperRight : elsewhere)++;
  EXPECT_GT(upperRight, 10);
  EXPECT_LE(elsewhere, 2) << "at most the pixels where the arc meets its radials";
  EXPECT_EQ(rows[12][12], '.') << "an arc is not filled";
}

TEST(GdiShapes, FollowTheMappingMode) {
  Canvas scaled(12, 10, false, true), plain(12, 10, false, true);
  SetMapMode(scaled.dc, MM_ANISOTROPIC);
  // The extents can be changed only in a mapping mode that allows it, hence after SetMapMode. One
  // logical unit becomes two pixels, so 1,1,5,4 lands on 2,2,10,8.
  SetWindowExtEx(scaled.dc, 1, 1, nullptr);
  SetViewportExtEx(scaled.dc, 2, 2, nullptr);
  Rectangle(scaled.dc, 1, 1, 5, 4);
  Rectangle(plain.dc, 2, 2, 10, 8);
  EXPECT_EQ(picture(scaled.dib), picture(plain.dib));
}

TEST(GdiShapes, SurviveExtremeCoordinates) {
  if (runningUnderWine()) GTEST_SKIP() << "Wine's own GDI corrupts its heap on some of these";
  // Some pairs span more than an int can hold, as INT_MAX - INT_MIN does. Seven values give 49
  // pairs, each drawn with both pens. The results of the calls are not checked, so a call may
  // refuse such numbers; what counts is that the loop runs to its end.
  const int values[] = {INT_MIN, -1000000000, -1, 0, 3, 1000000000, INT_MAX};
  Canvas canvas(8, 8);
  HPEN wide = CreatePen(PS_SOLID, 3, kPen);
  for (int a : values) {
    for (int b : values) {
      for (HGDIOBJ pen : {HGDIOBJ(canvas.pen), HGDIOBJ(wide)}) {
        SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, a, b, nullptr);
        LineTo(canvas.dc, b, a);
        Rectangle(canvas.dc, a, b, b, a);
        Ellipse(canvas.dc, a, a, b, b);
        RoundRect(canvas.dc, a, b, b, a, a, b);
        Arc(canvas.dc, a, a, b, b, a, b, b, a);
        Pie(canvas.dc, a, b, b, a, 0, 0, a, b);
        Chord(canvas.dc, a, a, b, b, b, a, a, b);
        const POINT points[] = {{a, b}, {b, a}, {a, a}};
        Polygon(canvas.dc, points, 3);
        Polyline(canvas.dc, points, 3);
        TextOutW(canvas.dc, a, b, TEXT("x"), 1);
      }
    }
  }
  // The last round left the wide pen selected, so it has to leave the DC before it is deleted.
  SelectObject(canvas.dc, canvas.pen);
  DeleteObject(wide);
  // Column and row 8 are just past the 8 by 8 bitmap, so the DC must still answer and still know
  // its bounds.
  EXPECT_EQ(GetPixel(canvas.dc, 8, 8), CLR_INVALID);
}

}  // namespace
