// Presenting frames of the X11 back-end: each changed rectangle is converted into the image
// (when the visual's pixels are not ours) and put, by MIT-SHM or in the request itself.
#include "x11_backend.h"

#include <algorithm>

namespace qvwin::display::x11 {

Frame X11::frame(Surface* surface) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  if (!s->pixels) return {};
  return {s->pixels, s->width, s->height, s->stride};
}

void X11::presentChanged(Surface* surface, const RectList& changed, const RECT& transient) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  // One request per rectangle: a frame of a few sprites sends only them.
  for (const RECT& each : changed) {
    RECT r = clipped(s, each);
    // Converted even while the window is not shown: its MapNotify puts the image as it is.
    frames_.update(s, r);
    putLocked(s, r, false);
  }
  // The server reads a shared-memory put later, maybe after the caller has put back what
  // lay under the transient part: that part goes again inside a request of its own, which
  // the server carries out after the first. Waiting for the server instead would cost a
  // round trip a frame.
  if (s->usesShm) putLocked(s, transient, true);
  XFlush(dpy_);
}

RECT X11::clipped(const XSurface* s, const RECT& r) {
  return {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
          std::min<LONG>(r.right, s->width), std::min<LONG>(r.bottom, s->height)};
}

// Sends the image as it is; presentChanged brings it up to date with the frame first. With
// copy, the pixels travel in the request (XPutImage copies them before it returns).
void X11::putLocked(XSurface* s, const RECT& changed, bool copy) {
  if (!s->image || s->gone || !s->viewable || !frames_.shown()) return;
  RECT r = clipped(s, changed);
  int x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  if (x1 <= x0 || y1 <= y0) return;
  GC gc = DefaultGC(dpy_, screen_);
  if (s->usesShm && !copy)
    XShmPutImage(dpy_, s->xid, gc, s->image, x0, y0, x0, y0, unsigned(x1 - x0),
                 unsigned(y1 - y0), False);
  else
    XPutImage(dpy_, s->xid, gc, s->image, x0, y0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
}

}  // namespace qvwin::display::x11
