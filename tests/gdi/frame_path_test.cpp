// Linux only, without sanitizers (they own operator new): the saver's GDI frame — background
// fill, twenty sprites through TransparentBlt with a memory DC each, the copy to the window —
// allocates nothing once the first frame has run.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)

#include "gdi_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// GCC 12 takes these replacements for a malloc/delete mismatch once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void frame(HDC window, HDC back, HBITMAP sprite, int width, int height) {
  RECT all{0, 0, width, height};
  COLORREF old = SetBkColor(back, RGB(10, 20, 30));
  ExtTextOutW(back, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
  SetBkColor(back, old);
  for (int i = 0; i < 20; ++i) {
    HDC dc = CreateCompatibleDC(back);
    HGDIOBJ previous = SelectObject(dc, sprite);
    COLORREF key = GetPixel(dc, 0, 0);
    TransparentBlt(back, i * 13, i * 7, 32, 32, dc, 0, 0, 32, 32, key);
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  BitBlt(window, 0, 0, width, height, back, 0, 0, SRCCOPY);
}

TEST(GdiFramePath, AllocatesNothing) {
  const int w = 320, h = 200;
  HDC screen = GetDC(nullptr);
  Dib windowPixels(w, h);
  MemoryDC window(windowPixels.handle());
  HBITMAP backBitmap = CreateCompatibleBitmap(screen, w, h);
  MemoryDC back(backBitmap, screen);
  Dib sprite(32, 32);
  sprite.fill(0x00FF00FF);
  sprite.at(5, 5) = 0x00123456;
  frame(window, back, sprite.handle(), w, h);  // the first frame may fill caches
  counting = true;
  for (int i = 0; i < 3; ++i) frame(window, back, sprite.handle(), w, h);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(windowPixels.at(5 + 13, 5 + 7) & 0xFFFFFF, 0x00123456u) << "the frame was drawn";
  DeleteObject(backBitmap);
  ReleaseDC(nullptr, screen);
}

}  // namespace

#endif
