// The saver's steady frames allocate nothing, in every graphic mode: the saver object started
// from its settings on the platform's own Direct3D, DirectDraw and GDI (headless display), each
// frame its tick, the paint it asks for and the messages that wait, as the message loop runs
// them. Every heap allocation of the process is counted (bench/alloc_counter.cpp replaces malloc
// and its relatives), so the platform layer under the saver is held to it too. Linux only, and
// not sanitized builds, whose runtime owns malloc; the Windows build has no replaceable malloc.
#include "host/qvScreenSaver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "alloc_counter.h"
#include "display/saver_rig.h"
#include "platform/posix/testing.h"
#include "sprites/screen.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;  // the gui test's Xvfb is 640x480 too
constexpr int kSprites = 20, kSpriteSize = 64;
constexpr int kWarmUpFrames = 20, kCountedFrames = 200;

using saver_rig::running;

struct ModeCase {
  DWORD mode;
  const char* name;
};
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class SteadyFrames : public testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override {
    qvtest::setScreenSize(kWidth, kHeight);
    screenWidth = kWidth;
    screenHeight = kHeight;
    window = saver_rig::createSaverWindow(kWidth, kHeight);
    ASSERT_NE(nullptr, window);
  }
  void TearDown() override {
    delete running();
    running() = nullptr;
    DestroyWindow(window);
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    qvtest::setScreenSize(0, 0);
  }

  void frame() { saver_rig::frame(window); }

  TempFolder folder;
  HWND window = nullptr;
};

TEST_P(SteadyFrames, AllocateNothing) {
  const ModeCase& c = GetParam();
  saver_rig::writeSettings(folder, kSprites, kSpriteSize, c.mode, true);
  running() = new qvScreenSaver(window, 1);
  qvScreenSaver* saver = running();
  ASSERT_TRUE(saver->start());
  ASSERT_EQ(std::uint32_t(kSprites), saver->shapes.count);
  switch (c.mode) {
    case 0:
      ASSERT_NE(nullptr, saver->d3dPresenter) << "drawn by Direct3D";
      break;
    case 1:
      ASSERT_TRUE(saver->ddraw && saver->drawFrame == &qvScreenSaver::paintDirectDraw) << "drawn by DirectDraw";
      break;
    default:
      ASSERT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi) << "drawn by GDI";
  }
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  const qvtest::WindowPixels before = qvtest::readWindowPixels(window);
  bench::armAllocationCounter();
  for (int i = 0; i < kCountedFrames; ++i) frame();
  const std::uint64_t allocations = bench::disarmAllocationCounter();
  EXPECT_EQ(0u, allocations) << c.name << ": heap allocations in " << kCountedFrames
                             << " frames (QV_BENCH_ALLOC_TRAP=1 under gdb stops at each)";
  const qvtest::WindowPixels after = qvtest::readWindowPixels(window);
  ASSERT_EQ(std::size_t(kWidth) * kHeight, after.pixels.size());
  EXPECT_NE(before.pixels, after.pixels) << c.name << ": the frames reached the window";
}

INSTANTIATE_TEST_SUITE_P(EveryGraphicMode, SteadyFrames,
                         testing::Values(ModeCase{0, "mode 0 (Direct3D)"}, ModeCase{1, "mode 1 (DirectDraw)"},
                                         ModeCase{2, "mode 2 (GDI)"}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });

}  // namespace
