// A small test saver run by the library in this process: it records what it sees and follows
// a script on its WM_CREATE and on each timer tick. The library's tests share it
// (saver_test.cpp, startup_test.cpp).
#pragma once

#include "scrnsave/library.h"

#include "support/wide.h"

#include <gtest/gtest.h>

#include <functional>

// What the test saver saw, and its script.
struct Probe {
  std::function<void(HWND)> onCreate;  // the saver's start-up
  std::function<void(HWND, int tick)> onTick;
  std::function<void(HWND)> onClose;  // set: the saver handles WM_CLOSE itself
  int ticks = 0;
  int closeTick = 0;  // the tick at which WM_CLOSE came, 0 when it never came, -1 before any
  int closes = 0;     // WM_CLOSE messages
  int timersAfterClose = 0;
  bool created = false;        // its WM_CREATE has returned
  int beforeCreated = 0;       // WM_PAINT, WM_ERASEBKGND and WM_TIMER seen before that
  int ticksWhileCreating = 0;  // WM_TIMER alone, before that
  bool destroyedWhileCreating = false;
  bool visibleAtCreate = false;
  bool quitPostedBeforeDestroy = false;
  bool destroyed = false;
  HWND window = nullptr;
  HWND parent = nullptr;
  RECT windowRect{};
  LONG style = 0, exStyle = 0;
  WString className;
  int cursorCount = 0;
  bool childPreview = false;
  int registerDialogClassesCalls = 0;
  HANDLE registerDialogClassesInstance = nullptr;
  BOOL registerDialogClassesAnswer = TRUE;
};
extern Probe probe;

int cursorCount();

constexpr int kWatchdogTicks = 400;  // a saver that never ends fails the test instead of hanging

class ScrnsaveRun : public ::testing::Test {
 protected:
  void SetUp() override { probe = Probe{}; }
  void TearDown() override {
    probe = Probe{};
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static HINSTANCE instance() {
#ifdef _WIN32
    return GetModuleHandleW(nullptr);
#else
    return nullptr;
#endif
  }

  int run(const WCHAR* commandLine) {
    return qvscrnsave::run(instance(), qvscrnsave::parseCommandLine(commandLine, nullptr));
  }

  // The first mouse position the saver sees, in its client coordinates: where the cursor is,
  // which is also where any move the system makes up at the start would be.
  static POINT start(HWND h) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(h, &p);
    return p;
  }

  static void move(HWND h, POINT p, int dx, int dy) {
    PostMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + dx, p.y + dy));
  }
};
