/*
 * Reads a pixel through a briefly held window DC and polls it every 20 ms until it matches or time
 * runs out.
 */
#include "window_pixels.h"

std::uint32_t windowPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool awaitWindowPixel(HWND window, int x, int y, std::uint32_t want, std::uint32_t mask) {
  const DWORD start = GetTickCount();
  while ((windowPixel(window, x, y) & mask) != (want & mask)) {
    // Unsigned subtraction survives the tick count's wrap.
    if (GetTickCount() - start > 10000) return false;
    Sleep(20);
  }
  return true;
}
