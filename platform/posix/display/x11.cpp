// The X11 display: one X window per window of ours, its frame in MIT-SHM shared memory (plain
// XPutImage when shared memory cannot be attached), full-screen windows that bypass the window
// manager, take the input and keep every screen covered, children of foreign windows that
// follow their parent.
#include "x11_internal.h"

#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace qvwin::display {

namespace x11 {
int lastErrorCode = 0;
}  // namespace x11

namespace {

using namespace x11;

// Errors come asynchronously; the ones we provoke (a foreign window that went away, a failed
// shared-memory attach) are expected, so they are counted and never end the program.
int onXError(::Display*, XErrorEvent* error) {
  lastErrorCode = error->error_code;
  return 0;
}

// The X server went away: nothing is left to show, so the program ends quietly and at once.
int onXIOError(::Display*) { _exit(0); }

class X11 final : public Backend {
 public:
  explicit X11(::Display* dpy) : dpy_(dpy) {
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy_, True, &supported);  // repeats as repeated presses
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    motifHints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    visual_ = chooseVisual(dpy_, screen_);
    if (!visual_.trueColor)
      std::fprintf(stderr,
                   "%s: the X screen has no TrueColor visual; our windows will stay black.\n",
                   program_invocation_short_name);
    colormap_ = visual_.visual == DefaultVisual(dpy_, screen_)
                    ? DefaultColormap(dpy_, screen_)
                    : XCreateColormap(dpy_, root_, visual_.visual, AllocNone);
    int major, minor;
    Bool pixmaps;
    frames_.init(dpy_, visual_, XShmQueryVersion(dpy_, &major, &minor, &pixmaps));
    covers_.init(dpy_, screen_);
    static char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(dpy_, root_, empty, 1, 1);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(dpy_, blank, blank, &black, &black, 0, 0);
    XFreePixmap(dpy_, blank);
    arrowCursor_ = XCreateFontCursor(dpy_, XC_left_ptr);
    // The root's ConfigureNotify and RandR's notices (the screen's, and those of its CRTCs
    // and outputs) say that the screen or its monitors changed; the monitors are asked for
    // then, once for a burst of notices, never per frame.
    XSelectInput(dpy_, root_, StructureNotifyMask);
    int randrError = 0;
    randr_ = XRRQueryExtension(dpy_, &randrEvent_, &randrError);
    if (randr_)
      XRRSelectInput(dpy_, root_,
                     RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    refreshMonitors();
    int saverEvent = 0, saverError = 0;
    screenSaver_ = XScreenSaverQueryExtension(dpy_, &saverEvent, &saverError);
  }

  const char* name() const override { return "x11"; }

  RECT primaryMonitor() override {
    std::lock_guard<std::mutex> guard(lock_);
    return primary_;
  }

  RECT virtualScreen() override {
    std::lock_guard<std::mutex> guard(lock_);
    return screenRect();
  }

  int monitorCount() override {
    std::lock_guard<std::mutex> guard(lock_);
    return monitorCount_;
  }

  Surface* createSurface(const SurfaceParams& params) override {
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
    attrs.cursor = cursorVisible_ ? arrowCursor_ : blankCursor_;
    int w = std::max<int>(params.bounds.right - params.bounds.left, 1);
    int h = std::max<int>(params.bounds.bottom - params.bounds.top, 1);
    s->xid = XCreateWindow(dpy_, parent, params.bounds.left, params.bounds.top, unsigned(w),
                           unsigned(h), 0, visual_.depth, InputOutput, visual_.visual,
                           background | CWBorderPixel | CWColormap | CWOverrideRedirect |
                               CWEventMask | CWCursor,
                           &attrs);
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

  void destroySurface(Surface* surface) override {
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

  void setBounds(Surface* surface, const RECT& bounds) override {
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

  void setVisible(Surface* surface, bool visible) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<XSurface*>(surface);
    s->wantVisible = visible;
    updateMapping(s);
  }

  void setTitle(Surface* surface, const std::string& utf8) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<XSurface*>(surface);
    if (s->gone) return;
    std::string text = utf8;
    Xutf8SetWMProperties(dpy_, s->xid, text.c_str(), text.c_str(), nullptr, 0, nullptr, nullptr,
                         nullptr);
  }

  void setKeyboardFocus(Surface* surface) override {
    std::lock_guard<std::mutex> guard(lock_);
    for (XSurface* other : surfaces_) other->wantFocus = false;
    auto* s = static_cast<XSurface*>(surface);
    s->wantFocus = true;
    // Only a viewable window takes the focus; otherwise it is given at its MapNotify. A
    // full-screen window bypasses the window manager, so it is viewable once the server has
    // mapped it: it takes the input then, not after a start-up that reads no events.
    if (s->viewable || (s->topmost && s->mapped && viewableNow(s))) takeFocus(s);
  }

  Frame frame(Surface* surface) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<XSurface*>(surface);
    if (!s->pixels) return {};
    return {s->pixels, s->width, s->height, s->stride};
  }

  void presentChanged(Surface* surface, const RectList& changed, const RECT& transient) override {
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

  void setCursorVisible(bool visible) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (cursorVisible_ == visible) return;
    cursorVisible_ = visible;
    Cursor c = visible ? arrowCursor_ : blankCursor_;
    for (XSurface* s : surfaces_)
      if (!s->gone) XDefineCursor(dpy_, s->xid, c);
    covers_.setCursor(c);
    if (pointerGrabbed_)
      XChangeActivePointerGrab(dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c,
                               CurrentTime);
    XFlush(dpy_);
  }

  bool cursorVisible() override {
    std::lock_guard<std::mutex> guard(lock_);
    return cursorVisible_;
  }

  POINT cursorPos() override {
    std::lock_guard<std::mutex> guard(lock_);
    ::Window rootReturn, child;
    int rootX = 0, rootY = 0, x, y;
    unsigned mask;
    XQueryPointer(dpy_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
  }

  // The server counts the input of every client; only its screen-saver extension tells.
  bool idleTime(DWORD& milliseconds) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!screenSaver_) return false;
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(dpy_, root_, &info)) return false;
    milliseconds = DWORD(info.idle);
    return true;
  }

  bool foreignWindow(std::uintptr_t id, SIZE* clientSize) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (id == 0 || id >= kForeignIdLimit) return false;
    for (XSurface* s : surfaces_)
      if (s->xid == id) return false;  // our own, not foreign
    return aliveLocked(::Window(id), clientSize);
  }

  POINT foreignOrigin(std::uintptr_t id) override {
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

  std::uintptr_t desktopWindow() override { return root_; }

  int eventFd() override { return ConnectionNumber(dpy_); }

  bool nextEvent(Event& event) override {
    std::lock_guard<std::mutex> guard(lock_);
    while (events_.empty() && XPending(dpy_) > 0) {
      XEvent xe;
      XNextEvent(dpy_, &xe);
      translate(xe);
    }
    if (screenStale_) {
      screenStale_ = false;
      screenChanged();
    }
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
  }

  bool eventsWaiting() override {
    std::lock_guard<std::mutex> guard(lock_);
    return !events_.empty() || XEventsQueued(dpy_, QueuedAlready) > 0;
  }

  void flush() override {
    std::lock_guard<std::mutex> guard(lock_);
    XFlush(dpy_);
  }

 private:
  RECT screenRect() {
    return {0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  }

  // A full-screen window of ours: it stays over the whole screen whatever RandR does to it.
  bool coversScreen(bool topmost, ::Window parent, const RECT& bounds) {
    RECT screen = screenRect();
    return topmost && parent == root_ && bounds.left == screen.left &&
           bounds.top == screen.top && bounds.right == screen.right &&
           bounds.bottom == screen.bottom;
  }

  // The primary monitor (RandR's, or the first), or the whole screen without RandR.
  void refreshMonitors() {
    primary_ = screenRect();
    monitorCount_ = 1;
    if (!randr_) return;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(dpy_, root_, True, &count);
    if (monitors && count > 0) {
      const XRRMonitorInfo* chosen = &monitors[0];
      for (int i = 0; i < count; ++i)
        if (monitors[i].primary) chosen = &monitors[i];
      primary_ = {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
      monitorCount_ = count;
    }
    if (monitors) XRRFreeMonitors(monitors);
  }

  // The screen or its monitors changed: full-screen windows take its new size. What lies
  // beyond their frame shows black, not what was on the screen before.
  void screenChanged() {
    refreshMonitors();
    RECT screen = screenRect();
    for (XSurface* s : surfaces_) {
      if (!s->coversScreen || s->gone) continue;
      if (screen.right > s->width || screen.bottom > s->height)
        XSetWindowBackground(dpy_, s->xid, BlackPixel(dpy_, screen_));
      XMoveResizeWindow(dpy_, s->xid, 0, 0, unsigned(screen.right), unsigned(screen.bottom));
    }
    XFlush(dpy_);
  }

  RECT clipped(const XSurface* s, const RECT& r) {
    return {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
            std::min<LONG>(r.right, s->width), std::min<LONG>(r.bottom, s->height)};
  }

  bool aliveLocked(::Window id, SIZE* size) {
    XSync(dpy_, False);
    lastErrorCode = 0;
    XWindowAttributes attrs{};
    Status ok = XGetWindowAttributes(dpy_, id, &attrs);
    if (!ok || lastErrorCode) return false;
    if (size) *size = {attrs.width, attrs.height};
    return true;
  }

  // Sends the image as it is; presentChanged brings it up to date with the frame first. With
  // copy, the pixels travel in the request (XPutImage copies them before it returns).
  void putLocked(XSurface* s, const RECT& changed, bool copy) {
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

  // A zero-sized window stays unmapped: X has no empty windows.
  void updateMapping(XSurface* s) {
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
      if (s->coversScreen) covers_.show(s, cursorVisible_ ? arrowCursor_ : blankCursor_);
    } else {
      XUnmapWindow(dpy_, s->xid);
      s->viewable = false;
      if (s->topmost) releaseGrabs();
      if (covers_.owner() == s) covers_.hide();
    }
    XFlush(dpy_);
  }

  bool viewableNow(XSurface* s) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(dpy_, s->xid, &attrs) && attrs.map_state == IsViewable;
  }

  void takeFocus(XSurface* s) {
    XSetInputFocus(dpy_, s->xid, RevertToParent, CurrentTime);
    if (s->topmost) {
      // A full-screen saver takes the keyboard and the pointer, as a screen saver must.
      XGrabKeyboard(dpy_, s->xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
      pointerGrabbed_ =
          XGrabPointer(dpy_, s->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                       GrabModeAsync, GrabModeAsync, None,
                       cursorVisible_ ? arrowCursor_ : blankCursor_, CurrentTime) == GrabSuccess;
    }
    XFlush(dpy_);
  }

  void releaseInput() override {
    std::lock_guard<std::mutex> guard(lock_);
    releaseGrabs();
    XFlush(dpy_);
  }

  void releaseGrabs() {
    XUngrabKeyboard(dpy_, CurrentTime);
    if (pointerGrabbed_) XUngrabPointer(dpy_, CurrentTime);
    pointerGrabbed_ = false;
  }

  XSurface* byXid(::Window xid) {
    for (XSurface* s : surfaces_)
      if (s->xid == xid) return s;
    return nullptr;
  }

  bool isOurs(::Window xid) { return byXid(xid) != nullptr; }

  bool isRoot(::Window xid) {
    for (int n = 0; n < ScreenCount(dpy_); ++n)
      if (RootWindow(dpy_, n) == xid) return true;
    return false;
  }

  // The surface whose input an event of the window is, with the point in its client
  // coordinates: input on the covers of other screens is the full-screen window's.
  XSurface* pointerTarget(::Window xid, int& x, int& y) {
    if (XSurface* s = byXid(xid)) return s;
    return covers_.translate(xid, x, y);
  }

  void push(Event e) { events_.push_back(e); }

  void translate(XEvent& xe) {
    if (randr_ && xe.type == randrEvent_ + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&xe);
      if (reinterpret_cast<XRRScreenChangeNotifyEvent&>(xe).root == root_) screenStale_ = true;
      return;
    }
    if (randr_ && xe.type == randrEvent_ + RRNotify) {
      screenStale_ = true;  // only our own root's notices were asked for
      return;
    }
    switch (xe.type) {
      case Expose: {
        if (XSurface* s = byXid(xe.xexpose.window)) {
          RECT r{xe.xexpose.x, xe.xexpose.y, xe.xexpose.x + xe.xexpose.width,
                 xe.xexpose.y + xe.xexpose.height};
          putLocked(s, r, false);
        }
        return;
      }
      case MapNotify: {
        if (XSurface* s = byXid(xe.xmap.window)) {
          s->viewable = true;
          putLocked(s, {0, 0, s->width, s->height}, false);
          if (s->wantFocus) takeFocus(s);
        }
        return;
      }
      case UnmapNotify:
        if (XSurface* s = byXid(xe.xunmap.window)) s->viewable = false;
        return;
      case ConfigureNotify: {
        ::Window w = xe.xconfigure.window;
        if (isRoot(w)) {
          // A new screen size, or new monitors (the server tells those this way too).
          if (randr_) XRRUpdateConfiguration(&xe);
          if (w == root_)
            screenStale_ = true;
          else
            covers_.rootResized(w, xe.xconfigure.width, xe.xconfigure.height);
        }
        for (XSurface* s : surfaces_) {
          if (s->foreignParent && s->parentXid == w) {
            Event e;
            e.kind = EventKind::parentResized;
            e.window = s->window;
            e.width = xe.xconfigure.width;
            e.height = xe.xconfigure.height;
            push(e);
          }
        }
        return;
      }
      case DestroyNotify: {
        ::Window w = xe.xdestroywindow.window;
        for (XSurface* s : surfaces_) {
          bool parentGone = s->foreignParent && s->parentXid == w;
          bool selfGone = s->xid == w;
          if (!parentGone && !selfGone) continue;
          if (selfGone) s->gone = true;
          if (parentGone || selfGone) {
            Event e;
            e.kind = EventKind::parentGone;
            e.window = s->window;
            // One close per window, whichever notice comes first.
            if (std::none_of(events_.begin(), events_.end(), [&](const Event& q) {
                  return q.kind == EventKind::parentGone && q.window == s->window;
                }))
              push(e);
          }
        }
        return;
      }
      case ClientMessage: {
        XSurface* s = byXid(xe.xclient.window);
        if (s && xe.xclient.message_type == wmProtocols_ &&
            ::Atom(xe.xclient.data.l[0]) == wmDelete_) {
          Event e;
          e.kind = EventKind::closeRequest;
          e.window = s->window;
          push(e);
        }
        return;
      }
      case MotionNotify: {
        int x = xe.xmotion.x, y = xe.xmotion.y;
        XSurface* s = pointerTarget(xe.xmotion.window, x, y);
        if (!s) return;
        Event e;
        e.kind = EventKind::mouseMove;
        e.window = s->window;
        e.x = x;
        e.y = y;
        push(e);
        return;
      }
      case ButtonPress:
      case ButtonRelease: {
        int x = xe.xbutton.x, y = xe.xbutton.y;
        XSurface* s = pointerTarget(xe.xbutton.window, x, y);
        if (!s) return;
        Event e;
        e.window = s->window;
        e.x = x;
        e.y = y;
        bool press = xe.type == ButtonPress;
        switch (xe.xbutton.button) {
          case Button1: e.button = Button::left; break;
          case Button2: e.button = Button::middle; break;
          case Button3: e.button = Button::right; break;
          case Button4:
          case Button5:
            // The wheel comes as presses of buttons 4 (away) and 5 (towards the user).
            if (!press) return;
            e.kind = EventKind::wheel;
            e.wheelDelta = xe.xbutton.button == Button4 ? 1 : -1;
            push(e);
            return;
          case 8: e.button = Button::x1; break;
          case 9: e.button = Button::x2; break;
          default: return;
        }
        e.kind = press ? EventKind::buttonDown : EventKind::buttonUp;
        push(e);
        return;
      }
      case KeyPress:
      case KeyRelease: {
        int x = 0, y = 0;
        XSurface* s = pointerTarget(xe.xkey.window, x, y);
        if (!s) return;
        XKeyEvent key = xe.xkey;
        KeySym sym = XLookupKeysym(&key, 0);
        Event e;
        e.kind = xe.type == KeyPress ? EventKind::keyDown : EventKind::keyUp;
        e.window = s->window;
        e.vk = virtualKeyOf(sym, e.extendedKey);
        // Evdev key codes are 8 above the PC set-1 scan codes.
        e.scanCode = key.keycode >= 8 ? key.keycode - 8 : 0;
        push(e);
        return;
      }
      case FocusIn: {
        XSurface* s = byXid(xe.xfocus.window);
        if (!s || xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab) return;
        Event e;
        e.kind = EventKind::focusIn;
        e.window = s->window;
        push(e);
        return;
      }
      case FocusOut: {
        XSurface* s = byXid(xe.xfocus.window);
        if (!s || xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab ||
            xe.xfocus.detail == NotifyInferior)
          return;
        ::Window focus;
        int revert;
        XGetInputFocus(dpy_, &focus, &revert);
        if (isOurs(focus)) return;  // moved between our own windows
        Event e;
        e.kind = EventKind::focusOut;
        e.window = s->window;
        push(e);
        return;
      }
    }
  }

  std::mutex lock_;
  ::Display* dpy_;
  int screen_ = 0;
  ::Window root_ = 0;
  VisualChoice visual_;
  Colormap colormap_ = 0;
  Frames frames_;
  ScreenCovers covers_;
  bool randr_ = false;
  bool screenSaver_ = false;
  int randrEvent_ = 0;
  // Notices of a new screen or monitors came: acted on once the waiting events are read.
  bool screenStale_ = false;
  RECT primary_{};
  int monitorCount_ = 1;
  Cursor blankCursor_ = 0;
  Cursor arrowCursor_ = 0;
  bool cursorVisible_ = true;
  bool pointerGrabbed_ = false;
  ::Atom wmDelete_ = 0, wmProtocols_ = 0, motifHints_ = 0;
  std::vector<XSurface*> surfaces_;
  std::deque<Event> events_;
};

}  // namespace

Backend* openX11Backend() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // A busy server refuses connections for a moment (EAGAIN); giving up at once would leave a
  // saver running unseen on the headless display.
  ::Display* dpy = nullptr;
  for (int attempt = 0; attempt < 40 && !dpy; ++attempt) {
    dpy = XOpenDisplay(name);
    if (!dpy && errno != EAGAIN) break;
    if (!dpy) usleep(25000);
  }
  if (!dpy) return nullptr;
  return new X11(dpy);
}

}  // namespace qvwin::display
