// The parts of the end-to-end driver that are the same on both platforms.
#include "gui_driver.h"

namespace gui {

bool Screen::waitForColour(const std::vector<POINT>& points, COLORREF colour,
                           DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    bool all = true;
    for (const POINT& p : points) all = all && pixel(p.x, p.y) == colour;
    if (all) return true;
    if (GetTickCount() - start >= milliseconds) return false;
    idle(20);
  }
}

bool Screen::waitForChildFilling(std::uintptr_t window, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!hasChildFilling(window)) {
    if (GetTickCount() - start >= milliseconds) return false;
    idle(20);
  }
  return true;
}

}  // namespace gui
