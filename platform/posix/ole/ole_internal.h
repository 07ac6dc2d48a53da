// Private to platform/posix/ole: the decoded raster image and the picture objects that
// OleLoadPicture hands out.
#pragma once

#include "../include/qvwin/kernel.h"
#include "../include/qvwin/metafile.h"
#include "../include/qvwin/ole.h"

#include <cstdint>
#include <vector>

namespace qvwin::ole {

// Pixels are 0x00RRGGBB, rows top-down. When transparent, the pixels that were transparent
// hold key and no other pixel does.
struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool transparent = false;
  std::uint32_t key = 0;
};

// Alpha below this is transparent, at or above it opaque.
constexpr int kAlphaThreshold = 128;
// Decodes any format gdk-pixbuf reads (the first frame of an animation) within the limits of
// pixbuf/; false otherwise.
bool decodeRaster(const unsigned char* data, std::size_t size, RasterImage& out);

// The key for transparent pixels: magenta unless an opaque pixel has it, else the first
// colour counting down from white that none has. used[i] tells whether colour i occurs.
std::uint32_t freeColour(const std::vector<bool>& used);

// New pictures with one reference; null when the GDI objects cannot be made. An icon picture
// (PICTYPE_ICON) is drawn only by Render, its transparent pixels leaving the DC as it was.
IPicture* newBitmapPicture(RasterImage image, std::vector<unsigned char> original, bool icon);
// A placeable Windows metafile: bounds and units per inch from its header.
IPicture* newMetafilePicture(HMETAFILE metafile, RECT bounds, int unitsPerInch,
                             std::vector<unsigned char> original);
// An enhanced metafile sized by its frame (0.01 mm).
IPicture* newEnhancedMetafilePicture(HENHMETAFILE metafile, RECT frame,
                                     std::vector<unsigned char> original);

}  // namespace qvwin::ole
