// INTERIM (being replaced by the DirectDraw engineer): graphic mode 1 falls to GDI at once.
#include "host/qvScreenSaver.h"

void qvScreenSaver::startDirectDraw() { setupDirectDraw(nullptr); }

void qvScreenSaver::setupDirectDraw(PDDraw*) {
  drawFrame = &qvScreenSaver::paintGdi;
  createBackBuffer();
}

void qvScreenSaver::paintDirectDraw(HDC dc) { paintGdi(dc); }

void qvScreenSaver::releaseDirectDraw() {}
