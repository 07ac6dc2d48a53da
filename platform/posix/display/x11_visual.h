// The visual our X windows use on a screen and how it stores pixels. Shared by the X11
// back-end and GDI, which reports the screen's colour depth from its own connection.
#pragma once

#include "convert.h"

#include <X11/Xlib.h>

namespace qvwin::display::x11 {

struct VisualChoice {
  Visual* visual = nullptr;
  int depth = 0;
  PixelLayout layout;
  // False when the screen has no TrueColor visual: windows then show black.
  bool trueColor = false;
};

// The screen's default visual when it is TrueColor, else its deepest TrueColor visual.
VisualChoice chooseVisual(::Display* dpy, int screen);

// The depth GetDeviceCaps(BITSPIXEL) reports for it, as Windows counts: 8 up to 8 bits, 16 for
// 15- and 16-bit visuals, 32 for the deeper ones (24 and 30 bits live in 32-bit pixels).
int reportedBitsPerPixel(const VisualChoice& choice);

}  // namespace qvwin::display::x11
