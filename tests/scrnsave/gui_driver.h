// What the end-to-end tests do to the outside world, one implementation per platform: run the
// test saver as its own program, read the screen, make a window of "another program", and send
// real input. Linux: Xlib, XTest and POSIX processes; Windows (under Wine): Win32 processes and
// SendInput.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

struct Exit {
  bool exited = false;   // false: still running when the wait ended
  int code = -1;
  bool bySignal = false;  // Linux: killed by a signal (a crash, a core)
};

// The test saver program, started with a command line.
class Saver {
 public:
  // display: the X display for the saver (Linux; empty keeps the tests' own, "none" gives it
  // none). xscreensaverWindow: the XSCREENSAVER_WINDOW variable, empty for none.
  static std::unique_ptr<Saver> start(const std::string& arguments, const std::string& display = "",
                                      const std::string& xscreensaverWindow = "");
  virtual ~Saver() = default;
  // Waits up to the time for the program to end.
  virtual Exit wait(DWORD milliseconds) = 0;
  // Linux: sends a signal. What the program wrote on standard error, once it ended.
  virtual void signal(int number) = 0;
  virtual std::string errors() = 0;
};

// The display the tests look at and act on.
class Screen {
 public:
  // display: an X display name (Linux), empty for the tests' own.
  static std::unique_ptr<Screen> open(const std::string& display = "");
  virtual ~Screen() = default;
  virtual SIZE size() = 0;
  virtual COLORREF pixel(int x, int y) = 0;
  // Whether every point shows the colour before the time is up. Keeps the test's own windows
  // alive meanwhile.
  bool waitForColour(const std::vector<POINT>& points, COLORREF colour, DWORD milliseconds);
  // Keeps the test's own windows alive for a while (Windows pumps their messages).
  virtual void idle(DWORD milliseconds) = 0;

  // A window of "another program": the test's own, shown at the rectangle.
  virtual std::uintptr_t createWindow(const RECT& r) = 0;
  virtual void resizeWindow(std::uintptr_t window, int width, int height) = 0;
  virtual void destroyWindow(std::uintptr_t window) = 0;
  // Whether, before the time is up, the window has a child of the same size (the preview).
  bool waitForChildFilling(std::uintptr_t window, DWORD milliseconds);
  virtual bool hasChildFilling(std::uintptr_t window) = 0;

  virtual void pressKey() = 0;
  virtual void click() = 0;
  virtual void moveMouse(int x, int y) = 0;
};

#ifndef _WIN32
// An Xvfb of the test's own, for the cases that need to change the server: its display name,
// empty when it did not start.
class PrivateServer {
 public:
  explicit PrivateServer(const std::vector<std::string>& extraArguments);
  ~PrivateServer();
  const std::string& display() const { return display_; }
  void kill();

 private:
  int pid_ = -1;
  std::string display_;
};
#endif

}  // namespace gui
