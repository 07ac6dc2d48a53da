// End to end: the test saver as its own program on a real display (Xvfb for the Linux build,
// Wine's display for the Windows build): what a user would see and do.
#include "gui_colour.h"
#include "gui_driver.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

using gui::Exit;
using gui::Saver;
using gui::Screen;

// Limits of the polls, not expectations: each wait returns as soon as its state holds, and a
// busy machine (two cores, sanitizers, Wine starting) may take many times the usual second.
constexpr DWORD kStartMs = 20000;
constexpr DWORD kEndMs = 20000;

std::vector<POINT> acrossTheScreen(SIZE s) {
  return {{2, 2}, {s.cx - 3, 2}, {s.cx / 2, s.cy / 2}, {2, s.cy - 3}, {s.cx - 3, s.cy - 3}};
}

[[maybe_unused]] std::vector<POINT> insideOf(const RECT& r) {
  return {{r.left + 2, r.top + 2}, {r.right - 3, r.bottom - 3}, {(r.left + r.right) / 2,
                                                                 (r.top + r.bottom) / 2}};
}

class ScrnsaveGui : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = Screen::open();
    ASSERT_TRUE(screen) << "no display";
  }

  // Ends with the program's exit, which must be a clean 0.
  static void expectCleanExit(Saver& saver, DWORD within) {
    Exit e = saver.wait(within);
    ASSERT_TRUE(e.exited) << "still running";
    EXPECT_EQ(e.code, 0);
    EXPECT_FALSE(e.bySignal);
  }

  std::unique_ptr<Screen> screen;
};

TEST_F(ScrnsaveGui, FullScreenCoversTheScreenAndEndsOnAKey) {
  screen->moveMouse(200, 200);
  auto saver = Saver::start("/s");
  ASSERT_TRUE(screen->waitForColour(acrossTheScreen(screen->size()), kTestSaverColour, kStartMs));
  screen->pressKey();
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, FullScreenEndsOnAClick) {
  screen->moveMouse(200, 200);
  auto saver = Saver::start("/s");
  ASSERT_TRUE(screen->waitForColour(acrossTheScreen(screen->size()), kTestSaverColour, kStartMs));
  screen->click();
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, FullScreenIgnoresASmallMoveAndEndsOnALargeOne) {
  screen->moveMouse(300, 300);
  auto saver = Saver::start("/s");
  ASSERT_TRUE(screen->waitForColour(acrossTheScreen(screen->size()), kTestSaverColour, kStartMs));
  // Within the threshold of a few pixels, whichever of these the saver saw first.
  screen->moveMouse(302, 301);
  screen->idle(200);
  screen->moveMouse(303, 302);
  EXPECT_FALSE(saver->wait(800).exited);
  screen->moveMouse(340, 300);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, PreviewDrawsInsideTheOtherProgramsWindowAndEndsWithIt) {
  RECT r{100, 80, 420, 320};
  std::uintptr_t other = screen->createWindow(r);
  screen->idle(200);
  auto saver = Saver::start("/p " + std::to_string(other));
  ASSERT_TRUE(screen->waitForChildFilling(other, kStartMs));
#ifndef _WIN32
  // Wine 8 shows nothing of a child window that another process owns (its own DC reads
  // CLR_INVALID), so only our build is checked for what the preview draws.
  ASSERT_TRUE(screen->waitForColour(insideOf(r), kTestSaverColour, kStartMs));
  EXPECT_NE(screen->pixel(r.left - 5, 200), kTestSaverColour);
  EXPECT_NE(screen->pixel(r.right + 5, 200), kTestSaverColour);
#endif

  // Input over the preview is not the saver's business.
  screen->moveMouse(200, 200);
  screen->moveMouse(300, 260);
  screen->click();
  screen->pressKey();
  EXPECT_FALSE(saver->wait(800).exited);

  screen->destroyWindow(other);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, ConfigureAndPasswordModesEndAtOnce) {
  for (const char* line : {"/c", "", "/a 1234"}) {
    auto saver = Saver::start(line);
    expectCleanExit(*saver, kStartMs);
  }
}

#ifndef _WIN32

TEST_F(ScrnsaveGui, TerminationSignalsEndTheSaverCleanly) {
  for (int sig : {SIGTERM, SIGINT}) {
    screen->moveMouse(200, 200);
    auto saver = Saver::start("/s");
    ASSERT_TRUE(screen->waitForColour(acrossTheScreen(screen->size()), kTestSaverColour,
                                      kStartMs));
    saver->signal(sig);
    expectCleanExit(*saver, kEndMs);
  }
}

TEST_F(ScrnsaveGui, WindowIdPreviewFollowsItsParentAndEndsOnSigterm) {
  RECT r{100, 80, 420, 320};
  std::uintptr_t other = screen->createWindow(r);
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(other));
  auto saver = Saver::start(std::string("-window-id ") + id);
  ASSERT_TRUE(screen->waitForColour(insideOf(r), kTestSaverColour, kStartMs));
  screen->resizeWindow(other, 500, 380);
  RECT grown{100, 80, 600, 460};
  EXPECT_TRUE(screen->waitForColour(insideOf(grown), kTestSaverColour, kStartMs));
  saver->signal(SIGTERM);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, XScreenSaverWindowVariableNamesTheWindow) {
  RECT r{50, 50, 250, 200};
  std::uintptr_t other = screen->createWindow(r);
  auto saver = Saver::start("-root", "", std::to_string(other));
  ASSERT_TRUE(screen->waitForColour(insideOf(r), kTestSaverColour, kStartMs));
  EXPECT_NE(screen->pixel(300, 300), kTestSaverColour);
  saver->signal(SIGTERM);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, RootDrawsOnTheWholeScreen) {
  auto saver = Saver::start("-root");
  ASSERT_TRUE(screen->waitForColour(acrossTheScreen(screen->size()), kTestSaverColour, kStartMs));
  // Drawing on the desktop, it does not end on input.
  screen->pressKey();
  screen->moveMouse(10, 10);
  screen->moveMouse(600, 400);
  EXPECT_FALSE(saver->wait(800).exited);
  saver->signal(SIGTERM);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, AServerThatGoesAwayEndsTheProgramQuietly) {
  gui::PrivateServer server({});
  ASSERT_FALSE(server.display().empty());
  auto saver = Saver::start("/s", server.display());
  {
    auto own = Screen::open(server.display());
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->waitForColour(acrossTheScreen(own->size()), kTestSaverColour, kStartMs));
  }
  server.kill();
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, FramesArriveWithoutSharedMemory) {
  gui::PrivateServer server({"-extension", "MIT-SHM"});
  ASSERT_FALSE(server.display().empty());
  auto saver = Saver::start("/s", server.display());
  auto own = Screen::open(server.display());
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->waitForColour(acrossTheScreen(own->size()), kTestSaverColour, kStartMs));
  saver->signal(SIGTERM);
  expectCleanExit(*saver, kEndMs);
}

TEST_F(ScrnsaveGui, BadCommandLinesSayWhyAndExit) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"/p 123456", "names no window"},
      {"/bogus", "Unknown switch"},
      {"-window-id nothing", "is not a window handle"},
  };
  for (const Case& c : cases) {
    // Without a display the message goes to standard error instead of a dialog.
    auto saver = Saver::start(c.line, "none");
    Exit e = saver->wait(kEndMs);
    ASSERT_TRUE(e.exited) << c.line;
    EXPECT_EQ(e.code, 1) << c.line;
    EXPECT_FALSE(e.bySignal) << c.line;
    EXPECT_NE(saver->errors().find(c.says), std::string::npos) << c.line << ": "
                                                                << saver->errors();
  }
}

#endif

}  // namespace
