#include "sprites/qvShape.h"

#include "imaging/PBitmap.h"
#include "imaging/PTraspBitmap.h"

namespace {
SIZE sizeOf(const PBitmap& image) { return image.getSize(); }
}  // namespace

qvShape::qvShape(const PBitmap& image, float vx, float vy, float vscale, int index)
    : PShape(sizeOf(image).cx, sizeOf(image).cy, vx, vy, vscale, index), bitmap(new PBitmap(image)) {}

qvShape::~qvShape() { delete bitmap; }

void qvShape::draw(HDC dc) {
  // Integer part of the position plus a half: rounds the non-negative positions to nearest.
  POINT at = {static_cast<LONG>(x + 0.5), static_cast<LONG>(y + 0.5)};
  PTraspBitmap transparent(bitmap, at, false);
  transparent.draw(dc);
}
