// Frame pixels into a visual's pixels: the general path looks each component up in a table made
// from the masks and stores the bytes in the visual's order; the fast paths compute the common
// layouts with shifts, in loops the compiler vectorises.
#include "convert.h"

#include <bit>

namespace qvwin::display {

namespace {

constexpr bool kBigEndian = std::endian::native == std::endian::big;

// An 8-bit level widened or narrowed to `width` bits.
std::uint32_t scaleLevel(std::uint32_t level, int width) {
  if (width <= 8) return level >> (8 - width);
  std::uint64_t repeated = 0;
  int have = 0;
  while (have < width) {
    repeated = (repeated << 8) | level;
    have += 8;
  }
  return std::uint32_t(repeated >> (have - width));
}

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  std::uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

void fillTable(std::uint32_t (&table)[256], std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  for (std::uint32_t level = 0; level < 256; ++level)
    table[level] = scaleLevel(level, width) << shift;
}

}  // namespace

PixelLayout frameLayout() {
  PixelLayout layout;
  layout.msbFirst = kBigEndian;
  return layout;
}

bool sameLayout(const PixelLayout& a, const PixelLayout& b) {
  return a.bitsPerPixel == b.bitsPerPixel && a.red == b.red && a.green == b.green &&
         a.blue == b.blue && (a.msbFirst == b.msbFirst || a.bitsPerPixel == 8);
}

bool convertible(const PixelLayout& layout) {
  const int bpp = layout.bitsPerPixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const std::uint64_t inside = (std::uint64_t(1) << bpp) - 1;
  for (std::uint32_t mask : {layout.red, layout.green, layout.blue})
    if (!contiguous(mask) || mask > inside) return false;
  return (layout.red & layout.green) == 0 && (layout.red & layout.blue) == 0 &&
         (layout.green & layout.blue) == 0;
}

// Each row function converts `width` pixels of one row; the rows' skeleton is convert's.
struct FastPaths {
  static void to565(const PixelConverter&, const std::uint32_t* in, std::uint8_t* out,
                    int width) {
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = in[x];
      o[x] = std::uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
    }
  }

  static void to555(const PixelConverter&, const std::uint32_t* in, std::uint8_t* out,
                    int width) {
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = in[x];
      o[x] = std::uint16_t(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
    }
  }

  // Ten bits a component: the 8-bit level, then its top two bits again.
  static void to2101010(const PixelConverter&, const std::uint32_t* in, std::uint8_t* out,
                        int width) {
    auto* o = reinterpret_cast<std::uint32_t*>(out);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = in[x];
      o[x] = ((p & 0xFF0000) << 6) | ((p & 0xC00000) >> 2) | ((p & 0xFF00) << 4) |
             ((p & 0xC000) >> 4) | ((p & 0xFF) << 2) | ((p & 0xC0) >> 6);
    }
  }
};

namespace {

struct FastPath {
  int bitsPerPixel;
  std::uint32_t red, green, blue;
  void (*row)(const PixelConverter&, const std::uint32_t*, std::uint8_t*, int);
  const char* name;
};

// In the machine's byte order only: they store whole words. Frames in our own layout need no
// path at all: they are the image.
const FastPath kFastPaths[] = {
    {16, 0xF800, 0x07E0, 0x001F, FastPaths::to565, "8888_to_565"},
    {16, 0x7C00, 0x03E0, 0x001F, FastPaths::to555, "8888_to_555"},
    {32, 0x3FF00000, 0x000FFC00, 0x000003FF, FastPaths::to2101010, "8888_to_2101010"},
};

}  // namespace

PixelConverter::PixelConverter(const PixelLayout& layout, bool general) : layout_(layout) {
  fillTable(redOf_, layout.red);
  fillTable(greenOf_, layout.green);
  fillTable(blueOf_, layout.blue);
  if (general || layout.msbFirst != kBigEndian) return;
  for (const FastPath& f : kFastPaths) {
    if (f.bitsPerPixel == layout.bitsPerPixel && f.red == layout.red &&
        f.green == layout.green && f.blue == layout.blue) {
      row_ = f.row;
      name_ = f.name;
      return;
    }
  }
}

void PixelConverter::generalRow(const PixelConverter& self, const std::uint32_t* in,
                                std::uint8_t* out, int width) {
  const int bytes = self.layout_.bitsPerPixel / 8;
  const bool msbFirst = self.layout_.msbFirst;
  for (int x = 0; x < width; ++x, out += bytes) {
    const std::uint32_t p = in[x];
    const std::uint32_t v =
        self.redOf_[(p >> 16) & 0xFF] | self.greenOf_[(p >> 8) & 0xFF] | self.blueOf_[p & 0xFF];
    for (int b = 0; b < bytes; ++b) {
      const int shift = msbFirst ? 8 * (bytes - 1 - b) : 8 * b;
      out[b] = std::uint8_t(v >> shift);
    }
  }
}

void PixelConverter::convert(const Frame& from, std::uint8_t* to, int stride,
                             const RECT& rect) const {
  const int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  const int bytes = layout_.bitsPerPixel / 8;
  const auto* in = reinterpret_cast<const std::uint8_t*>(from.pixels) +
                   std::ptrdiff_t(rect.top) * from.stride + std::ptrdiff_t(rect.left) * 4;
  std::uint8_t* out = to + std::ptrdiff_t(rect.top) * stride + std::ptrdiff_t(rect.left) * bytes;
  while (height--) {
    row_(*this, reinterpret_cast<const std::uint32_t*>(in), out, width);
    in += from.stride;
    out += stride;
  }
}

}  // namespace qvwin::display
