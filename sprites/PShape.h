// The sprite model: the abstract sprite, the interface of the motion laws, the scale step that
// every law shares and the start point of a new sprite.
#pragma once

#include "winapi.h"

#include <cstdint>

class PShapeMov;

class PShape {
 public:
  PShape(int width, int height, float vx, float vy, float vscale, int index);
  virtual ~PShape() = default;

  virtual bool prepare(float x, float y, float scale);
  virtual void move(PShapeMov& law);
  virtual void draw(HDC dc) = 0;

  // The motion laws read and write these directly.
  std::int32_t width;
  std::int32_t height;
  float x = 0;
  float y = 0;
  float scale = 0;  // depth, held within 0.2 .. 1.8
  float vx;
  float vy;
  float vscale;
  std::int32_t index;  // the image's place among the definitions file's image entries
};

class PShapeMov {
 public:
  virtual ~PShapeMov() = default;
  // One tick of the law; the base law is the scale step alone.
  virtual void move(PShape& shape);
};

// scale += vscale, held within 0.2 .. 1.8, vscale reversed at a limit.
void stepScale(PShape& shape);

// A random point of the screen, from two draws of the run-time generator.
void randomScreenPoint(float& x, float& y);
