// Private to platform/posix/gdi: reading device-independent bitmaps (headers, colour tables and
// pixels of every supported depth and compression) into 32-bit pixels. Never reads outside the
// sizes it is given.
#pragma once

#include "../include/qvwin/gdi.h"

#include <cstddef>
#include <cstdint>

namespace qvwin::gdi {

struct Palette;

struct DibFormat {
  int width = 0;
  int height = 0;  // rows, positive
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  std::uint32_t colours[256] = {};     // 0x00RRGGBB
  int colourCount = 0;
  std::size_t headerBytes = 0;  // header, masks and colour table
  std::size_t rowBytes = 0;     // uncompressed rows, padded to 32 bits
  DWORD imageBytes = 0;         // biSizeImage as given (the data size of RLE bitmaps)
};

// Reads a BITMAPCOREHEADER, BITMAPINFOHEADER, V4 or V5 header with its masks and colour table
// from `size` bytes. DIB_PAL_COLORS tables index `palette`. False for anything malformed or
// unsupported, or when the pixel count exceeds what a bitmap may hold.
bool readDibFormat(const void* info, std::size_t size, UINT usage, const Palette* palette,
                   DibFormat& out);

// The bytes the pixel data of an uncompressed DIB takes (rows padded to 32 bits).
std::int64_t uncompressedBytes(const DibFormat& f);

// Decodes rows into `out` (width words per row, `outPitch` words apart, top row first). For
// RLE the data must end with its end-of-bitmap mark inside `size`; pixels that the RLE data
// skips take `skipped`. 32-bit BI_RGB pixels keep their top byte. False when the data is short
// or malformed.
bool decodeDib(const DibFormat& f, const void* bits, std::size_t size, std::uint32_t* out,
               std::ptrdiff_t outPitch, std::uint32_t skipped = 0);

}  // namespace qvwin::gdi
