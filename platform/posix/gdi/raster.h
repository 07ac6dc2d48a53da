// Private to platform/posix/gdi: coverage masks for lines, shapes and text. Cairo fills and
// strokes paths into an 8-bit mask without anti-aliasing (a pixel is covered when its centre
// is inside); thin lines are stepped here pixel by pixel; the mask then reaches the DC's pixels
// through its binary raster operation.
#pragma once

#include "objects.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace qvwin::gdi {

enum Cover : std::uint8_t {
  kNone = 0,
  kGap = 1,    // the gaps of a styled line, or a text background: the background colour
  kInk = 255,  // the pen, brush or text colour
};

class Mask {
 public:
  // A mask over the device rectangle `box` (empty when the box is).
  explicit Mask(const RECT& box);
  ~Mask();
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;

  bool empty() const { return width_ <= 0 || height_ <= 0; }
  const RECT& box() const { return box_; }
  // A cairo context in device coordinates that paints kInk where it fills or strokes.
  cairo_t* cairo();
  // Makes what cairo drew readable; call before get() and after cairo() was used.
  void sync() const;
  std::uint8_t get(int x, int y) const;
  void set(int x, int y, std::uint8_t cover);  // ignored outside the box
  void clear();
  // Keeps only the pixels that are covered and have a 4-neighbour that is not (the outline of a
  // region one pixel wide), or only those that have none (the inside).
  void keepBoundary(bool boundary);

 private:
  RECT box_{};
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<std::uint8_t> data_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Cairo takes coordinates in 24.8 fixed point: points far outside the bitmap are pulled in to
// a distance that still lies beyond every bitmap.
double clampForCairo(double v);

struct Ink {
  std::uint32_t ink;  // value for kInk pixels (valueForColour of the target)
  std::uint32_t gap;  // value for kGap pixels
  bool drawGaps;
  int rop2;
};

// Writes the covered pixels of the mask inside `clip` and returns what changed.
RECT compositeMask(const Mask& mask, const Surface& target, const RECT& clip, const Ink& ink);

// A pen's dash pattern in pixels (on, off, on, off ...); empty for a solid line.
std::vector<int> dashPattern(int penStyle);

// Steps a one-pixel line from a to b, leaving out b, as LineTo does. `dashPos` is the position
// in the pattern, carried from one segment to the next.
void thinLine(Mask& mask, POINT a, POINT b, const std::vector<int>& dashes, std::int64_t& dashPos);

// The rectangle a shape may touch, in device coordinates, cut down to the clip box plus a
// margin of one pixel (so that outlines of clipped shapes stay right at the edge).
RECT maskBox(const RECT& bounds, const RECT& clip);

}  // namespace qvwin::gdi
