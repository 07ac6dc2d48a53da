// PTraspBitmap: draws a PBitmap with the colour of its top-left pixel left out, by
// TransparentBlt on the NT family and by a monochrome mask on Windows 95, 98 and Me.
#pragma once

#include <cstdint>

#include "imaging/PBitmap.h"

class PTraspBitmapBase {
 public:
  explicit PTraspBitmapBase(const POINT& at) : x(at.x), y(at.y) {}
  virtual ~PTraspBitmapBase() = default;
  virtual void draw(HDC dc) = 0;
  // Fills out with the rectangle the drawing covers and returns it.
  virtual RECT& getRect(RECT& out) = 0;

  std::int32_t x;
  std::int32_t y;
};

class PTraspBitmap : public PTraspBitmapBase {
 public:
  // bitmap may be null; with ownsBitmap it is deleted with this object.
  PTraspBitmap(PBitmap* bitmap, const POINT& at, bool ownsBitmap);
  PTraspBitmap(const PTraspBitmap&) = delete;
  PTraspBitmap& operator=(const PTraspBitmap&) = delete;
  ~PTraspBitmap() override;

  // Nothing is drawn without an image; failures of the GDI calls are not reported.
  void draw(HDC dc) override;
  // All zero without an image.
  RECT& getRect(RECT& out) override;

  // The two ways of drawing, each usable on every system so that they can be compared.
  void drawWithTransparentBlt(HDC dc, const PBitmap& image) const;
  void drawWithMask(HDC dc, const PBitmap& image) const;

  PBitmap* bitmap;
  bool ownsBitmap;

 private:
  void drawTransparent(HDC dc, const PBitmap& image) const;
};

// Composes sprite over background inside sprite: a mask of sprite's top-left colour, then
// SRCAND, DSTINVERT, SRCAND and SRCPAINT. Both bitmaps are w x h of sprite and selected
// into no DC.
void maskBlend(HDC dc, HBITMAP sprite, HBITMAP background);
