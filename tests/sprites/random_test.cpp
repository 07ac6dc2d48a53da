// The run-time generator and the start point of a sprite.
#include "sprites/random.h"

#include <gtest/gtest.h>

#include "sprites/PShape.h"
#include "sprites/screen.h"

namespace {

TEST(RuntimeRandom, GivesTheClassicSequenceForASeed) {
  // The generator state * 214013 + 2531011, bits 16 to 30: seeded with 1 it gives the sequence
  // that programs built on the Windows C run-time have always seen.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  qvSrand(1);
  for (int value : expected) EXPECT_EQ(value, qvRand());
}

TEST(RuntimeRandom, StaysWithinRangeAndWrapsTheState) {
  qvSrand(0xFFFFFFFFu);
  int lowest = qvRandMax, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    int value = qvRand();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_EQ(0, lowest);
  EXPECT_EQ(qvRandMax, highest);
}

TEST(RandomScreenPoint, ScalesTwoDrawsToTheScreenPlusHalfAPixel) {
  screenWidth = 1920;
  screenHeight = 1080;
  qvSrand(1);
  float x = 0, y = 0;
  randomScreenPoint(x, y);
  EXPECT_EQ(static_cast<float>(41 / 32767.0 * 1920 + 0.5), x);
  EXPECT_EQ(static_cast<float>(18467 / 32767.0 * 1080 + 0.5), y);
}

}  // namespace
