/*
 * Keeps the timer's id from start() for the destructor to stop; a tick only requests repainting.
 */
#include "PScreenSaver.h"

PScreenSaver::~PScreenSaver() {
  if (timerId != 0) {
    KillTimer(hwnd, timerId);
    timerId = 0;
  }
}

bool PScreenSaver::start() {
  timerId = SetTimer(hwnd, timerIdentifier, interval, nullptr);
  return timerId != 0;
}

void PScreenSaver::onTimer(UINT_PTR) { InvalidateRect(hwnd, nullptr, TRUE); }
