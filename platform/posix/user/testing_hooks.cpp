// The USER side of the test controls: reading what a window shows.
#include "user_internal.h"

#include "../testing.h"

#include <cstring>

// Copies the frame while USER's lock is held, so the result no longer depends on the window. An
// unknown handle, a window without a surface or a frame without pixels gives back the default
// WindowPixels.
qvtest::WindowPixels qvtest::readWindowPixels(HWND window) {
  using namespace qvwin::user;
  WindowPixels out;
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(window);
  if (!w || !w->surface) return out;
  qvwin::display::Frame f = qvwin::display::backend().frame(w->surface);
  if (!f.pixels) return out;
  out.width = f.width;
  out.height = f.height;
  out.pixels.resize(std::size_t(f.width) * std::size_t(f.height));
  // Row by row, because stride counts bytes and may differ from width * 4, while the output rows
  // are packed.
  for (int y = 0; y < f.height; ++y)
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(f.width),
                reinterpret_cast<const unsigned char*>(f.pixels) + std::ptrdiff_t(y) * f.stride,
                std::size_t(f.width) * 4);
  return out;
}
