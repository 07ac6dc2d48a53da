// The rectangle helpers: empty rectangles, the excluded right and bottom edges, no overlap.
#include "winapi.h"

#include <gtest/gtest.h>

namespace {

// Checks the rectangle functions against results worked out by hand. Each row of the table holds
// two rectangles and, for IntersectRect and UnionRect, the expected return value and output, and
// the table test runs both functions on it. The other tests cover points, emptiness, moving and
// resizing on single rectangles.
struct Pair {
  const char* what;
  RECT a, b;
  BOOL intersects;
  RECT intersection;
  BOOL unites;
  RECT unionRect;
};

// An intersection takes the larger left and top and the smaller right and bottom. For the touching
// edges that gives left 10 and right 10, which is empty and reported as all zeros. A union ignores
// an empty rectangle, so the row with one gives {5, 5, 6, 6} and not {0, 0, 6, 6}.
const Pair pairs[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
    {"touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},
    {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
    {"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 6, 6}},
    {"one empty", {0, 0, 0, 0}, {5, 5, 6, 6}, FALSE, {0, 0, 0, 0}, TRUE, {5, 5, 6, 6}},
    {"both empty", {3, 3, 3, 9}, {1, 1, 1, 1}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
    {"negative", {-10, -10, -2, -2}, {-5, -20, 0, -4}, TRUE, {-5, -10, -2, -4}, TRUE,
     {-10, -20, 0, -2}},
};

TEST(UserRects, IntersectAndUnionTable) {
  for (const Pair& p : pairs) {
    // No row expects 99, so an output left unwritten fails.
    RECT r{99, 99, 99, 99};
    EXPECT_EQ(IntersectRect(&r, &p.a, &p.b) != 0, p.intersects != 0) << p.what;
    EXPECT_TRUE(EqualRect(&r, &p.intersection)) << p.what;
    RECT u{99, 99, 99, 99};
    EXPECT_EQ(UnionRect(&u, &p.a, &p.b) != 0, p.unites != 0) << p.what;
    EXPECT_TRUE(EqualRect(&u, &p.unionRect)) << p.what;
  }
}

TEST(UserRects, EmptinessAndPointsExcludeTheFarEdges) {
  RECT r;
  SetRect(&r, 1, 2, 4, 6);
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_TRUE(PtInRect(&r, POINT{1, 2}));
  EXPECT_TRUE(PtInRect(&r, POINT{3, 5}));
  EXPECT_FALSE(PtInRect(&r, POINT{4, 5}));
  EXPECT_FALSE(PtInRect(&r, POINT{3, 6}));
  RECT inverted{5, 5, 1, 1};
  EXPECT_TRUE(IsRectEmpty(&inverted));
  SetRectEmpty(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
}

TEST(UserRects, OffsetAndInflate) {
  RECT r{0, 0, 10, 10};
  OffsetRect(&r, 3, -2);
  RECT moved{3, -2, 13, 8};
  EXPECT_TRUE(EqualRect(&r, &moved));
  // Both opposite sides move, so the width grows by 2, from 10 to 12, and the height by 4, from 10
  // to 14.
  InflateRect(&r, 1, 2);
  RECT grown{2, -4, 14, 10};
  EXPECT_TRUE(EqualRect(&r, &grown));
  // Left goes from 2 to 9 and right from 14 to 7.
  InflateRect(&r, -7, 0);  // shrinking past itself gives an inverted, empty rectangle
  EXPECT_TRUE(IsRectEmpty(&r));
  RECT copy;
  CopyRect(&copy, &r);
  EXPECT_TRUE(EqualRect(&copy, &r));
}

}  // namespace
