// Private to platform/posix/gdi: pixel surfaces, colour conversions and the blit engine, one
// general path and a table of fast paths that must give the same pixels.
#pragma once

#include "../include/qvwin/base.h"

#include <cstddef>
#include <cstdint>

namespace qvwin::gdi {

enum class Format : std::uint8_t {
  mono,       // 1 bit, most significant bit first; 0 black, 1 white (a monochrome DDB)
  twoColour,  // 1 bit with a two-colour table (a 1-bit DIB section)
  rgb32,      // 0x00RRGGBB words
};

struct Surface {
  std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t pitch = 0;     // from one row to the row below; negative for bottom-up memory
  int width = 0;
  int height = 0;
  Format format = Format::rgb32;
  std::uint32_t colours[2] = {0x000000, 0xFFFFFF};  // the two colours of 1-bit formats
  // Recycled memory that still holds an old bitmap's pixels and reads as black: cleared on the
  // first access unless a blit overwrites every pixel first (the mask drawing's work bitmaps,
  // made and filled whole on every frame). Only device-dependent bitmaps, whose memory no
  // program sees, are made this way. Mutable: settling changes no pixel that can be observed.
  mutable bool zeroPending = false;

  std::uint8_t* row(int y) const { return top + y * pitch; }
  bool oneBit() const { return format != Format::rgb32; }
};

// Clears a surface whose memory is pending a clear; nothing otherwise.
void settleZero(const Surface& s);

inline std::uint32_t pixelFromColour(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF colourFromPixel(std::uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// The value that a colour takes in a surface: the 32-bit pixel, or for 1-bit formats all ones
// or all zeros for the nearer of the two colours (the first on a tie).
std::uint32_t valueForColour(const Surface& s, COLORREF colour);
// 1-bit formats work on values of all ones or all zeros, one bit per pixel in memory.
std::uint32_t readValue(const Surface& s, int x, int y);
void writeValue(const Surface& s, int x, int y, std::uint32_t value);
// What GetPixel reports for a pixel inside the surface.
COLORREF colourAt(const Surface& s, int x, int y);

// The result of a ternary raster operation (the index byte of a ROP code) on whole words.
std::uint32_t rop3(std::uint8_t code, std::uint32_t pattern, std::uint32_t source,
                   std::uint32_t dest);
// A binary raster operation (R2_*) on whole words.
std::uint32_t rop2(int code, std::uint32_t pen, std::uint32_t dest);

inline bool ropUsesSource(std::uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
inline bool ropUsesDest(std::uint8_t code) { return ((code >> 1) ^ code) & 0x55; }
inline bool ropUsesPattern(std::uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

// One blit in device coordinates. Extents may be negative: the rectangle then runs from the
// origin towards smaller coordinates, and opposite signs mirror.
struct BlitJob {
  const Surface* dst = nullptr;
  RECT clip{};  // where the destination may change (inside its bounds)
  int dx = 0, dy = 0, dw = 0, dh = 0;
  const Surface* src = nullptr;  // null when the operation uses no source
  int sx = 0, sy = 0, sw = 0, sh = 0;
  std::uint8_t rop = 0xCC;
  std::uint32_t pattern = 0;  // the brush, as valueForColour gives it for dst
  COLORREF dstText = 0;       // monochrome source to colour: 0 bits
  COLORREF dstBk = 0xFFFFFF;  //                             1 bits
  COLORREF srcBk = 0xFFFFFF;  // colour source to monochrome: this colour gives 1
  int stretchMode = 3;        // COLORONCOLOR
  bool transparent = false;   // TransparentBlt: source pixels of colour `key` are left out
  COLORREF key = 0;
  bool dibSource = false;  // a DIB's colours reach a monochrome bitmap by nearness
};

// Runs the blit and returns the destination rectangle that may have changed (empty when
// nothing was drawn).
RECT runBlit(const BlitJob& job);
// The same through the general path only, whatever the test switch says.
RECT runGeneralBlit(const BlitJob& job);

// The test switch of testing.h.
bool generalPathForced();
void setGeneralPathForced(bool forced);

// The source index for destination index j when n source pixels map onto m destination pixels
// along one axis (the sampling that COLORONCOLOR uses). Shrinking rows and columns round in
// different directions, as the reference GDI does.
std::int64_t stretchIndex(std::int64_t j, std::int64_t n, std::int64_t m, bool vertical);

// One axis of a blit: destination pixel j (0 to m - 1, counted from the origin in the
// extent's direction) takes source pixel stretchIndex(j).
struct BlitAxis {
  std::int64_t d0 = 0, m = 0;
  bool dNeg = false;
  std::int64_t s0 = 0, n = 0;
  bool sNeg = false;
  bool vertical = false;
  std::int64_t j0 = 0, j1 = 0;  // the visible destination pixels

  std::int64_t dest(std::int64_t j) const { return dNeg ? d0 - j : d0 + j; }
  std::int64_t index(std::int64_t j) const { return stretchIndex(j, n, m, vertical); }
  std::int64_t source(std::int64_t i) const { return sNeg ? s0 - i : s0 + i; }
  bool identity() const { return n == m && !dNeg && !sNeg; }
};

struct BlitPlan {
  BlitAxis x, y;
  RECT changed{};  // bounding box of the visible destination pixels
};

// Works out the visible part of a blit; false when nothing is visible.
bool planBlit(const BlitJob& job, BlitPlan& plan);
// Whether the memory of the two surfaces overlaps.
bool sameMemory(const Surface& a, const Surface& b);

}  // namespace qvwin::gdi
