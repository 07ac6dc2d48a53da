// Picks the display back-end once: X11 when $DISPLAY names a display that opens, else headless.
// Also the one path by which every frame is presented, where the -fps overlay is added.
#include "display.h"

namespace qvwin::display {

Backend& backend() {
  static Backend* chosen = [] {
    Backend* x11 = openX11Backend();
    return x11 ? x11 : makeHeadlessBackend();
  }();
  return *chosen;
}

void Backend::present(Surface* surface, const RectList& changed) {
  FrameRateOverlay* overlay = surface ? surface->overlay.get() : nullptr;
  if (!overlay) {
    presentChanged(surface, changed, RECT{});
    return;
  }
  overlay->countFrame();
  Frame f = frame(surface);
  RECT drawn = overlay->draw(f);
  if (drawn.right <= drawn.left || drawn.bottom <= drawn.top) {
    presentChanged(surface, changed, RECT{});
    return;
  }
  // The text changes while the picture under it may not: its area goes out with every frame.
  RectList both = changed;
  both.add(drawn);
  presentChanged(surface, both, drawn);
  overlay->restore(f);
}

}  // namespace qvwin::display
