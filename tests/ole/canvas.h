// Helpers of the picture, metafile and imaging tests, on the Win32 API alone: a 32-bit DIB to
// draw into and read back, pixels of any bitmap, files beside the test program, GDI counts.
#pragma once

#include "support/wide.h"

#include <cstdint>
#include <vector>

// 0x00RRGGBB, the layout of a 32-bit DIB pixel, from a COLORREF (0x00BBGGRR).
constexpr std::uint32_t pixelOf(COLORREF c) {
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr std::uint32_t rgbPixel(int r, int g, int b) {
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A memory DC holding a top-down 32-bit DIB section.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill = 0);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The low 24 bits of a pixel (the high byte is not part of the colour).
  std::uint32_t at(int x, int y) const;
  void fill(std::uint32_t pixel);
  void set(int x, int y, std::uint32_t pixel);
  std::vector<std::uint32_t> pixels() const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_;
  int height_;
};

// The pixels of a bitmap that no DC holds, top row first, through GetDIBits; empty on failure.
std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int& width, int& height);

// A file beside the test program, where the build copies samples/ and tests/fixtures/:
// besideProgram(TEXT("samples\\ball.bmp")).
WString besideProgram(const WString& relative);

DWORD gdiObjectCount();

// Little-endian byte builders for fixtures written in the tests.
class Bytes {
 public:
  Bytes& u8(unsigned v);
  Bytes& u16(unsigned v);
  Bytes& u32(std::uint32_t v);
  Bytes& i16(int v) { return u16(unsigned(v) & 0xFFFF); }
  Bytes& i32(std::int32_t v) { return u32(std::uint32_t(v)); }
  Bytes& raw(const std::vector<unsigned char>& more);
  const std::vector<unsigned char>& data() const { return data_; }
  std::size_t size() const { return data_.size(); }
  std::vector<unsigned char>& data() { return data_; }

 private:
  std::vector<unsigned char> data_;
};
