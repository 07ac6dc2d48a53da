// Small GDI fixtures shared by the conformance tests: DIB sections whose pixels the test reads
// directly, memory DCs that put back what they replaced, and an object-count probe.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <string>
#include <vector>

// A 32-bit DIB section; pixel (x, y) is row y from the top whatever the row order in memory.
class Dib {
 public:
  Dib(int width, int height, bool topDown = true);
  ~Dib();
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HBITMAP handle() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t& at(int x, int y);
  void fill(std::uint32_t pixel);
  // Sets pixels from rows of 0x00RRGGBB values, top row first.
  void set(const std::vector<std::vector<std::uint32_t>>& rows);
  std::uint32_t* bits() const { return bits_; }

 private:
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool topDown_ = true;
};

// A memory DC holding a bitmap; the DC's original bitmap goes back before it is deleted.
class MemoryDC {
 public:
  explicit MemoryDC(HBITMAP bitmap = nullptr, HDC compatible = nullptr);
  ~MemoryDC();
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC dc() const { return dc_; }
  operator HDC() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A monochrome DDB read and written through a DC with GetPixel and SetPixel.
class MonoBitmap {
 public:
  MonoBitmap(int width, int height);
  ~MonoBitmap();
  MonoBitmap(const MonoBitmap&) = delete;
  MonoBitmap& operator=(const MonoBitmap&) = delete;
  HBITMAP handle() const { return bitmap_; }
  HDC dc() const { return dc_->dc(); }
  bool bit(int x, int y) const;
  void setBit(int x, int y, bool white);
  // Sets the bits from strings of '0' and '1', top row first.
  void set(const std::vector<std::string>& rows);

 private:
  HBITMAP bitmap_ = nullptr;
  MemoryDC* dc_ = nullptr;
};

// 0x00RRGGBB for a COLORREF, and back.
inline std::uint32_t pixelOf(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// runningUnderWine(): Wine's GDI departs from Windows in a few places that the tests name.
#include "support/wine.h"

// The live GDI objects of this process.
DWORD gdiObjects();
// Whether the platform counts GDI objects per process (Wine reports 0 always).
bool platformCountsObjects();
