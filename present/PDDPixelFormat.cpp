// PDDPixelFormat: a surface's RGB format and the pixel value of a COLORREF in it.
#include "present/PDDraw.h"

namespace {

// Position of the highest set bit plus one; 0 for an empty mask.
std::int32_t bitLength(DWORD mask) {
  std::int32_t n = 0;
  for (; mask; mask >>= 1) ++n;
  return n;
}

// In 32 bits: a component shifted 32 places or more has left the word.
std::uint32_t shifted(std::uint32_t value, std::int32_t places) { return places >= 32 ? 0 : value << places; }

}  // namespace

PDDPixelFormat::PDDPixelFormat(const DDSURFACEDESC& desc) {
  const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
  // Alpha, palettes and FourCC formats all set another flag beside DDPF_RGB, or none.
  if (format.dwFlags != DDPF_RGB) throw "Direct Draw: Non-RGB formats not supported";
  bitCount = format.dwRGBBitCount;
  redMask = format.dwRBitMask;
  greenMask = format.dwGBitMask;
  blueMask = format.dwBBitMask;
  if (bitCount == 16) {
    redShift = bitLength(redMask) + 8;
    greenShift = bitLength(greenMask) + 8;
    blueShift = bitLength(blueMask) + 8;
  } else if (bitCount != 24 && bitCount != 32) {
    throw "Only 16, 24 and 32 bit graphics supported";
  }
}

DWORD PDDPixelFormat::convert(COLORREF color) const {
  const std::uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (bitCount == 16)
    return (shifted(r, redShift) >> 16 & redMask) | (shifted(g, greenShift) >> 16 & greenMask) |
           (shifted(b, blueShift) >> 16 & blueMask);
  if (bitCount == 24 || bitCount == 32)
    // Red, green and blue go to bits 16, 8 and 0 whatever the masks say; the masks only filter.
    return ((r << 16) & redMask) | ((g << 8) & greenMask) | (b & blueMask);
  throw "PixelFormat: only 16, 24 and 32 bits supported";
}
