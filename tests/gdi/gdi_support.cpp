// GDI fixtures for the conformance tests.
#include "gdi_support.h"

#include <gtest/gtest.h>

Dib::Dib(int width, int height, bool topDown) : width_(width), height_(height), topDown_(topDown) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory; a positive one puts the bottom row first,
  // which at() undoes.
  bi.bmiHeader.biHeight = topDown ? -height : height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<std::uint32_t*>(bits);
  EXPECT_NE(bitmap_, nullptr);
}

Dib::~Dib() {
  if (bitmap_) DeleteObject(bitmap_);
}

// Rows of 32-bit pixels need no padding, so the width is also the stride. Bottom-up with height 4,
// y = 0 gives row 3. Coordinates are not range-checked.
std::uint32_t& Dib::at(int x, int y) {
  int row = topDown_ ? y : height_ - 1 - y;
  return bits_[std::size_t(row) * std::size_t(width_) + std::size_t(x)];
}

void Dib::fill(std::uint32_t pixel) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) at(x, y) = pixel;
}

// Values beyond the bitmap are dropped, and pixels that rows does not cover keep their value.
void Dib::set(const std::vector<std::vector<std::uint32_t>>& rows) {
  for (int y = 0; y < int(rows.size()) && y < height_; ++y)
    for (int x = 0; x < int(rows[y].size()) && x < width_; ++x) at(x, y) = rows[y][x];
}

MemoryDC::MemoryDC(HBITMAP bitmap, HDC compatible) {
  dc_ = CreateCompatibleDC(compatible);
  EXPECT_NE(dc_, nullptr);
  if (bitmap) {
    old_ = SelectObject(dc_, bitmap);
    EXPECT_NE(old_, nullptr);
  }
}

// Deselecting comes first because a bitmap still selected into a DC cannot be deleted. The bitmap
// itself stays the caller's to delete.
MemoryDC::~MemoryDC() {
  if (old_) SelectObject(dc_, old_);
  DeleteDC(dc_);
}

MonoBitmap::MonoBitmap(int width, int height) {
  bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
  EXPECT_NE(bitmap_, nullptr);
  dc_ = new MemoryDC(bitmap_);
  // Without initial bits the bitmap's contents are undefined, so every bit is cleared to 0 here.
  PatBlt(dc_->dc(), 0, 0, width, height, BLACKNESS);
}

MonoBitmap::~MonoBitmap() {
  // The DC goes first, since its destructor deselects the bitmap.
  delete dc_;
  DeleteObject(bitmap_);
}

// Outside the bitmap GetPixel gives CLR_INVALID, which reads as false.
bool MonoBitmap::bit(int x, int y) const { return GetPixel(dc_->dc(), x, y) == RGB(255, 255, 255); }

void MonoBitmap::setBit(int x, int y, bool white) {
  SetPixel(dc_->dc(), x, y, white ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

void MonoBitmap::set(const std::vector<std::string>& rows) {
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) setBit(x, y, rows[y][x] == '1');
}

DWORD gdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

bool platformCountsObjects() {
  // The live brush ensures that a count of zero means objects are not counted.
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  bool counts = gdiObjects() > 0;
  DeleteObject(probe);
  return counts;
}

