// Input of the X11 back-end: the server's events turned into the neutral events of display.h,
// one handler a kind; notices of the screen, of our windows and of foreign parents update the
// back-end's state on the way.
#include "x11_backend.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace qvwin::display::x11 {

namespace {

// The fields every event has: what happened, and to which window of ours.
Event eventFor(const XSurface* s, EventKind kind, int x = 0, int y = 0) {
  Event e;
  e.kind = kind;
  e.window = s->window;
  e.x = x;
  e.y = y;
  return e;
}

// The mouse buttons that Windows numbers; false for the others (the wheel's included).
bool buttonOf(unsigned int xbutton, Button& button) {
  switch (xbutton) {
    case Button1: button = Button::left; return true;
    case Button2: button = Button::middle; return true;
    case Button3: button = Button::right; return true;
    case 8: button = Button::x1; return true;
    case 9: button = Button::x2; return true;
    default: return false;
  }
}

// Focus that moves because of a grab is not the user's choice of window.
bool byGrab(const XFocusChangeEvent& f) { return f.mode == NotifyGrab || f.mode == NotifyUngrab; }

}  // namespace

void X11::translate(XEvent& xe) {
  if (translateRandr(xe)) return;
  switch (xe.type) {
    case Expose: onExpose(xe.xexpose); return;
    case MapNotify: onMap(xe.xmap); return;
    case UnmapNotify:
      if (XSurface* s = byXid(xe.xunmap.window)) s->viewable = false;
      return;
    case ConfigureNotify: onConfigure(xe); return;
    case DestroyNotify: onDestroy(xe.xdestroywindow); return;
    case ClientMessage: onClientMessage(xe.xclient); return;
    case MotionNotify: onMotion(xe.xmotion); return;
    case ButtonPress:
    case ButtonRelease: onButton(xe.xbutton); return;
    case KeyPress:
    case KeyRelease: onKey(xe.xkey); return;
    case FocusIn: onFocusIn(xe.xfocus); return;
    case FocusOut: onFocusOut(xe.xfocus); return;
  }
}

bool X11::translateRandr(XEvent& xe) {
  if (!randr_) return false;
  if (xe.type == randrEvent_ + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&xe);
    if (reinterpret_cast<XRRScreenChangeNotifyEvent&>(xe).root == root_) screenStale_ = true;
    return true;
  }
  if (xe.type == randrEvent_ + RRNotify) {
    screenStale_ = true;  // only our own root's notices were asked for
    return true;
  }
  return false;
}

void X11::onExpose(const XExposeEvent& e) {
  if (XSurface* s = byXid(e.window))
    putLocked(s, {e.x, e.y, e.x + e.width, e.y + e.height}, false);
}

void X11::onMap(const XMapEvent& e) {
  XSurface* s = byXid(e.window);
  if (!s) return;
  s->viewable = true;
  putLocked(s, {0, 0, s->width, s->height}, false);
  if (s->wantFocus) takeFocus(s);
}

void X11::onConfigure(XEvent& xe) {
  const XConfigureEvent& c = xe.xconfigure;
  if (isRoot(c.window)) {
    // A new screen size, or new monitors (the server tells those this way too).
    if (randr_) XRRUpdateConfiguration(&xe);
    if (c.window == root_)
      screenStale_ = true;
    else
      covers_.rootResized(c.window, c.width, c.height);
  }
  for (XSurface* s : surfaces_) {
    if (!s->foreignParent || s->parentXid != c.window) continue;
    Event e = eventFor(s, EventKind::parentResized);
    e.width = c.width;
    e.height = c.height;
    push(e);
  }
}

void X11::onDestroy(const XDestroyWindowEvent& d) {
  for (XSurface* s : surfaces_) {
    bool parentGone = s->foreignParent && s->parentXid == d.window;
    bool selfGone = s->xid == d.window;
    if (!parentGone && !selfGone) continue;
    if (selfGone) s->gone = true;
    // One close per window, whichever notice comes first.
    if (std::none_of(events_.begin(), events_.end(), [&](const Event& q) {
          return q.kind == EventKind::parentGone && q.window == s->window;
        }))
      push(eventFor(s, EventKind::parentGone));
  }
}

void X11::onClientMessage(const XClientMessageEvent& m) {
  XSurface* s = byXid(m.window);
  if (s && m.message_type == wmProtocols_ && ::Atom(m.data.l[0]) == wmDelete_)
    push(eventFor(s, EventKind::closeRequest));
}

void X11::onMotion(const XMotionEvent& m) {
  int x = m.x, y = m.y;
  if (XSurface* s = pointerTarget(m.window, x, y)) push(eventFor(s, EventKind::mouseMove, x, y));
}

void X11::onButton(const XButtonEvent& b) {
  int x = b.x, y = b.y;
  XSurface* s = pointerTarget(b.window, x, y);
  if (!s) return;
  bool press = b.type == ButtonPress;
  if (b.button == Button4 || b.button == Button5) {
    // The wheel comes as presses of buttons 4 (away) and 5 (towards the user).
    if (!press) return;
    Event e = eventFor(s, EventKind::wheel, x, y);
    e.wheelDelta = b.button == Button4 ? 1 : -1;
    push(e);
    return;
  }
  Event e = eventFor(s, press ? EventKind::buttonDown : EventKind::buttonUp, x, y);
  if (buttonOf(b.button, e.button)) push(e);
}

void X11::onKey(const XKeyEvent& k) {
  int x = 0, y = 0;
  XSurface* s = pointerTarget(k.window, x, y);
  if (!s) return;
  XKeyEvent key = k;  // XLookupKeysym takes it by a pointer to non-const
  Event e = eventFor(s, k.type == KeyPress ? EventKind::keyDown : EventKind::keyUp);
  e.vk = virtualKeyOf(XLookupKeysym(&key, 0), e.extendedKey);
  // Evdev key codes are 8 above the PC set-1 scan codes.
  e.scanCode = key.keycode >= 8 ? key.keycode - 8 : 0;
  push(e);
}

void X11::onFocusIn(const XFocusChangeEvent& f) {
  XSurface* s = byXid(f.window);
  if (s && !byGrab(f)) push(eventFor(s, EventKind::focusIn));
}

void X11::onFocusOut(const XFocusChangeEvent& f) {
  XSurface* s = byXid(f.window);
  if (!s || byGrab(f) || f.detail == NotifyInferior) return;
  ::Window focus;
  int revert;
  XGetInputFocus(dpy_, &focus, &revert);
  if (isOurs(focus)) return;  // moved between our own windows
  push(eventFor(s, EventKind::focusOut));
}

// The surface whose input an event of the window is, with the point in its client
// coordinates: input on the covers of other screens is the full-screen window's.
XSurface* X11::pointerTarget(::Window xid, int& x, int& y) {
  if (XSurface* s = byXid(xid)) return s;
  return covers_.translate(xid, x, y);
}

}  // namespace qvwin::display::x11
