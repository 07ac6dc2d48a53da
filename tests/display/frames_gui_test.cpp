// Steady frames through the X back-end wait for no reply of the X server: the saver full-screen
// with 20 sprites of 128 x 128 in each graphic mode, with and without the -fps overlay, as the
// running program draws them (the tick, then the paint it asks for, then the waiting messages).
#include "winapi.h"

#include <gtest/gtest.h>

#include "saver_rig.h"
#include "posix/display/reply_counter.h"
#include "posix/testing.h"
#include "posix/user/framerate.h"
#include "sprites/screen.h"
// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kSprites = 20;
constexpr int kSpriteSize = 128;
constexpr int kWarmUpFrames = 8;
constexpr int kMeasuredFrames = 60;

using saver_rig::running;

const char* composerOf(const qvScreenSaver& s) {
  if (s.d3dPresenter) return "direct3d";
  if (s.drawFrame == &qvScreenSaver::paintDirectDraw && s.ddraw) return "directdraw";
  if (s.drawFrame == &qvScreenSaver::paintGdi) return "gdi";
  return "none";
}

struct Case {
  const char* name;
  DWORD mode;
  const char* composer;
  bool frameRate;  // -fps
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"Direct3D", 0, "direct3d", false},   {"DirectDraw", 1, "directdraw", false},
    {"Gdi", 2, "gdi", false},             {"Direct3DWithFrameRate", 0, "direct3d", true},
    {"DirectDrawWithFrameRate", 1, "directdraw", true}, {"GdiWithFrameRate", 2, "gdi", true},
};

// The test's own connection, to see what the server shows. Its round trips are made only
// outside the counted frames.
class ServerView {
 public:
  ServerView() : dpy_(XOpenDisplay(nullptr)) {}
  ~ServerView() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool open() const { return dpy_ != nullptr; }
  // Whether a viewable window covers the whole screen.
  bool fullScreenWindowShown() {
    ::Window root = DefaultRootWindow(dpy_), parent, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    if (XQueryTree(dpy_, root, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a{};
        shown = XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
                a.width == DisplayWidth(dpy_, 0) && a.height == DisplayHeight(dpy_, 0);
      }
      XFree(children);
    }
    return shown;
  }
  // The screen's pixels of the rectangle as 0x00RRGGBB (a 24-bit screen stores them so).
  std::vector<std::uint32_t> pixels(const RECT& r) {
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), r.left, r.top,
                              unsigned(r.right - r.left), unsigned(r.bottom - r.top), AllPlanes,
                              ZPixmap);
    if (!image) return out;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        out.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0x00FFFFFFu);
    XDestroyImage(image);
    return out;
  }

 private:
  ::Display* dpy_;
};

// How many pixels of the rectangle the screen shows otherwise than the window's frame memory.
int differingPixels(ServerView& view, const qvtest::WindowPixels& frame, const RECT& r) {
  std::vector<std::uint32_t> shown = view.pixels(r);
  if (shown.size() != std::size_t(r.right - r.left) * std::size_t(r.bottom - r.top)) return -1;
  int differing = 0;
  std::size_t i = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) differing += shown[i++] != frame.at(int(x), int(y));
  return differing;
}

class SteadyFrames : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_STREQ("x11", qvtest::displayName()) << "runs on an X display (tools/with-xvfb.sh)";
    screenWidth = std::uint32_t(GetSystemMetrics(SM_CXSCREEN));
    screenHeight = std::uint32_t(GetSystemMetrics(SM_CYSCREEN));
    saver_rig::writeSettings(folder, kSprites, kSpriteSize, GetParam().mode, false);

    window = saver_rig::createSaverWindow(int(screenWidth), int(screenHeight));
    ASSERT_NE(nullptr, window);
    running() = new qvScreenSaver(window, 1);
    ASSERT_TRUE(running()->start());
    ASSERT_EQ(std::uint32_t(kSprites), running()->shapes.count);
    if (GetParam().frameRate) {
      ASSERT_TRUE(qvwin::user::showFrameRate(window));
    }
  }
  void TearDown() override {
    delete running();
    running() = nullptr;
    if (window) DestroyWindow(window);
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }

  void frame() { saver_rig::frame(window); }

  TempFolder folder;
  HWND window = nullptr;
};

TEST(ReplyCounter, CountsARoundTripOfTheBackEnd) {
  ASSERT_STREQ("x11", qvtest::displayName()) << "runs on an X display (tools/with-xvfb.sh)";
  POINT p;
  const std::uint64_t before = qvtest::xRepliesAwaited();
  ASSERT_TRUE(GetCursorPos(&p));  // asks the server where the pointer is
  EXPECT_LT(before, qvtest::xRepliesAwaited());
}

TEST_P(SteadyFrames, WaitForNoReplyAfterTheFirstFrame) {
  ServerView view;
  ASSERT_TRUE(view.open());
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  // Until the server shows the window, frames are only drawn; a busy machine maps it late.
  for (int tries = 0; tries < 1000 && !view.fullScreenWindowShown(); ++tries) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(view.fullScreenWindowShown());
  frame();
  ASSERT_STREQ(GetParam().composer, composerOf(*running()));

  const std::uint64_t before = qvtest::xRepliesAwaited();
  for (int i = 0; i < kMeasuredFrames; ++i) frame();
  const std::uint64_t awaited = qvtest::xRepliesAwaited() - before;
  EXPECT_EQ(0u, awaited) << awaited << " replies awaited in " << kMeasuredFrames << " frames";

  // The frames reached the screen: its top rows are the last frame, and the overlay of -fps
  // shows over its bottom-left corner while the program's own frame memory stays without it.
  const qvtest::WindowPixels drawn = qvtest::readWindowPixels(window);
  ASSERT_EQ(int(screenWidth), drawn.width);
  const RECT top{0, 0, drawn.width, 64};
  const RECT corner{0, drawn.height - 40, 160, drawn.height};
  int topDiffering = -1;
  for (int tries = 0; tries < 100 && topDiffering != 0; ++tries) {
    topDiffering = differingPixels(view, drawn, top);
    if (topDiffering != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(0, topDiffering);
  const int cornerDiffering = differingPixels(view, drawn, corner);
  if (GetParam().frameRate) {
    EXPECT_GT(cornerDiffering, 0) << "no overlay shows";
  } else {
    EXPECT_EQ(0, cornerDiffering);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SteadyFrames, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
