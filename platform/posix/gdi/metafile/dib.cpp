// Checks on the DIBs that records carry, before GDI reads them: GDI trusts a DIB's header to
// describe the memory behind it, so a record's DIB is measured against the record first.
#include "playback.h"
#include "../../image_limits.h"

#include <cstdlib>

namespace qvwin::metafile {

namespace {

// Reads a DIB header byte by byte into a shape, refuses layouts it does not support, and derives
// sizes and a colour from that shape. dibInfoSize must accept the header against its real length
// first, because the other two public functions are given no header length.
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

struct DibShape {
  std::int64_t width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t imageSize = 0;
  std::size_t headerSize = 0, colours = 0, entrySize = 4, masks = 0;
};

// Fills the shape and returns whether header, masks and colour table fit in the available bytes.
// On failure the shape may be half filled.
bool shapeOf(const unsigned char* info, std::size_t available, UINT usage, DibShape& s) {
  if (!info || available < 12) return false;
  s.headerSize = u32(info);
  if (s.headerSize == 12) {
    s.width = u16(info + 4);
    s.height = u16(info + 6);
    s.bits = u16(info + 10);
    s.entrySize = 3;
  } else if (s.headerSize >= 40 && s.headerSize <= 4096 && available >= 40) {
    s.width = std::int32_t(u32(info + 4));
    s.height = std::int32_t(u32(info + 8));
    s.bits = u16(info + 14);
    s.compression = u32(info + 16);
    s.imageSize = u32(info + 20);
    const std::uint32_t used = u32(info + 32);
    // Testing the depth first keeps the shift in range.
    if (s.bits <= 8 && used > (1u << s.bits)) return false;
    s.colours = used;
    // A 40-byte header is followed by three 4-byte colour masks; longer headers hold the masks
    // themselves.
    if (s.compression == BI_BITFIELDS && s.headerSize == 40) s.masks = 12;
  } else {
    return false;
  }
  // The table then holds 16-bit palette indices instead of colours.
  if (usage == DIB_PAL_COLORS) s.entrySize = 2;
  switch (s.bits) {
    case 1:
    case 4:
    case 8:
      // Zero stands for a full table, 256 entries at 8 bits.
      if (s.colours == 0) s.colours = std::size_t(1) << s.bits;
      break;
    case 16:
    case 24:
    case 32:
      if (s.colours > 256) return false;
      break;
    default:
      return false;
  }
  const bool compressionFits = s.compression == BI_RGB ||
                               (s.compression == BI_RLE8 && s.bits == 8) ||
                               (s.compression == BI_RLE4 && s.bits == 4) ||
                               (s.compression == BI_BITFIELDS && (s.bits == 16 || s.bits == 32));
  if (!compressionFits) return false;
  // A negative height marks a top-down DIB. Height is already 64-bit, so even the lowest 32-bit
  // value has an absolute value, and the product cannot overflow.
  const std::int64_t w = s.width, h = std::llabs(s.height);
  if (w <= 0 || h == 0 || w * h > maxDecodedPixels()) return false;
  // An 8-bit DIB with a 40-byte header and a full table needs 40 + 256 * 4 = 1064 bytes.
  return s.headerSize + s.masks + s.colours * s.entrySize <= available;
}

}  // namespace

std::size_t dibInfoSize(const unsigned char* info, std::size_t available, UINT usage) {
  DibShape s;
  if (!shapeOf(info, available, usage, s)) return 0;
  return s.headerSize + s.masks + s.colours * s.entrySize;
}

bool dibBitsFit(const unsigned char* info, std::size_t bitsSize) {
  DibShape s;
  // The length passed is the most that shapeOf's limits can add up to, so its final size test
  // cannot fail here.
  if (!shapeOf(info, 4096 + 256 * 4 + 12, DIB_RGB_COLORS, s)) return false;
  if (s.compression == BI_RLE8 || s.compression == BI_RLE4)
    return s.imageSize > 0 && s.imageSize <= bitsSize;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
  const std::int64_t stride = (s.width * s.bits + 31) / 32 * 4;
  return stride * std::llabs(s.height) <= std::int64_t(bitsSize);
}

// The bits must have passed dibBitsFit. Palette-indexed, compressed or refused DIBs give black.
COLORREF dibFirstColour(const unsigned char* info, const unsigned char* bits, UINT usage) {
  DibShape s;
  if (!shapeOf(info, 4096 + 256 * 4 + 12, usage, s) || usage == DIB_PAL_COLORS ||
      s.compression != BI_RGB)
    return 0;
  // The first pixel in memory is the bottom-left one of a bottom-up DIB; a pattern is the same
  // everywhere, so any of its pixels stands for its colour.
  const unsigned char* table = info + s.headerSize + s.masks;
  auto entry = [&](unsigned index) -> COLORREF {
    // A pixel may name an entry past a short table; it counts as black.
    if (index >= s.colours) return 0;
    const unsigned char* e = table + index * s.entrySize;
    return RGB(e[2], e[1], e[0]);
  };
  switch (s.bits) {
    case 1:
      // The leftmost pixel is in the highest bits of the byte.
      return entry(bits[0] >> 7);
    case 4:
      return entry(bits[0] >> 4);
    case 8:
      return entry(bits[0]);
    case 16: {
      const unsigned v = u16(bits);  // 5-5-5
      // Scales 0 to 31 up to 0 to 255, so 16 becomes 131.
      return RGB((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    default:
      return RGB(bits[2], bits[1], bits[0]);
  }
}

}  // namespace qvwin::metafile
