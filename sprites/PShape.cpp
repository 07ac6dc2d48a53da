/*
 * Gives sprites their start values, passes each tick on to a motion law and steps the scale
 * between its limits.
 */
#include "PShape.h"

#include "random.h"
#include "screen.h"

PShape::PShape(int width_, int height_, float vx_, float vy_, float vscale_, int index_)
    : width(width_), height(height_), vx(vx_), vy(vy_), vscale(vscale_), index(index_) {}

bool PShape::prepare(float x_, float y_, float scale_) {
  x = x_;
  y = y_;
  scale = scale_;
  return true;
}

// Calls back into the law, whose override picks the motion.
void PShape::move(PShapeMov& law) { law.move(*this); }

void PShapeMov::move(PShape& shape) { stepScale(shape); }

void stepScale(PShape& shape) {
  // The sum stays in double for the comparisons; the limits are the float values.
  double sum = static_cast<double>(shape.scale) + static_cast<double>(shape.vscale);
  // From scale 0.25 with vscale -0.1 the sum 0.15 is raised to 0.2 and vscale becomes 0.1.
  if (sum < static_cast<double>(0.2f)) {
    shape.scale = 0.2f;
    shape.vscale = -shape.vscale;
  } else if (sum > static_cast<double>(1.8f)) {
    shape.scale = 1.8f;
    shape.vscale = -shape.vscale;
  } else {
    shape.scale = static_cast<float>(sum);
  }
}

void randomScreenPoint(float& x, float& y) {
  int r1 = qvRand();
  int r2 = qvRand();
  // r1 runs from 0 to 32767, so x runs from 0.5 to screenWidth + 0.5.
  x = static_cast<float>(r1 / 32767.0 * screenWidth + 0.5);
  y = static_cast<float>(r2 / 32767.0 * screenHeight + 0.5);
}
