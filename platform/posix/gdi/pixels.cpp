// Pixel values of the three formats, colour matching and the raster-operation truth tables.
#include "pixels.h"

#include <cstdlib>
#include <cstring>

namespace qvwin::gdi {

namespace {

// Squared distance over the three low bytes, at most 3 * 255 * 255 = 195075. The top byte is
// ignored.
std::int64_t distance2(std::uint32_t a, std::uint32_t b) {
  std::int64_t dr = std::int64_t((a >> 16) & 0xFF) - std::int64_t((b >> 16) & 0xFF);
  std::int64_t dg = std::int64_t((a >> 8) & 0xFF) - std::int64_t((b >> 8) & 0xFF);
  std::int64_t db = std::int64_t(a & 0xFF) - std::int64_t(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::uint32_t valueForColour(const Surface& s, COLORREF colour) {
  std::uint32_t pixel = pixelFromColour(colour);
  if (!s.oneBit()) return pixel;
  // With a black and white table, 0x808080 is nearer to white (3 * 127² against 3 * 128²) and
  // gives ones, while 0x7F7F7F gives zeros.
  return distance2(pixel, s.colours[1]) < distance2(pixel, s.colours[0]) ? ~0u : 0u;
}

std::uint32_t readValue(const Surface& s, int x, int y) {
  const std::uint8_t* row = s.row(y);
  if (!s.oneBit()) return reinterpret_cast<const std::uint32_t*>(row)[x];
  return (row[x >> 3] >> (7 - (x & 7))) & 1 ? ~0u : 0u;
}

void writeValue(const Surface& s, int x, int y, std::uint32_t value) {
  std::uint8_t* row = s.row(y);
  if (!s.oneBit()) {
    reinterpret_cast<std::uint32_t*>(row)[x] = value;
    return;
  }
  std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
  // Only the lowest bit of the value counts, so the whole-word results of rop2 and rop3 can be
  // stored as they are.
  if (value & 1)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= std::uint8_t(~bit);
}

void settleZero(const Surface& s) {
  if (!s.zeroPending) return;
  s.zeroPending = false;
  const std::size_t rowBytes = std::size_t(std::abs(s.pitch));
  // The fill must start at the lowest address, which for a negative pitch is the bottom row: with
  // pitch -8 and height 3, top is at byte 16 of the 24 and row(2) at byte 0.
  std::uint8_t* first = s.pitch >= 0 ? s.top : s.row(s.height - 1);
  std::memset(first, 0, rowBytes * std::size_t(s.height));
}

COLORREF colourAt(const Surface& s, int x, int y) {
  std::uint32_t v = readValue(s, x, y);
  if (s.oneBit()) v = s.colours[v & 1];
  return colourFromPixel(v & 0xFFFFFF);
}

std::uint32_t rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  // Bit i of the code is the result for pattern = bit 2 of i, source = bit 1, dest = bit 0.
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    // Each set bit of the code adds the bit positions where its combination of inputs holds. 0xCC
    // sets bits 2, 3, 6 and 7, exactly those with source 1, so the result is the source.
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

std::uint32_t rop2(int code, std::uint32_t pen, std::uint32_t d) {
  // R2_* - 1 is a truth table: bit (pen << 1 | dest).
  unsigned table = unsigned(code - 1) & 0xF;
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    if (!((table >> i) & 1)) continue;
    // R2_COPYPEN is 13, so its table is 12: bits 2 and 3, both with the pen set, which gives the
    // pen whatever the destination holds.
    r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
  }
  return r;
}

std::int64_t stretchIndex(std::int64_t j, std::int64_t n, std::int64_t m, bool vertical) {
  if (n == m) return j;
  using Wide = __int128;
  // Enlarging samples at pixel centres, and the -1 sends a centre that falls on a source boundary
  // to the lower pixel: 2 onto 3 gives 0, 0, 1.
  if (m > n) return std::int64_t((Wide(2 * j + 1) * n - 1) / (Wide(2) * m));
  // Shrinking 4 to 2 takes rows 0 and 2 here, but columns 1 and 3 below.
  if (vertical) return std::int64_t((Wide(2) * j * n + m) / (Wide(2) * m));
  return std::int64_t((Wide(2) * (j + 1) * n + m) / (Wide(2) * m)) - 1;
}

}  // namespace qvwin::gdi
