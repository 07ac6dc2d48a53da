// The -fps overlay: its figures from a fake clock, and the frames the display presents with it
// on and off.
#include "winapi.h"

#include "posix/display/display.h"
#include "posix/display/overlay.h"
#include "posix/user/framerate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qvwin::display::Frame;
using qvwin::display::FrameRateOverlay;
using qvwin::display::OverlayClock;

// The lambdas from clock() capture this, so a test moves time by assigning wall or cpu directly,
// and the FakeClock has to stay alive and in place for as long as an overlay may read it.
struct FakeClock {
  double wall = 100.0;
  double cpu = 5.0;
  OverlayClock clock() {
    return {[this] { return wall; }, [this] { return cpu; }};
  }
};

// frames evenly spread over one interval of `seconds`, using `cpuSeconds` of CPU.
struct FigureCase {
  // Frames after the one that starts the clock, so countFrame() runs frames + 1 times for each
  // case.
  int frames;
  double seconds;
  double cpuSeconds;
  const char* fps;
  const char* load;
};

TEST(FrameRateOverlay, FiguresOverOneInterval) {
  const FigureCase cases[] = {
      {60, 1.0, 0.032, "FPS: 60.0", "Load: 3.2%"},
      {30, 1.0, 0.5, "FPS: 30.0", "Load: 50.0%"},
      {15, 2.0, 0.0, "FPS: 7.5", "Load: 0.0%"},
      {1, 4.0, 6.0, "FPS: 0.2", "Load: 150.0%"},  // several threads busy: above one core
      {100, 1.25, 0.25, "FPS: 80.0", "Load: 20.0%"},
  };
  // A case may outlast its first interval. With 15 frames in 2 s, the eighth arrives at 1.067 s
  // and gives 8 / 1.067 = 7.5; the other seven span only 0.933 s, too short to replace that
  // figure. The single frame in 4 s gives 0.25, which prints as 0.2, and its 6 s of CPU over 4 s
  // gives 150%.
  for (const FigureCase& c : cases) {
    FakeClock t;
    FrameRateOverlay overlay(t.clock());
    overlay.countFrame();  // the first frame starts the clock
    const double wall0 = t.wall, cpu0 = t.cpu;
    for (int i = 1; i <= c.frames; ++i) {
      // Each time is worked out from the start and not added up step by step, so rounding errors
      // do not pile up and the last frame lands on the full interval.
      t.wall = wall0 + c.seconds * i / c.frames;
      t.cpu = cpu0 + c.cpuSeconds * i / c.frames;
      overlay.countFrame();
    }
    EXPECT_EQ(overlay.fpsLine(), c.fps) << c.frames << " frames in " << c.seconds << " s";
    EXPECT_EQ(overlay.loadLine(), c.load) << c.frames << " frames in " << c.seconds << " s";
  }
}

TEST(FrameRateOverlay, FiguresWaitForAWholeSecondAndThenCountAfresh) {
  FakeClock t;
  FrameRateOverlay overlay(t.clock());
  EXPECT_EQ(overlay.fpsLine(), "FPS: --");
  EXPECT_EQ(overlay.loadLine(), "Load: --");
  // A long start-up before the first frame is not counted.
  t.wall += 30;
  // If these 30 s and 20 CPU seconds were counted, the first figures would be far from the 50.0
  // and 0.0% expected below.
  t.cpu += 20;
  overlay.countFrame();
  const double wall0 = t.wall, cpu0 = t.cpu;
  // The loop stops at i = 49, which is 0.98 s after the starting frame and just short of the
  // second that is needed.
  for (int i = 1; i < 50; ++i) {
    t.wall = wall0 + 0.02 * i;
    overlay.countFrame();
  }
  EXPECT_EQ(overlay.fpsLine(), "FPS: --") << "0.98 s is not yet an interval";
  // The fiftieth frame after the start lands on exactly 1.0 s and completes the interval: 50 / 1.0
  // = 50.0. The CPU clock has not moved since cpu0, hence the zero load.
  t.wall = wall0 + 1.0;
  overlay.countFrame();
  EXPECT_EQ(overlay.fpsLine(), "FPS: 50.0");
  EXPECT_EQ(overlay.loadLine(), "Load: 0.0%");
  // The next interval counts only its own frames: 10 slow ones.
  for (int i = 1; i <= 10; ++i) {
    // Times continue from the end of the first interval. Ten steps of 0.1 s make one more second
    // with 0.01 s of CPU, so 10.0 and 1.0%; carrying over the earlier 50 frames would spoil the
    // figure.
    t.wall = wall0 + 1.0 + 0.1 * i;
    t.cpu = cpu0 + 0.001 * i;
    overlay.countFrame();
  }
  EXPECT_EQ(overlay.fpsLine(), "FPS: 10.0");
  EXPECT_EQ(overlay.loadLine(), "Load: 1.0%");
}

// A display that records what each present sends: the pixels of the frame at that moment and
// the rectangle.
class RecordingDisplay final : public qvwin::display::Backend {
 public:
  struct Sent {
    RECT rect{};
    RECT transient{};  // taken at once: restored by the caller after the call
    std::vector<std::uint32_t> pixels;
  };

  // memory_ is declared before width_ and height_ and so is initialised first; it is sized from
  // the parameters, not from those members.
  RecordingDisplay(int width, int height)
      : memory_(std::size_t(width) * std::size_t(height)), width_(width), height_(height) {
    // A picture that differs at every pixel, so a restore that misses one is seen.
    for (std::size_t i = 0; i < memory_.size(); ++i) memory_[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  }

  // Tests pass this surface to present() themselves and attach an overlay to it, which is why
  // createSurface() can return null.
  qvwin::display::Surface surface;
  std::vector<Sent> sent;
  std::vector<std::uint32_t> memory_;

  const char* name() const override { return "recording"; }
  RECT primaryMonitor() override { return {0, 0, width_, height_}; }
  RECT virtualScreen() override { return primaryMonitor(); }
  int monitorCount() override { return 1; }
  qvwin::display::Surface* createSurface(const qvwin::display::SurfaceParams&) override {
    return nullptr;
  }
  void destroySurface(qvwin::display::Surface*) override {}
  void setBounds(qvwin::display::Surface*, const RECT&) override {}
  void setVisible(qvwin::display::Surface*, bool) override {}
  void setTitle(qvwin::display::Surface*, const std::string&) override {}
  void setKeyboardFocus(qvwin::display::Surface*) override {}
  Frame frame(qvwin::display::Surface*) override {
    return {memory_.data(), width_, height_, width_ * 4};
  }
  void setCursorVisible(bool) override {}
  bool cursorVisible() override { return false; }
  POINT cursorPos() override { return {0, 0}; }
  bool idleTime(DWORD&) override { return false; }
  bool foreignWindow(std::uintptr_t, SIZE*) override { return false; }
  POINT foreignOrigin(std::uintptr_t) override { return {0, 0}; }
  std::uintptr_t desktopWindow() override { return 0; }
  int eventFd() override { return -1; }
  bool nextEvent(qvwin::display::Event&) override { return false; }
  bool eventsWaiting() override { return false; }
  void flush() override {}

 protected:
  void presentChanged(qvwin::display::Surface*, const qvwin::RectList& changed,
                      const RECT& transient) override {
    sent.push_back({changed.bounds(), transient, memory_});
  }

 private:
  int width_, height_;
};

// The length of a sets the loop, so b must be at least as long.
int differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Shared edges count as inside, so a rectangle contains itself.
bool inside(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

TEST(FrameRatePresent, WithoutTheOverlayTheFrameGoesOutAsDrawn) {
  RecordingDisplay display(320, 200);
  std::vector<std::uint32_t> drawn = display.memory_;
  display.present(&display.surface, {10, 10, 50, 40});
  ASSERT_EQ(display.sent.size(), 1u);
  RECT expected{10, 10, 50, 40};
  EXPECT_TRUE(EqualRect(&display.sent[0].rect, &expected));
  EXPECT_TRUE(IsRectEmpty(&display.sent[0].transient));
  EXPECT_EQ(differingPixels(display.sent[0].pixels, drawn), 0);
}

TEST(FrameRatePresent, TheOverlayGoesOutInTheCornerAndTheFrameMemoryIsKept) {
  const int width = 320, height = 200;
  RecordingDisplay display(width, height);
  std::vector<std::uint32_t> drawn = display.memory_;
  FakeClock t;
  display.surface.overlay = std::make_unique<FrameRateOverlay>(t.clock());
  // A change far from the corner: the overlay's area goes out with it all the same.
  display.present(&display.surface, {280, 10, 300, 30});
  ASSERT_EQ(display.sent.size(), 1u);
  const auto& sent = display.sent[0];
  EXPECT_TRUE(inside(sent.rect, {280, 10, 300, 30}));
  // The overlay's part is sent as it is during the call: the frame memory is restored after.
  EXPECT_TRUE(inside(sent.rect, sent.transient));
  EXPECT_EQ(differingPixels(display.memory_, drawn), 0) << "the program's frame was changed";

  // White text over a darkened box, all of it in the bottom-left quarter and in the sent area.
  int white = 0, changed = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::size_t i = std::size_t(y) * width + std::size_t(x);
      if (sent.pixels[i] == drawn[i]) continue;
      ++changed;
      EXPECT_TRUE(x < width / 2 && y >= height / 2) << "overlay pixel at " << x << "," << y;
      EXPECT_TRUE(x >= sent.transient.left && x < sent.transient.right &&
                  y >= sent.transient.top && y < sent.transient.bottom);
      if (sent.pixels[i] == 0xFFFFFF)
        ++white;
      else
        EXPECT_EQ(sent.pixels[i], (drawn[i] >> 1) & 0x7F7F7F) << "at " << x << "," << y;
    }
  EXPECT_GT(white, 40) << "no text";
  EXPECT_GT(changed, white) << "no box behind the text";
}

TEST(FrameRatePresent, ThePresentedTextFollowsTheFigures) {
  RecordingDisplay display(320, 200);
  FakeClock t;
  display.surface.overlay = std::make_unique<FrameRateOverlay>(t.clock());
  display.present(&display.surface, {0, 0, 320, 200});  // "FPS: --"
  const double wall0 = t.wall;
  for (int i = 1; i <= 60; ++i) {
    // The present before the loop started the clock, so these 60 end exactly one second later and
    // the last one completes the interval.
    t.wall = wall0 + i / 60.0;
    display.present(&display.surface, {0, 0, 320, 200});
  }
  EXPECT_EQ(display.surface.overlay->fpsLine(), "FPS: 60.0") << "every present is one frame";
  // Nothing draws into the frame between presents, so a difference between the first and last
  // pictures can come only from the overlay.
  EXPECT_GT(differingPixels(display.sent.front().pixels, display.sent.back().pixels), 0);
}

TEST(FrameRatePresent, AFrameTooSmallForTheTextGoesOutUntouched) {
  RecordingDisplay display(40, 12);
  std::vector<std::uint32_t> drawn = display.memory_;
  FakeClock t;
  display.surface.overlay = std::make_unique<FrameRateOverlay>(t.clock());
  display.present(&display.surface, {0, 0, 40, 12});
  ASSERT_EQ(display.sent.size(), 1u);
  EXPECT_EQ(differingPixels(display.sent[0].pixels, drawn), 0);
}

TEST(FrameRateWindow, OnlyOurOwnWindowsTakeTheOverlay) {
  EXPECT_FALSE(qvwin::user::showFrameRate(nullptr));
  // A non-null value that no window was given as its handle, so the refusal has to come from more
  // than a null check.
  EXPECT_FALSE(qvwin::user::showFrameRate(reinterpret_cast<HWND>(std::uintptr_t(0x7654321))));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("FrameRateTest");
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, TEXT("FrameRateTest"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0,
                              64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(qvwin::user::showFrameRate(hwnd));
  // Drawing through the window still reaches its frame as drawn.
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 64, 64};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  ReleaseDC(hwnd, dc);
  DeleteObject(red);
  COLORREF corner = 0;
  HDC check = GetDC(hwnd);
  // This point is near the bottom-left corner, where the overlay is drawn on presents. Reading
  // pure red there shows that the window's own frame does not hold the overlay.
  corner = GetPixel(check, 2, 61);
  ReleaseDC(hwnd, check);
  EXPECT_EQ(corner, RGB(255, 0, 0));
  DestroyWindow(hwnd);
  // The same handle was accepted above; once the window is destroyed it must be refused.
  EXPECT_FALSE(qvwin::user::showFrameRate(hwnd));
  // A class can be unregistered only when no window of it is left, so this follows DestroyWindow.
  UnregisterClassW(TEXT("FrameRateTest"), nullptr);
}

}  // namespace
