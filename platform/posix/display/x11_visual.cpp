// Choosing the visual of our X windows: the default one when it is TrueColor, as the desktop
// shows it, so that the depth we report is the screen's own.
#include "x11_visual.h"

#include <X11/Xutil.h>

namespace qvwin::display::x11 {

namespace {

// The bits per pixel of images of the depth, from the connection's list of formats.
int bitsPerPixelOf(::Display* dpy, int depth) {
  int count = 0;
  int bits = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bits;
}

bool describe(::Display* dpy, Visual* visual, int depth, VisualChoice& out) {
  if (!visual || visual->c_class != TrueColor) return false;
  PixelLayout layout;
  layout.bitsPerPixel = bitsPerPixelOf(dpy, depth);
  layout.red = std::uint32_t(visual->red_mask);
  layout.green = std::uint32_t(visual->green_mask);
  layout.blue = std::uint32_t(visual->blue_mask);
  layout.msbFirst = ImageByteOrder(dpy) == MSBFirst;
  if (!convertible(layout)) return false;
  out.visual = visual;
  out.depth = depth;
  out.layout = layout;
  out.trueColor = true;
  return true;
}

}  // namespace

VisualChoice chooseVisual(::Display* dpy, int screen) {
  VisualChoice choice;
  if (describe(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), choice)) return choice;
  for (int depth : {24, 30, 32, 16, 15, 8}) {
    XVisualInfo info;
    if (XMatchVisualInfo(dpy, screen, depth, TrueColor, &info) &&
        describe(dpy, info.visual, depth, choice))
      return choice;
  }
  choice.visual = DefaultVisual(dpy, screen);
  choice.depth = DefaultDepth(dpy, screen);
  return choice;
}

int reportedBitsPerPixel(const VisualChoice& choice) {
  if (choice.depth <= 8) return 8;
  return choice.depth <= 16 ? 16 : 32;
}

}  // namespace qvwin::display::x11
