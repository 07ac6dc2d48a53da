// The record of what a frame holds: the rectangles it keeps always cover what was added, merge
// what is better sent as one, stay within their capacity, and the fill and copy plans fall back
// to the whole frame whenever the colour or the contents are not known.
#include "posix/damage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using qvwin::Damage;
using qvwin::RectList;

// Right and bottom edges are exclusive, as in a RECT, and one rectangle holding the point is
// enough.
bool covers(const RectList& list, int x, int y) {
  for (const RECT& r : list)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

TEST(RectList, MergesOnlyWhatIsBetterSentAsOne) {
  struct Case {
    const char* name;
    std::vector<RECT> added;
    int expectedCount;
  };
  // The moved sprite's two places share a 131 x 130 bounding box, 17,030 pixels against 32,768
  // sent separately. The far pair's box would take 12,100 pixels for 200 changed. The bridge
  // arrives last and overlaps both earlier rectangles, so one add has to join all three.
  const Case cases[] = {
      {"empty rectangles are dropped", {{5, 5, 5, 9}, {3, 3, 2, 8}}, 0},
      {"far apart stay apart", {{0, 0, 10, 10}, {100, 100, 110, 110}}, 2},
      {"a sprite's old and new place merge", {{0, 0, 128, 128}, {3, 2, 131, 130}}, 1},
      {"side by side merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 1},
      {"a bridge merges three into one", {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}}, 1},
      {"inside another", {{0, 0, 50, 50}, {10, 10, 20, 20}}, 1},
  };
  for (const Case& c : cases) {
    RectList list;
    for (const RECT& r : c.added) list.add(r);
    EXPECT_EQ(list.size(), c.expectedCount) << c.name;
  }
}

TEST(RectList, AlwaysCoversWhatWasAddedWithinItsCapacity) {
  // A fixed seed gives the same rectangles on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    RectList list;
    std::vector<RECT> added;
    for (int i = 0; i < 100; ++i) {
      int x = int(random() % 1900), y = int(random() % 1060);
      // Sides run from 1 to 140, so no rectangle is empty and dropped.
      RECT r = {x, y, x + 1 + int(random() % 140), y + 1 + int(random() % 140)};
      list.add(r);
      added.push_back(r);
      ASSERT_LE(list.size(), RectList::kCapacity);
    }
    // Checked after all 100 adds, so a later merge that lost an earlier rectangle's area shows up.
    for (const RECT& r : added)
      for (int y = r.top; y < r.bottom; y += 7)
        for (int x = r.left; x < r.right; x += 7) ASSERT_TRUE(covers(list, x, y));
  }
}

TEST(RectList, ClipKeepsTheInsideOnly) {
  RectList list;
  list.add({-10, -10, 20, 20});
  list.add({100, 100, 200, 200});
  list.add({500, 500, 600, 600});
  // The first is cut to 20 x 20, the second to 50 x 50, and the third lies outside and goes.
  list.clip({0, 0, 150, 150});
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.area(), 20 * 20 + 50 * 50);
}

TEST(Damage, PlansTakeTheWholeFrameUnlessBothSidesAreKnownAndAlike) {
  const RECT frame = {0, 0, 1920, 1080};
  // Reused throughout: each plan must replace the last one's rectangles, not add to them.
  RectList plan;

  Damage unknown;
  unknown.fillPlan(0x102030, frame, plan);
  EXPECT_EQ(plan.area(), 1920 * 1080) << "nothing known: the whole frame";

  Damage back;
  back.filledSolid(0x102030);
  back.drew({10, 10, 138, 138});
  back.fillPlan(0x102030, frame, plan);
  EXPECT_EQ(plan.area(), 128 * 128) << "same colour: only the sprite";
  back.fillPlan(0x102031, frame, plan);
  EXPECT_EQ(plan.area(), 1920 * 1080) << "a new colour: the whole frame";

  Damage window;
  window.copyPlan(back, frame, plan);
  EXPECT_EQ(plan.area(), 1920 * 1080) << "the window's contents are not known yet";
  window.takeStateOf(back);
  Damage next;
  // Same background colour as the window's, so just the two sprites differ; they lie too far apart
  // to merge.
  next.filledSolid(0x102030);
  next.drew({500, 500, 628, 628});
  window.copyPlan(next, frame, plan);
  EXPECT_EQ(plan.area(), 2 * 128 * 128) << "the old sprite and the new one";

  window.forget();
  window.copyPlan(next, frame, plan);
  EXPECT_EQ(plan.area(), 1920 * 1080) << "forgotten";

  // The switch is static and affects every record, so it is turned on again for later tests.
  Damage::setEnabled(false);
  back.fillPlan(0x102030, frame, plan);
  EXPECT_EQ(plan.area(), 1920 * 1080) << "tracking off";
  Damage::setEnabled(true);
}

}  // namespace
