// Picks the display back-end once: X11 when $DISPLAY names a display that opens, else headless.
#include "display.h"

namespace qvwin::display {

Backend& backend() {
  static Backend* chosen = [] {
    Backend* x11 = openX11Backend();
    return x11 ? x11 : makeHeadlessBackend();
  }();
  return *chosen;
}

}  // namespace qvwin::display
