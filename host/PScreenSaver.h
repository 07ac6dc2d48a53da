// PScreenSaver: the base of the screen-saver object; it owns the window timer.
#pragma once

#include "winapi.h"

class PScreenSaver {
 public:
  PScreenSaver(HWND window, UINT period) : hwnd(window), timerId(0), interval(period) {}
  virtual ~PScreenSaver();
  PScreenSaver(const PScreenSaver&) = delete;
  PScreenSaver& operator=(const PScreenSaver&) = delete;

  // Starts timer 99 with the object's period; false when the system refuses a timer.
  virtual bool start();
  // Asks for a frame: the whole client area is invalidated, with erasing requested.
  virtual void onTimer(UINT_PTR timer);
  virtual void paint(HDC dc) = 0;
  // Whether WM_ERASEBKGND is answered without erasing.
  virtual bool eraseBackground() { return false; }

  static constexpr UINT_PTR timerIdentifier = 99;

 protected:
  HWND hwnd;          // the saver window; not owned
  UINT_PTR timerId;   // 0: no timer running
  UINT interval;      // milliseconds
};
