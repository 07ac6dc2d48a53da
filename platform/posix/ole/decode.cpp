// Raster pictures through gdk-pixbuf's loader, from memory, with transparency turned into a
// key colour that no opaque pixel has.
#include "ole_internal.h"

#include "../pixbuf/pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qvwin::ole {

namespace {

bool copyPixels(GdkPixbuf* pixbuf, RasterImage& out) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // The alpha byte p[3] is read below, so an image with alpha needs four channels. The check runs
  // before out is touched.
  if (width <= 0 || height <= 0 || channels < (alpha ? 4 : 3)) return false;
  const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
  out.width = width;
  out.height = height;
  out.pixels.assign(std::size_t(width) * height, 0);
  std::vector<bool> transparent;
  if (alpha) transparent.assign(out.pixels.size(), false);
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    // Rows may end in padding, so they are found by the stride and not by width times channels.
    const guchar* row = bytes + std::size_t(y) * stride;
    std::uint32_t* target = out.pixels.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + std::size_t(x) * channels;
      target[x] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      // Partial transparency is not kept: alpha 127 counts as transparent, 128 as opaque. The
      // pixel is only marked here, because the key cannot be chosen until every opaque colour is
      // known.
      if (alpha && p[3] < kAlphaThreshold) {
        transparent[std::size_t(y) * width + x] = true;
        anyTransparent = true;
      }
    }
  }
  if (!anyTransparent) return true;
  // One bit for each 24-bit colour, 2 MB in all, indexed by the pixel value. Colours of
  // transparent pixels are left out, as the key overwrites them.
  std::vector<bool> used(std::size_t(1) << 24, false);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    if (!transparent[i]) used[out.pixels[i]] = true;
  out.transparent = true;
  out.key = freeColour(used);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    if (transparent[i]) out.pixels[i] = out.key;
  return true;
}

}  // namespace

// used must have 2^24 entries. With magenta and white both taken, the result is 0xFFFFFE if that
// is free.
std::uint32_t freeColour(const std::vector<bool>& used) {
  constexpr std::uint32_t magenta = 0xFF00FF;
  if (!used[magenta]) return magenta;
  // An image has fewer than 2^24 pixels here, so some colour is always free.
  for (std::uint32_t c = 0xFFFFFF;; --c)
    if (!used[c]) return c;
}

bool decodeRaster(const unsigned char* data, std::size_t size, RasterImage& out) {
  // Resetting first means that a failed load leaves an empty image, not the caller's earlier one.
  out = RasterImage{};
  pixbuf::Pixbuf pixbuf;
  if (pixbuf::load(data, size, pixbuf::Request{}, pixbuf) != pixbuf::Outcome::decoded) return false;
  if (copyPixels(pixbuf.get(), out)) return true;
  out = RasterImage{};
  return false;
}

}  // namespace qvwin::ole
