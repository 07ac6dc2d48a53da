// The drifting background colour.
#include "host/background.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sprites/random.h"

namespace {

// These tests drive nextBackgroundColor through one shared state object, which each test resets
// first so that its result does not depend on the test order. The colour starts from three random
// draws, holds for seven calls and moves by one on the eighth. Reseeding the generator lets a test
// predict the start, and writing the state directly puts the channels next to their turning
// points.
TEST(NextBackgroundColor, StartsFromRandomValuesAndStepsEveryEighthCall) {
  backgroundColorState() = BackgroundColorState();
  qvSrand(7);
  int red0 = qvRand() % 67, green0 = qvRand() % 59, blue0 = qvRand() % 73;
  qvSrand(7);
  int r, g, b;
  for (int call = 1; call <= 7; ++call) {
    nextBackgroundColor(r, g, b);
    EXPECT_EQ(red0, r);
    EXPECT_EQ(green0, g);
    EXPECT_EQ(blue0, b);
  }
  nextBackgroundColor(r, g, b);  // call 8
  EXPECT_EQ(red0 + 1, r);  // a value at its limit is not clamped
  EXPECT_EQ(green0 + 1, g);
  EXPECT_EQ(blue0 + 1, b);
}

TEST(NextBackgroundColor, BouncesWithinItsBoundsForHundredsOfFrames) {
  backgroundColorState() = BackgroundColorState();
  qvSrand(12345);
  int r, g, b, lastR = -1, lastG = -1, lastB = -1;
  int changes = 0;
  for (int call = 1; call <= 2000; ++call) {
    nextBackgroundColor(r, g, b);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 67);
    ASSERT_GE(g, 0);
    ASSERT_LE(g, 59);
    ASSERT_GE(b, 0);
    ASSERT_LE(b, 73);
    // A lastR of -1 marks the first call, which has nothing to compare with.
    if (lastR >= 0 && (r != lastR || g != lastG || b != lastB)) {
      ++changes;
      EXPECT_EQ(0, call % 8) << call;
      EXPECT_EQ(1, std::abs(r - lastR));
    }
    lastR = r, lastG = g, lastB = b;
  }
  EXPECT_EQ(2000 / 8, changes);
}

TEST(NextBackgroundColor, TurnsAtZeroAndAtTheLimit) {
  BackgroundColorState& state = backgroundColorState();
  state = BackgroundColorState();
  // Marked as drawn so that the next call keeps the values set below instead of drawing random
  // ones.
  state.drawn = true;
  state.red = {66, 67, 1};   // reaches 67 on the next update, then goes back
  state.green = {1, 59, -1};  // reaches 0, then goes back up
  state.blue = {72, 73, 1};
  int r, g, b;
  for (int i = 0; i < 8; ++i) nextBackgroundColor(r, g, b);
  EXPECT_EQ(67, r);
  EXPECT_EQ(0, g);
  EXPECT_EQ(73, b);
  for (int i = 0; i < 8; ++i) nextBackgroundColor(r, g, b);
  EXPECT_EQ(66, r);
  EXPECT_EQ(1, g);
  EXPECT_EQ(72, b);
}

}  // namespace
