// Pictures larger than the screen are fitted to it when they are loaded: scaled down, aspect
// kept, never up. Also the EXIF orientation that makes a camera's picture upright. Pixels are
// 32-bit with the colour in the low 24 bits, rows top-down.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <vector>

namespace fitting {

struct Pixels {
  LONG width = 0;
  LONG height = 0;
  std::vector<std::uint32_t> data;  // width * height, row after row from the top

  std::uint32_t at(LONG x, LONG y) const { return data[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The size a picture of this size is shown at: unchanged when neither side exceeds the bound,
// else scaled by the one factor that makes it fit, at least 1 x 1.
SIZE fittedSize(SIZE picture, SIZE bound);

// The primary screen's size, which every loaded picture is fitted to.
SIZE screenBound();

// The size of the picture once upright: orientations 5 to 8 swap the sides.
SIZE orientedSize(SIZE stored, int orientation);

// Makes the pixels upright for an EXIF orientation (1 to 8, anything else is 1).
void orient(Pixels& pixels, int orientation);

// The pixels area-averaged down to size (no side larger than the source's). The colours of the
// top-left and bottom-left corners are the keys that the sprites make transparent, so they
// take no part in an average: a pixel mostly covered by a key becomes that key, any other the
// mean of its other pixels, moved off a key colour it would happen to equal. The two corners
// keep their colours, so the keys stay what they were. Without a key-coloured fringe, a keyed
// sprite keeps a clean edge.
Pixels areaAverage(const Pixels& source, SIZE size);

// A bitmap's pixels, 32-bit and top-down; false when GDI cannot give them.
bool readPixels(HBITMAP bitmap, Pixels& out);

// The pixels as a new bitmap compatible with the screen (the caller owns it); null on failure.
HBITMAP bitmapFromPixels(const Pixels& pixels);

}  // namespace fitting
