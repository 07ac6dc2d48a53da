// The saver in the test's process on the headless display, 1,000 frames with the damage
// records on and then off: every presented frame (what the display received, and the window's
// frame memory after the present) is the same both ways, over frames where sprites overlap,
// reach past the screen's edges and the background changes. And what tracking saves: the
// pixels presented per frame of 20 sprites of 128 x 128 on 1920 x 1080.
#include "winapi.h"

#include <gtest/gtest.h>

#include "host/background.h"
#include "posix/damage.h"
#include "posix/testing.h"
#include "saver_rig.h"
#include "sprites/PShape.h"
#include "sprites/qvShapeD3D.h"
#include "sprites/random.h"
#include "sprites/screen.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 20;
constexpr int kSpriteSize = 128;

using saver_rig::running;

std::uint64_t checksum(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t sum = 1469598103934665603ull;
  for (std::uint32_t p : pixels) sum = (sum ^ p) * 1099511628211ull;
  return sum;
}

struct Frames {
  std::vector<std::uint64_t> frames;  // the presented pixels after each frame
  int framesShowingOther = 0;         // frames whose presented pixels differ from the frame memory
  int overlapping = 0, pastTheEdge = 0, backgrounds = 0;
  std::uint64_t presentedPixels = 0;
};

// The saver full-screen in the graphic mode, its sprites placed and moved the same way on every
// run (the generator seeded after start-up, which seeds it with the time).
class Saver {
 public:
  Saver(DWORD mode, int width, int height) {
    qvtest::setScreenSize(width, height);
    screenWidth = std::uint32_t(width);
    screenHeight = std::uint32_t(height);
    saver_rig::writeSettings(folder_, kSprites, kSpriteSize, mode, true);

    window = saver_rig::createSaverWindow(width, height);
    if (!window) return;
    running() = new qvScreenSaver(window, 1);
    if (!running()->start() || running()->shapes.count != std::uint32_t(kSprites)) return;
    qvSrand(12345);
    backgroundColorState() = BackgroundColorState{};
    spriteTint() = SpriteTint{};
    for (std::uint32_t i = 0; i < running()->shapes.count; ++i) {
      PShape* s = shape(i);
      s->x = float(qvRand() % width);
      s->y = float(qvRand() % height);
      s->scale = 0.5f + float(qvRand() % 100) / 100.0f;
      s->vx = float(qvRand() % 13) - 6.5f;
      s->vy = float(qvRand() % 13) - 6.5f;
      s->vscale = (qvRand() & 1) ? 0.004f : -0.004f;
    }
    started_ = true;
  }
  ~Saver() {
    delete running();
    running() = nullptr;
    if (window) DestroyWindow(window);
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    qvtest::setScreenSize(0, 0);
  }
  bool started() const { return started_; }
  PShape* shape(std::uint32_t i) const { return reinterpret_cast<PShape*>(running()->shapes.data[i]); }

  // One frame as the program draws it; in every few, two sprites are put partly past the edges
  // after they moved (the laws keep them inside), to be drawn there.
  void frame(int n) {
    running()->onTimer(PScreenSaver::timerIdentifier);
    if (n % 16 < 6) {
      shape(0)->x = -float(8 + 9 * (n % 16));
      shape(1)->y = float(int(screenHeight) - 40 + 3 * (n % 16));
      shape(2)->x = float(int(screenWidth) - 30 - n % 16);
    }
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // Where the sprites lie now, for the tally of what the frames showed.
  void tally(Frames& run) const {
    bool overlap = false, past = false;
    const std::uint32_t n = running()->shapes.count;
    for (std::uint32_t i = 0; i < n; ++i) {
      const PShape* a = shape(i);
      past = past || a->x < 0 || a->y < 0 || a->x + float(a->width) > float(screenWidth) ||
             a->y + float(a->height) > float(screenHeight);
      for (std::uint32_t j = i + 1; j < n; ++j) {
        const PShape* b = shape(j);
        overlap = overlap || (a->x < b->x + float(b->width) && b->x < a->x + float(a->width) &&
                              a->y < b->y + float(b->height) && b->y < a->y + float(a->height));
      }
    }
    run.overlapping += overlap;
    run.pastTheEdge += past;
  }

  HWND window = nullptr;

 private:
  TempFolder folder_;
  bool started_ = false;
};

Frames runSaver(DWORD mode, bool tracking, int frames, int width, int height, bool checkEvery) {
  qvwin::Damage::setEnabled(tracking);
  Frames run;
  Saver saver(mode, width, height);
  EXPECT_TRUE(saver.started());
  if (!saver.started()) return run;
  qvtest::WindowPixels presented;
  std::uint32_t lastBackground = 0xFFFFFFFF;
  const std::uint64_t before = qvtest::presentedPixelCount();
  for (int n = 0; n < frames; ++n) {
    saver.frame(n);
    if (!checkEvery) continue;
    saver.tally(run);
    EXPECT_TRUE(qvtest::readPresentedPixels(saver.window, presented));
    const std::uint64_t shown = checksum(presented.pixels);
    run.frames.push_back(shown);
    const qvtest::WindowPixels memory = qvtest::readWindowPixels(saver.window);
    run.framesShowingOther += checksum(memory.pixels) != shown;
    // The top-left pixel shows the background often enough to count some of its changes.
    if (!memory.pixels.empty() && memory.pixels[0] != lastBackground) {
      lastBackground = memory.pixels[0];
      ++run.backgrounds;
    }
  }
  run.presentedPixels = qvtest::presentedPixelCount() - before;
  qvwin::Damage::setEnabled(true);
  return run;
}

struct Mode {
  const char* name;
  DWORD mode;
};

void PrintTo(const Mode& m, std::ostream* out) { *out << m.name; }

// Modes 0 and 1 present through a window DC too, from surfaces that keep their own records.
const Mode modes[] = {{"Direct3D", 0}, {"DirectDraw", 1}, {"Gdi", 2}};

class TrackedFrames : public testing::TestWithParam<Mode> {};

TEST_P(TrackedFrames, PresentTheSameFramesAsWholeCopies) {
  ASSERT_STREQ("headless", qvtest::displayName());
  constexpr int kFrames = 1000;
  const Frames on = runSaver(GetParam().mode, true, kFrames, 640, 480, true);
  const Frames off = runSaver(GetParam().mode, false, kFrames, 640, 480, true);
  ASSERT_EQ(on.frames.size(), std::size_t(kFrames));
  ASSERT_EQ(off.frames.size(), std::size_t(kFrames));
  int differing = 0, first = -1;
  for (int i = 0; i < kFrames; ++i)
    if (on.frames[std::size_t(i)] != off.frames[std::size_t(i)]) {
      ++differing;
      if (first < 0) first = i;
    }
  EXPECT_EQ(0, differing) << "the first at frame " << first;
  EXPECT_EQ(0, on.framesShowingOther) << "frames whose changes were not all presented";
  EXPECT_EQ(0, off.framesShowingOther);
  // What the frames covered.
  EXPECT_GT(on.overlapping, kFrames / 2);
  EXPECT_GT(on.pastTheEdge, kFrames / 4);
  EXPECT_GT(on.backgrounds, 10);
  EXPECT_LE(on.presentedPixels, off.presentedPixels);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, TrackedFrames, testing::ValuesIn(modes),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

// A frame presents what its sprites covered, now and the frame before, except when the
// background changes (every eighth frame), in every mode.
class TrackedFramesRatio : public testing::TestWithParam<Mode> {};

TEST_P(TrackedFramesRatio, PresentWellUnderHalfOfWholeFrames) {
  ASSERT_STREQ("headless", qvtest::displayName());
  constexpr int kFrames = 240;
  const Frames on = runSaver(GetParam().mode, true, kFrames, 1920, 1080, false);
  const Frames off = runSaver(GetParam().mode, false, kFrames, 1920, 1080, false);
  ASSERT_GT(off.presentedPixels, 0u);
  const double ratio = double(on.presentedPixels) / double(off.presentedPixels);
  std::printf("mode %lu, 1920x1080, %d sprites of %dx%d: %.0f pixels presented per frame with "
              "tracking, %.0f without (ratio %.3f)\n",
              static_cast<unsigned long>(GetParam().mode), kSprites, kSpriteSize, kSpriteSize,
              double(on.presentedPixels) / kFrames, double(off.presentedPixels) / kFrames, ratio);
  EXPECT_LT(ratio, 0.5);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, TrackedFramesRatio, testing::ValuesIn(modes),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
