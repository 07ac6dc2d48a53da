// Canvas and the other helpers of canvas.h.
#include "ole/canvas.h"

#include <gtest/gtest.h>

// The DIB section's pixels can be reached two ways: GDI draws into them through dc_, while at,
// fill and set use the same memory through bits_. If the bitmap or the DC cannot be made, the test
// is marked failed and the constructor returns before selecting or filling, so previous_ stays
// null and the destructor frees only what exists.
Canvas::Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<std::uint32_t*>(bits);
  dc_ = CreateCompatibleDC(nullptr);
  if (!bitmap_ || !dc_) {
    ADD_FAILURE() << "cannot make a " << width << " x " << height << " canvas";
    return;
  }
  previous_ = SelectObject(dc_, bitmap_);
  this->fill(fill);
}

Canvas::~Canvas() {
  if (dc_) {
    // GDI does not delete a bitmap that is still selected into a DC, so the original object goes
    // back first, then the DC goes, then the bitmap.
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
}

std::uint32_t Canvas::at(int x, int y) const {
#ifdef _WIN32
  GdiFlush();  // Windows may still hold drawing calls in its batch
#endif
  // Rows of 32-bit pixels need no padding and the top row comes first, so in a canvas 100 wide
  // pixel (3, 2) is entry 203.
  return bits_[std::size_t(y) * width_ + x] & 0xFFFFFF;
}

void Canvas::fill(std::uint32_t pixel) {
#ifdef _WIN32
  GdiFlush();
#endif
  for (std::size_t i = 0; i < std::size_t(width_) * height_; ++i) bits_[i] = pixel;
}

void Canvas::set(int x, int y, std::uint32_t pixel) {
#ifdef _WIN32
  GdiFlush();
#endif
  bits_[std::size_t(y) * width_ + x] = pixel;
}

std::vector<std::uint32_t> Canvas::pixels() const {
  std::vector<std::uint32_t> out(std::size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out[std::size_t(y) * width_ + x] = at(x, y);
  return out;
}

std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int& width, int& height) {
  BITMAP description{};
  width = height = 0;
  // When the handle is not a bitmap, width and height stay 0. If GetDIBits fails later they keep
  // the bitmap's size, so callers must test the vector for emptiness.
  if (!GetObjectW(bitmap, sizeof description, &description)) return {};
  width = description.bmWidth;
  height = description.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, bitmap, 0, height, out.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != height) return {};
  // Clears the high byte so that the values compare equal to those of Canvas::at.
  for (std::uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

WString besideProgram(const WString& relative) {
  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  WString folder(path, length);
  size_t slash = folder.find_last_of(TEXT("\\/"));
  // Cuts the program's own name off: C:\t\a.exe with samples\b.bmp gives C:\t\samples\b.bmp,
  // whatever the current directory is.
  if (slash != WString::npos) folder.resize(slash);
  return folder + TEXT("\\") + relative;
}

DWORD gdiObjectCount() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

Bytes& Bytes::u8(unsigned v) {
  data_.push_back(static_cast<unsigned char>(v));
  return *this;
}

Bytes& Bytes::u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }

// Low half first, and u16 puts the low byte first: 0x11223344 is stored as 44 33 22 11.
Bytes& Bytes::u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }

Bytes& Bytes::raw(const std::vector<unsigned char>& more) {
  data_.insert(data_.end(), more.begin(), more.end());
  return *this;
}
