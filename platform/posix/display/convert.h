// Frames (0x00RRGGBB words) converted into the pixels of a TrueColor visual: one general path
// driven by the visual's masks, and a short table of fast paths for the common layouts, which
// give exactly the general path's pixels.
#pragma once

#include "display.h"

#include <cstdint>

namespace qvwin::display {

// How a visual stores a pixel in memory.
struct PixelLayout {
  int bitsPerPixel = 32;  // 8, 16, 24 or 32
  std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
  bool msbFirst = false;  // the byte order of a pixel's bytes
};

// The layout of our frames on this machine: frames in it need no conversion.
PixelLayout frameLayout();
bool sameLayout(const PixelLayout& a, const PixelLayout& b);
// Masks that are contiguous, non-empty, disjoint and inside the pixel; a supported size.
bool convertible(const PixelLayout& layout);

// Components narrower than 8 bits keep their top bits; wider ones repeat theirs below, so
// white stays white.
class PixelConverter {
 public:
  // The layout must be convertible. With general, the fast paths are not used (for tests).
  explicit PixelConverter(const PixelLayout& layout, bool general = false);
  // Converts the rectangle, which must lie inside both, from the frame into pixels of the
  // layout whose rows start `stride` bytes apart. Allocates nothing.
  void convert(const Frame& from, std::uint8_t* to, int stride, const RECT& rect) const;
  // The name of the path in use ("general" or the fast path's), for tests.
  const char* pathName() const { return name_; }

 private:
  using RowFunction = void (*)(const PixelConverter& self, const std::uint32_t* in,
                               std::uint8_t* out, int width);
  static void generalRow(const PixelConverter& self, const std::uint32_t* in, std::uint8_t* out,
                         int width);

  PixelLayout layout_;
  // The pixel value of each 8-bit red, green and blue level.
  std::uint32_t redOf_[256]{}, greenOf_[256]{}, blueOf_[256]{};
  RowFunction row_ = generalRow;
  const char* name_ = "general";
};

}  // namespace qvwin::display
