// The DIB reader behind LoadImageW, SetDIBits, StretchDIBits and SetDIBitsToDevice: headers,
// masks, colour tables and pixels at 1, 4, 8, 16, 24 and 32 bits, uncompressed or RLE.
#include "dib.h"
#include "objects.h"

#include <cstring>

namespace qvwin::gdi {

namespace {

// The bytes are combined one by one, so p may have any alignment and the result is little-endian
// on every host: 34 12 reads as 0x1234.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before it is shifted; as an int, a fourth byte of 0x80 or
  // more would run into the sign bit.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::int32_t i32(const std::uint8_t* p) { return std::int32_t(u32(p)); }

bool contiguous(std::uint32_t mask) {
  // The test for zero also keeps the loop below from running forever. An empty mask is accepted
  // because channel() turns it into 0.
  if (!mask) return true;
  while (!(mask & 1)) mask >>= 1;
  // After the low zeros are gone, a single run of ones shares no bit with its successor: 0xF800
  // becomes 0x1F, and 0x1F & 0x20 is 0. A mask with a gap such as 5 gives 5 & 6 = 4 and fails.
  return (mask & (mask + 1)) == 0;
}

// One channel of a bit-field pixel widened (or narrowed) to 8 bits by repeating its bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The bound of 32 matters for a mask that reaches bit 31, where the next shift would be as wide
  // as the type.
  int bits = 0;
  while (bits + shift < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  std::uint32_t v = (pixel & mask) >> shift;
  // Wide channels keep their top eight bits, narrower ones are repeated downwards so that full
  // intensity stays full: five bits of 31 give 248 | 7 = 255, and 22 gives 176 | 5 = 181.
  if (bits >= 8) return v >> (bits - 8);
  std::uint32_t r = 0;
  for (int filled = 0; filled < 8; filled += bits) r |= (v << (8 - bits)) >> filled;
  return r & 0xFF;
}

}  // namespace

bool readDibFormat(const void* info, std::size_t size, UINT usage, const Palette* palette,
                   DibFormat& f) {
  // The result starts from defaults and is filled in as parsing goes on, so after a false return
  // it may be half filled and must not be used.
  f = DibFormat{};
  const auto* p = static_cast<const std::uint8_t*>(info);
  if (!p || size < 12) return false;
  const std::uint32_t headerSize = u32(p);
  std::size_t tableEntry = 4;
  DWORD clrUsed = 0;
  // The 12-byte header has unsigned 16-bit dimensions and three-byte colour entries. It has no
  // compression field, so BI_RGB and bottom-up order stay as set by the defaults.
  if (headerSize == 12) {
    f.width = u16(p + 4);
    f.height = u16(p + 6);
    if (u16(p + 8) != 1) return false;
    f.bitCount = u16(p + 10);
    tableEntry = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
             headerSize == 124) {
    if (size < headerSize) return false;
    std::int32_t w = i32(p + 4), h = i32(p + 8);
    if (u16(p + 12) != 1) return false;
    f.bitCount = u16(p + 14);
    f.compression = u32(p + 16);
    f.imageBytes = u32(p + 20);
    clrUsed = u32(p + 32);
    // The most negative height is refused here because negating it below would overflow.
    if (w <= 0 || h == 0 || h == std::int32_t(0x80000000)) return false;
    f.width = w;
    f.topDown = h < 0;
    f.height = h < 0 ? -h : h;
  } else {
    return false;
  }
  if (f.width <= 0 || f.height <= 0) return false;
  // Divided, not multiplied: two header fields near 2^31 overflow even a 64-bit product.
  if (f.width > kMaxBitmapBytes / 4 / f.height) return false;

  std::size_t offset = headerSize;
  switch (f.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      // Uncompressed data suits all four depths. The RLE formats each belong to one depth and must
      // be bottom-up, since runRle() counts rows from the bottom.
      if (f.compression == BI_RGB) break;
      if (f.compression == BI_RLE8 && f.bitCount == 8 && !f.topDown) break;
      if (f.compression == BI_RLE4 && f.bitCount == 4 && !f.topDown) break;
      return false;
    case 16:
    case 32:
      if (f.compression == BI_RGB) {
        if (f.bitCount == 16) {
          f.masks[0] = 0x7C00;
          f.masks[1] = 0x03E0;
          f.masks[2] = 0x001F;
        } else {
          f.masks[0] = 0xFF0000;
          f.masks[1] = 0x00FF00;
          f.masks[2] = 0x0000FF;
        }
        break;
      }
      if (f.compression != BI_BITFIELDS || headerSize == 12) return false;
      // A 40-byte header is followed by the three masks; the longer ones hold them.
      if (headerSize == 40) {
        // With the 40-byte header the masks take bytes 40 to 51, so what follows starts at 52. In
        // longer headers the masks sit at the same offset but inside the header, and offset stays
        // as it was.
        if (size < 52) return false;
        offset = 52;
      }
      for (int i = 0; i < 3; ++i) f.masks[i] = u32(p + 40 + 4 * i);
      // channel() measures a mask from its lowest set bit up to the first gap, so each mask must
      // be one run, and no two may claim the same bit.
      for (int i = 0; i < 3; ++i) {
        if (!contiguous(f.masks[i])) return false;
        for (int k = i + 1; k < 3; ++k)
          if (f.masks[i] & f.masks[k]) return false;
      }
      if (f.bitCount == 16 && ((f.masks[0] | f.masks[1] | f.masks[2]) >> 16)) return false;
      break;
    default:
      return false;
  }

  if (f.bitCount <= 8) {
    const DWORD full = DWORD(1) << f.bitCount;
    // A count of 0 means a full table. Larger counts are cut to what the depth can index, 16 for 4
    // bits, which also keeps the writes inside colours[256].
    DWORD entries = headerSize == 12 || clrUsed == 0 ? full : clrUsed;
    if (entries > full) entries = full;
    const std::size_t entrySize = usage == DIB_PAL_COLORS && headerSize != 12 ? 2 : tableEntry;
    if (offset + entries * entrySize > size) return false;
    for (DWORD i = 0; i < entries; ++i) {
      const std::uint8_t* e = p + offset + i * entrySize;
      if (entrySize == 2) {
        WORD index = u16(e);
        // Without a palette, or with an index beyond its end, the entry stays 0 and the pixel
        // comes out black.
        if (palette && index < palette->entries.size()) {
          const PALETTEENTRY& pe = palette->entries[index];
          f.colours[i] =
              (std::uint32_t(pe.peRed) << 16) | (std::uint32_t(pe.peGreen) << 8) | pe.peBlue;
        }
      } else {
        f.colours[i] = (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
      }
    }
    // Entries after a short table remain 0, so pixels that index past it decode as black.
    f.colourCount = int(entries);
    offset += entries * entrySize;
  } else if (clrUsed && headerSize != 12) {
    // Deeper bitmaps may carry a palette for display on palette devices: skipped.
    if (clrUsed > 0x10000) return false;
    offset += std::size_t(clrUsed) * 4;
  }
  f.headerBytes = offset;
  // Rows round up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, hence 3 words or 12
  // bytes.
  f.rowBytes = std::size_t((std::int64_t(f.width) * f.bitCount + 31) / 32 * 4);
  return true;
}

std::int64_t uncompressedBytes(const DibFormat& f) { return std::int64_t(f.rowBytes) * f.height; }

namespace {

void decodeRow(const DibFormat& f, const std::uint8_t* in, std::uint32_t* out) {
  const int w = f.width;
  switch (f.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) out[x] = f.colours[(in[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (int x = 0; x < w; ++x) out[x] = f.colours[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = f.colours[in[x]];
      break;
    case 24:
      for (int x = 0; x < w; ++x)
        out[x] =
            (std::uint32_t(in[3 * x + 2]) << 16) | (std::uint32_t(in[3 * x + 1]) << 8) | in[3 * x];
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        std::uint32_t v = u16(in + 2 * x);
        out[x] =
            (channel(v, f.masks[0]) << 16) | (channel(v, f.masks[1]) << 8) | channel(v, f.masks[2]);
      }
      break;
    case 32:
      if (f.compression == BI_RGB) {
        // Copying whole words keeps the top byte, which the mask path below would drop.
        std::memcpy(out, in, std::size_t(w) * 4);
      } else {
        for (int x = 0; x < w; ++x) {
          std::uint32_t v = u32(in + 4 * x);
          out[x] = (channel(v, f.masks[0]) << 16) | (channel(v, f.masks[1]) << 8) |
                   channel(v, f.masks[2]);
        }
      }
      break;
  }
}

// Runs the RLE stream; with out null it only checks that the stream is whole.
bool runRle(const DibFormat& f, const std::uint8_t* in, std::size_t size, std::uint32_t* out,
            std::ptrdiff_t pitch) {
  const bool four = f.compression == BI_RLE4;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](unsigned index) {
    if (out && x < f.width && y < f.height)
      out[(f.height - 1 - y) * pitch + x] = f.colours[index & (four ? 0xF : 0xFF)];
    ++x;
  };
  std::size_t i = 0;
  while (i + 2 <= size) {
    unsigned count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its byte, high half first: count 5 with 0x12
      // gives 1 2 1 2 1.
      for (unsigned k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta
        if (i + 2 > size) return false;
        // Pixels jumped over are not written and keep the fill from decodeDib(). The position may
        // leave the image; put() then drops the pixels but still advances x.
        x += in[i];
        y += in[i + 1];
        i += 2;
        break;
      default: {  // absolute run, padded to 16 bits
        // Five 4-bit pixels take 3 bytes of data, and i then moves on by 4 to stay on a 16-bit
        // boundary.
        std::size_t bytes = four ? (value + 1) / 2 : value;
        if (i + bytes > size) return false;
        for (unsigned k = 0; k < value; ++k)
          put(four ? ((k & 1) ? in[i + k / 2] & 0xF : in[i + k / 2] >> 4) : in[i + k]);
        i += (bytes + 1) & ~std::size_t(1);
        break;
      }
    }
  }
  return false;  // no end-of-bitmap mark
}

}  // namespace

bool decodeDib(const DibFormat& f, const void* bits, std::size_t size, std::uint32_t* out,
               std::ptrdiff_t outPitch, std::uint32_t skipped) {
  const auto* in = static_cast<const std::uint8_t*>(bits);
  if (!in) return false;
  if (f.compression == BI_RLE4 || f.compression == BI_RLE8) {
    // The dry run comes first so that a broken stream leaves out untouched.
    if (!runRle(f, in, size, nullptr, outPitch)) return false;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) out[y * outPitch + x] = skipped;
    return runRle(f, in, size, out, outPitch);
  }
  if (std::uint64_t(uncompressedBytes(f)) > size) return false;
  for (int r = 0; r < f.height; ++r) {
    int row = f.topDown ? r : f.height - 1 - r;
    decodeRow(f, in + std::size_t(r) * f.rowBytes, out + std::ptrdiff_t(row) * outPitch);
  }
  return true;
}

}  // namespace qvwin::gdi
