// Attaches the display's frame-rate overlay to a window's surface; the display draws it.
#include "framerate.h"

#include "user_internal.h"

namespace qvwin::user {

bool showFrameRate(HWND window) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(window);
  if (!w || !w->surface) return false;
  w->surface->overlay = std::make_unique<display::FrameRateOverlay>(display::systemClock());
  return true;
}

}  // namespace qvwin::user
