// Checks of our layer's records of frame memory (posix/damage.h): whether a block of pixels is
// what its record claims, after every step of scripted and random sequences, and tracking
// switched for a test's scope. Nothing on Windows.
#pragma once

#ifndef _WIN32
#include "posix/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

// Every pixel outside the record's drawn rectangles is its solid colour; a record that knows
// nothing claims nothing.
inline testing::AssertionResult recordHolds(const qvtest::FrameRecord& f) {
  if (!f.record || !f.pixels) return testing::AssertionFailure() << "no record";
  if (!f.record->known()) return testing::AssertionSuccess();
  const std::uint32_t colour = f.record->colour();
  std::vector<char> covered(std::size_t(f.width));
  for (int y = 0; y < f.height; ++y) {
    std::fill(covered.begin(), covered.end(), 0);
    for (const RECT& r : f.record->drawn()) {
      if (y < r.top || y >= r.bottom) continue;
      for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, f.width); ++x)
        covered[std::size_t(x)] = 1;
    }
    const std::uint32_t* row = f.pixels + std::ptrdiff_t(y) * f.stride;
    for (int x = 0; x < f.width; ++x) {
      if (covered[std::size_t(x)] || (row[x] & 0xFFFFFF) == colour) continue;
      char text[160];
      std::snprintf(text, sizeof text,
                    "pixel %d,%d is 0x%06X outside the %d drawn rectangles; the record says 0x%06X",
                    x, y, unsigned(row[x] & 0xFFFFFF), f.record->drawn().size(), unsigned(colour));
      return testing::AssertionFailure() << text;
    }
  }
  return testing::AssertionSuccess();
}

// A named sequence of steps and what the record says after the last: whether it knows, and
// then its colour.
template <class Step>
struct RecordScript {
  const char* name;
  std::vector<Step> steps;
  bool knownAtEnd;
  std::uint32_t colourAtEnd;
};

// The scripts, then `seeds` random sequences of 30 steps made by test.randomStep(random, gdi),
// each step performed by test.apply(step, random) and followed by a check that test.record()
// holds. Steps have an `op` to name them in failures.
template <class Test, class Scripts>
void checkRecordSequences(Test& test, const Scripts& scripts, unsigned seeds, bool gdi) {
  auto apply = [&test](const auto& step, std::minstd_rand& r) { test.apply(step, r); };
  auto record = [&test] { return test.record(); };
  std::minstd_rand random(1);
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    for (const auto& step : script.steps) {
      apply(step, random);
      if (testing::Test::HasFatalFailure()) return;
      ASSERT_TRUE(recordHolds(record())) << "after step " << int(step.op);
    }
    EXPECT_EQ(script.knownAtEnd, record().record->known());
    if (script.knownAtEnd) {
      EXPECT_EQ(script.colourAtEnd, record().record->colour());
    }
  }
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::minstd_rand steps(seed);
    for (int i = 0; i < 30; ++i) {
      const auto step = test.randomStep(steps, gdi);
      apply(step, steps);
      if (testing::Test::HasFatalFailure()) return;
      ASSERT_TRUE(recordHolds(record())) << "seed " << seed << " step " << i << " op " << int(step.op);
    }
  }
}

// Whether GDI recorded a small fill it made through a DC into a block that was known to be
// solid before it.
inline bool gdiKeptTheRecord(const qvtest::FrameRecord& f) {
  return !f.record->known() || !f.record->drawn().empty();
}

// Tracking on or off while the object lives; on again afterwards.
class DamageTracking {
 public:
  explicit DamageTracking(bool on) { qvwin::Damage::setEnabled(on); }
  ~DamageTracking() { qvwin::Damage::setEnabled(true); }
  DamageTracking(const DamageTracking&) = delete;
  DamageTracking& operator=(const DamageTracking&) = delete;
};

// The share of a whole block that a fill with `colour` would write now, by the record's plan.
inline double fillShare(const qvtest::FrameRecord& f, std::uint32_t colour) {
  qvwin::RectList plan;
  const RECT whole{0, 0, f.width, f.height};
  f.record->fillPlan(colour, whole, plan);
  return double(plan.area()) / (double(f.width) * double(f.height));
}
#endif
