// The scale step and the three motion laws, on the numeric cases that define them.
#include "sprites/motionLaws.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sprites/random.h"
#include "sprites/screen.h"

namespace {

// Smallest shape that can be built here: it draws nothing, and its constructor runs prepare, so a
// test can call move straight away with the position and scale it was given.
class TestShape : public PShape {
 public:
  TestShape(int w, int h, float x_, float y_, float vx_, float vy_, float scale_ = 1.0f, float vscale_ = 0.0f)
      : PShape(w, h, vx_, vy_, vscale_, 0) {
    prepare(x_, y_, scale_);
  }
  void draw(HDC) override {}
};

// The laws read the screen size from these globals, so a test of a law sets them first and does
// not depend on what an earlier test left behind.
void setScreen(std::uint32_t w, std::uint32_t h) {
  screenWidth = w;
  screenHeight = h;
}

// A sum past a limit is cut to the limit and turns the step round: 1.797 + 0.005 = 1.802 becomes
// 1.8 with step -0.005. A sum that lands on the limit keeps its step, so the turn comes one move
// later.
TEST(StepScale, ClampsAtTheLimitsAndReversesOnlyPastThem) {
  struct Case {
    float scale, vscale, expectedScale, expectedVscale;
  };
  const Case cases[] = {
      {1.797f, 0.005f, 1.8f, -0.005f},
      {0.203f, -0.005f, 0.2f, 0.005f},
      // Sums exactly equal to a limit (both differences are exact in float) are stored as they are.
      {0.25f, -(0.25f - 0.2f), 0.2f, -(0.25f - 0.2f)},
      {1.5f, 1.8f - 1.5f, 1.8f, 1.8f - 1.5f},
      {1.0f, 0.003f, static_cast<float>(1.0 + static_cast<double>(0.003f)), 0.003f},
  };
  for (const Case& c : cases) {
    TestShape shape(10, 10, 0, 0, 0, 0, c.scale, c.vscale);
    // The base law changes the scale and leaves the position alone, so no screen size is needed
    // here.
    PShapeMov scaleOnly;
    shape.move(scaleOnly);
    EXPECT_EQ(c.expectedScale, shape.scale) << c.scale << " + " << c.vscale;
    EXPECT_EQ(c.expectedVscale, shape.vscale) << c.scale << " + " << c.vscale;
  }
}

TEST(LinearLaw, BouncesOffEachEdgeButNotOnReachingIt) {
  setScreen(800, 600);
  qvShapeMovLinear law;
  // The first move gives 699.5, whose right edge 799.5 still fits. The second would give 701, so x
  // is set back to 800 - 100 = 700 and vx changes sign.
  TestShape right(100, 50, 698, 10, 1.5f, 0);
  right.move(law);
  EXPECT_EQ(699.5f, right.x);
  right.move(law);
  EXPECT_EQ(700.0f, right.x);
  EXPECT_EQ(-1.5f, right.vx);

  TestShape left(100, 50, 0.4f, 10, -0.6f, 0);
  left.move(law);
  EXPECT_EQ(0.0f, left.x);
  EXPECT_EQ(0.6f, left.vx);

  // 0.6 - 0.6 is exactly 0, which is on the edge and not past it, so vx keeps its sign.
  TestShape touching(100, 50, 0.6f, 10, -0.6f, 0);
  touching.move(law);
  EXPECT_EQ(0.0f, touching.x);
  EXPECT_EQ(-0.6f, touching.vx);

  TestShape bottom(100, 50, 10, 549, 0, 2);  // 549 + 2 + 50 > 600
  bottom.move(law);
  EXPECT_EQ(550.0f, bottom.y);
  EXPECT_EQ(-2.0f, bottom.vy);
}

// The room left is 800 - 900 = -100. At x = 1 the right edge is too far out, which gives -100; the
// next step reaches -101, which is below 0 and gives 0.
TEST(LinearLaw, ASpriteWiderThanTheScreenJumpsBetweenItsTwoEdges) {
  setScreen(800, 600);
  qvShapeMovLinear law;
  TestShape wide(900, 50, 0, 10, 1, 0);
  wide.move(law);
  EXPECT_EQ(-100.0f, wide.x);
  EXPECT_EQ(-1.0f, wide.vx);
  wide.move(law);
  EXPECT_EQ(0.0f, wide.x);
  EXPECT_EQ(1.0f, wide.vx);
}

// Under this law vx holds the angle in degrees and vy the amplitude. The position comes from the
// angle before the 0.13 degree advance, so angle 0 gives sin 0 = 0 and the middle of the 700
// pixels of room.
TEST(VariousLaw, ComputesThePositionFromTheAngleAndFoldsAtTheBottom) {
  setScreen(800, 600);
  qvShapeMovVarious law;
  TestShape shape(100, 100, 0, 0, 0, 400);  // a = 0, R = 400
  shape.move(law);
  EXPECT_EQ(350.0f, shape.x);  // 0.5 * (W - w)
  EXPECT_EQ(300.0f, shape.y);  // g = 2 * (250 + 400) = 1300, folded to |1000 - 1300|
  EXPECT_EQ(0.13f, shape.vx);
  EXPECT_EQ(400.0f, shape.vy);
}

TEST(VariousLaw, AnAmplitudeBelowOneIsDrawnAgainBeforeTheStep) {
  setScreen(800, 600);
  qvShapeMovVarious law;
  qvSrand(1);
  int amplitude = qvRand() % 600;
  int angle = qvRand() % 360;
  // Seeding again lets the law draw the same two numbers as the test did. The amplitude must come
  // first: 41 % 600 = 41, then 18467 % 360 = 107.
  qvSrand(1);
  TestShape shape(100, 100, 0, 0, 12, 0.7f);
  shape.move(law);
  EXPECT_EQ(static_cast<float>(amplitude), shape.vy);
  EXPECT_EQ(static_cast<float>(angle + static_cast<double>(0.13f)), shape.vx);
  double a = angle * degreesToRadians;
  EXPECT_EQ(static_cast<float>((std::sin(a) * std::cos(3 * a) * std::cos(a) + 0.5) * 700), shape.x);
}

TEST(VariousLaw, TheAngleWrapsAfterPassing360) {
  setScreen(800, 600);
  qvShapeMovVarious law;
  TestShape shape(100, 100, 0, 0, 359.95f, 200);
  shape.move(law);
  // The sum is made in double and then narrowed to float, as the law does it; adding in float
  // could differ in the last bit and break the exact comparison.
  float passed = static_cast<float>(static_cast<double>(359.95f) + static_cast<double>(0.13f));
  EXPECT_EQ(passed, shape.vx);
  double a = static_cast<double>(passed) * degreesToRadians;
  float expectedX = static_cast<float>((std::sin(a) * std::cos(3 * a) * std::cos(a) + 0.5) * 700);
  shape.move(law);
  EXPECT_EQ(expectedX, shape.x);  // the position used 360.08 ...
  EXPECT_EQ(0.0f, shape.vx);      // ... and then the angle went back to 0
}

TEST(VariousLaw, ASpriteAsTallAsTheScreenStaysAtTheTopAndTheTickEnds) {
  setScreen(800, 600);
  qvShapeMovVarious law;
  // These heights leave 0, -1 and -4400 pixels of room, where folding y until it fits could go on
  // without end.
  for (int height : {600, 601, 5000}) {
    TestShape tall(100, height, 0, 0, 30, 300);
    tall.move(law);
    EXPECT_EQ(0.0f, tall.y) << height;
  }
}

// This law keeps its phase in vy, in degrees: 90 and 270 put the sprite at the top, 0 and 180 at
// the bottom, 600 - 100 = 500. The phase then advances by 0.13, except that 360 goes back to 0.
TEST(GravityLaw, TheHeightFollowsThePhase) {
  setScreen(800, 600);
  qvShapeMovGravity law;
  struct Case {
    float phase;
    float expectedY;
    double tolerance;
    float expectedPhase;
  };
  const Case cases[] = {
      {90, 0, 1e-13, static_cast<float>(90 + static_cast<double>(0.13f))},
      {270, 0, 1e-13, static_cast<float>(270 + static_cast<double>(0.13f))},
      {0, 500, 0, 0.13f},
      {180, 500, 0, static_cast<float>(180 + static_cast<double>(0.13f))},  // 499.99998... rounds to 500.0f
      {-1.5f, 500, 0, static_cast<float>(-1.5 + static_cast<double>(0.13f))},
      {360, 500, 1e-3, 0},
  };
  for (const Case& c : cases) {
    TestShape shape(100, 100, 10, 0, 0, c.phase);
    shape.move(law);
    EXPECT_NEAR(c.expectedY, shape.y, c.tolerance) << c.phase;
    EXPECT_EQ(c.expectedPhase, shape.vy) << c.phase;
  }
}

TEST(GravityLaw, ASpriteTallerThanTheScreenIsPlacedAtAnEdge) {
  setScreen(800, 600);
  qvShapeMovGravity law;
  // Here yc = -100 + 100 * sin 45, about -29.3, so y is raised to 0.
  TestShape tall(100, 700, 10, 0, 0, 45);  // L = -100: yc is negative
  tall.move(law);
  EXPECT_EQ(0.0f, tall.y);
  TestShape tallRising(100, 700, 10, 0, 0, -30);  // yc = -100 - (-100)(-0.5) = -150 < 0
  tallRising.move(law);
  EXPECT_EQ(0.0f, tallRising.y);
}

}  // namespace
