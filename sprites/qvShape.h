// qvShape: the sprite of the GDI and DirectDraw frames. It keeps a private copy of its image and
// draws it with the image's key colour transparent.
#pragma once

#include "sprites/PShape.h"

class PBitmap;

class qvShape : public PShape {
 public:
  // Copies image: the caller may destroy it as soon as this returns. An image without a bitmap
  // gives a 0 x 0 sprite that moves and draws nothing.
  qvShape(const PBitmap& image, float vx, float vy, float vscale, int index);
  ~qvShape() override;

  // At the rounded position, natural size: scale plays no part in GDI frames.
  void draw(HDC dc) override;

  PBitmap* bitmap;  // owned
};
