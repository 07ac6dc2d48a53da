// The black windows that cover the other X screens of the display while a full-screen window
// of ours is up: a saver draws on one screen, and the others must not keep showing the desktop.
#include "x11_internal.h"

namespace qvwin::display::x11 {

void ScreenCovers::init(::Display* dpy, int ownScreen) {
  dpy_ = dpy;
  ownScreen_ = ownScreen;
}

void ScreenCovers::show(XSurface* owner, Cursor cursor) {
  if (owner_) return;
  owner_ = owner;
  for (int n = 0; n < ScreenCount(dpy_); ++n) {
    if (n == ownScreen_) continue;
    ::Window root = RootWindow(dpy_, n);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = BlackPixel(dpy_, n);
    attrs.border_pixel = 0;
    attrs.override_redirect = True;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask;
    attrs.cursor = cursor;
    ::Window xid = XCreateWindow(
        dpy_, root, 0, 0, unsigned(DisplayWidth(dpy_, n)), unsigned(DisplayHeight(dpy_, n)), 0,
        CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWCursor, &attrs);
    // Told when RandR gives that screen a new size.
    XSelectInput(dpy_, root, StructureNotifyMask);
    XMapRaised(dpy_, xid);
    covers_.push_back({n, xid});
  }
  XFlush(dpy_);
}

void ScreenCovers::hide() {
  for (const Cover& c : covers_) {
    XDestroyWindow(dpy_, c.xid);
    XSelectInput(dpy_, RootWindow(dpy_, c.screen), NoEventMask);
  }
  covers_.clear();
  owner_ = nullptr;
  XFlush(dpy_);
}

int ScreenCovers::offsetOf(int screen) const {
  int x = 0;
  for (int n = 0; n < screen; ++n) x += DisplayWidth(dpy_, n);
  for (int n = 0; n < ownScreen_; ++n) x -= DisplayWidth(dpy_, n);
  return x;
}

XSurface* ScreenCovers::translate(::Window window, int& x, int& y) const {
  for (const Cover& c : covers_) {
    if (c.xid != window) continue;
    x += offsetOf(c.screen) - owner_->bounds.left;
    y -= owner_->bounds.top;
    return owner_;
  }
  return nullptr;
}

void ScreenCovers::rootResized(::Window root, int width, int height) {
  for (const Cover& c : covers_)
    if (RootWindow(dpy_, c.screen) == root)
      XMoveResizeWindow(dpy_, c.xid, 0, 0, unsigned(width), unsigned(height));
}

void ScreenCovers::setCursor(Cursor cursor) {
  for (const Cover& c : covers_) XDefineCursor(dpy_, c.xid, cursor);
}

}  // namespace qvwin::display::x11
