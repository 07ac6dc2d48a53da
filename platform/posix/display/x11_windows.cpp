// The X windows of the X11 back-end: their creation, size and mapping, children of foreign
// windows that follow their parent, and the keyboard focus and grabs of full-screen windows.
#include "x11_backend.h"

#include <algorithm>

namespace qvwin::display::x11 {

Surface* X11::createSurface(const SurfaceParams& params) {
  std::lock_guard<std::mutex> guard(lock_);
  ::Window parent = root_;
  if (params.parent) {
    parent = static_cast<XSurface*>(params.parent)->xid;
  } else if (params.foreignParent) {
    parent = ::Window(params.foreignParent);
    if (!aliveLocked(parent, nullptr)) return nullptr;
  }
  auto* s = new XSurface;
  s->window = params.window;
  s->parentXid = parent;
  s->foreignParent = params.foreignParent;
  s->bounds = params.bounds;
  s->topmost = params.topmost;
  s->coversScreen = coversScreen(params.topmost, parent, params.bounds);
  s->xid = createWindow(parent, params);
  if (params.foreignParent) {
    // Told when the parent is resized or destroyed; other clients' masks are unaffected.
    XSelectInput(dpy_, parent, StructureNotifyMask);
  }
  if (parent == root_ && !params.topmost) {
    XSetWMProtocols(dpy_, s->xid, &wmDelete_, 1);
    // A pop-up of ours carries no decorations of the window manager.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(dpy_, s->xid, motifHints_, motifHints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
  }
  frames_.allocate(s, params.bounds.right - params.bounds.left,
                   params.bounds.bottom - params.bounds.top);
  surfaces_.push_back(s);
  return s;
}

::Window X11::createWindow(::Window parent, const SurfaceParams& params) {
  XSetWindowAttributes attrs{};
  // No background: exposed parts are put back from the frame, never cleared first. Without
  // a TrueColor visual no frame is shown: the windows are black.
  unsigned long background = CWBackPixmap;
  attrs.background_pixmap = None;
  if (!frames_.shown()) {
    background = CWBackPixel;
    attrs.background_pixel = BlackPixel(dpy_, screen_);
  }
  attrs.border_pixel = 0;
  attrs.colormap = colormap_;
  attrs.override_redirect = params.topmost ? True : False;
  attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                     StructureNotifyMask;
  attrs.cursor = currentCursor();
  int w = std::max<int>(params.bounds.right - params.bounds.left, 1);
  int h = std::max<int>(params.bounds.bottom - params.bounds.top, 1);
  return XCreateWindow(dpy_, parent, params.bounds.left, params.bounds.top, unsigned(w),
                       unsigned(h), 0, visual_.depth, InputOutput, visual_.visual,
                       background | CWBorderPixel | CWColormap | CWOverrideRedirect |
                           CWEventMask | CWCursor,
                       &attrs);
}

void X11::destroySurface(Surface* surface) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  std::erase(surfaces_, s);
  std::erase_if(events_, [s](const Event& e) { return e.window == s->window; });
  if (covers_.owner() == s) covers_.hide();
  frames_.release(s);
  if (!s->gone) XDestroyWindow(dpy_, s->xid);
  XFlush(dpy_);
  delete s;
}

void X11::setBounds(Surface* surface, const RECT& bounds) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  s->bounds = bounds;
  s->coversScreen = coversScreen(s->topmost, s->parentXid, bounds);
  int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  if (!s->gone)
    XMoveResizeWindow(dpy_, s->xid, bounds.left, bounds.top, unsigned(std::max(w, 1)),
                      unsigned(std::max(h, 1)));
  if (w != s->width || h != s->height) frames_.reallocate(s, w, h);
  updateMapping(s);
}

void X11::setVisible(Surface* surface, bool visible) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  s->wantVisible = visible;
  updateMapping(s);
}

void X11::setTitle(Surface* surface, const std::string& utf8) {
  std::lock_guard<std::mutex> guard(lock_);
  auto* s = static_cast<XSurface*>(surface);
  if (s->gone) return;
  std::string text = utf8;
  Xutf8SetWMProperties(dpy_, s->xid, text.c_str(), text.c_str(), nullptr, 0, nullptr, nullptr,
                       nullptr);
}

void X11::setKeyboardFocus(Surface* surface) {
  std::lock_guard<std::mutex> guard(lock_);
  for (XSurface* other : surfaces_) other->wantFocus = false;
  auto* s = static_cast<XSurface*>(surface);
  s->wantFocus = true;
  // Only a viewable window takes the focus; otherwise it is given at its MapNotify. A
  // full-screen window bypasses the window manager, so it is viewable once the server has
  // mapped it: it takes the input then, not after a start-up that reads no events.
  if (s->viewable || (s->topmost && s->mapped && viewableNow(s))) takeFocus(s);
}

void X11::releaseInput() {
  std::lock_guard<std::mutex> guard(lock_);
  releaseGrabs();
  XFlush(dpy_);
}

bool X11::foreignWindow(std::uintptr_t id, SIZE* clientSize) {
  std::lock_guard<std::mutex> guard(lock_);
  if (id == 0 || id >= kForeignIdLimit) return false;
  if (isOurs(::Window(id))) return false;  // our own, not foreign
  return aliveLocked(::Window(id), clientSize);
}

POINT X11::foreignOrigin(std::uintptr_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  XSync(dpy_, False);
  lastErrorCode = 0;
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(dpy_, ::Window(id), root_, 0, 0, &x, &y, &child);
  XSync(dpy_, False);
  if (lastErrorCode) return {0, 0};
  return {x, y};
}

// A full-screen window of ours: it stays over the whole screen whatever RandR does to it.
bool X11::coversScreen(bool topmost, ::Window parent, const RECT& bounds) {
  RECT screen = screenRect();
  return topmost && parent == root_ && bounds.left == screen.left && bounds.top == screen.top &&
         bounds.right == screen.right && bounds.bottom == screen.bottom;
}

bool X11::aliveLocked(::Window id, SIZE* size) {
  XSync(dpy_, False);
  lastErrorCode = 0;
  XWindowAttributes attrs{};
  Status ok = XGetWindowAttributes(dpy_, id, &attrs);
  if (!ok || lastErrorCode) return false;
  if (size) *size = {attrs.width, attrs.height};
  return true;
}

// A zero-sized window stays unmapped: X has no empty windows.
void X11::updateMapping(XSurface* s) {
  if (s->gone) return;
  bool map = s->wantVisible && s->width > 0 && s->height > 0;
  if (map == s->mapped) return;
  s->mapped = map;
  if (map) {
    XMapRaised(dpy_, s->xid);
    // No window manager installs the colormap of a window that bypasses it: a full-screen
    // window on a visual other than the default one installs its own.
    if (s->coversScreen && colormap_ != DefaultColormap(dpy_, screen_))
      XInstallColormap(dpy_, colormap_);
    if (s->coversScreen) covers_.show(s, currentCursor());
  } else {
    XUnmapWindow(dpy_, s->xid);
    s->viewable = false;
    if (s->topmost) releaseGrabs();
    if (covers_.owner() == s) covers_.hide();
  }
  XFlush(dpy_);
}

bool X11::viewableNow(XSurface* s) {
  XWindowAttributes attrs{};
  return XGetWindowAttributes(dpy_, s->xid, &attrs) && attrs.map_state == IsViewable;
}

void X11::takeFocus(XSurface* s) {
  XSetInputFocus(dpy_, s->xid, RevertToParent, CurrentTime);
  if (s->topmost) {
    // A full-screen saver takes the keyboard and the pointer, as a screen saver must.
    XGrabKeyboard(dpy_, s->xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    pointerGrabbed_ =
        XGrabPointer(dpy_, s->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, currentCursor(), CurrentTime) ==
        GrabSuccess;
  }
  XFlush(dpy_);
}

void X11::releaseGrabs() {
  XUngrabKeyboard(dpy_, CurrentTime);
  if (pointerGrabbed_) XUngrabPointer(dpy_, CurrentTime);
  pointerGrabbed_ = false;
}

XSurface* X11::byXid(::Window xid) {
  for (XSurface* s : surfaces_)
    if (s->xid == xid) return s;
  return nullptr;
}

bool X11::isRoot(::Window xid) {
  for (int n = 0; n < ScreenCount(dpy_); ++n)
    if (RootWindow(dpy_, n) == xid) return true;
  return false;
}

}  // namespace qvwin::display::x11
