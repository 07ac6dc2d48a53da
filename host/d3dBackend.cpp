// INTERIM (being replaced by the Direct3D engineer): graphic mode 0 goes straight on to the
// DirectDraw attempt.
#include "host/qvScreenSaver.h"

#include "sprites/qvShape.h"

void qvScreenSaver::startDirect3D() { startDirectDraw(); }

void qvScreenSaver::paintD3D(HDC) {}

qvShape* qvScreenSaver::newD3DShape(const PBitmap& image, float vx, float vy, float vscale, int index) {
  return new qvShape(image, vx, vy, vscale, index);
}

void qvScreenSaver::releaseDirect3D() {}

void sortByScale(PPtrArray&, const PPtrArray&) {}
