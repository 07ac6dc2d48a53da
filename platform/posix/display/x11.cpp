// The X11 display: one X window per window of ours, its frame in MIT-SHM shared memory (plain
// XPutImage when shared memory cannot be attached), full-screen windows that bypass the window
// manager, take the input and keep every screen covered, children of foreign windows that
// follow their parent. This file holds the connection, the screen and its monitors, and the
// calls that only read the back-end's state.
#include "x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qvwin::display {

namespace x11 {

int lastErrorCode = 0;

namespace {

// Errors come asynchronously; the ones we provoke (a foreign window that went away, a failed
// shared-memory attach) are expected, so they are counted and never end the program.
int onXError(::Display*, XErrorEvent* error) {
  lastErrorCode = error->error_code;
  return 0;
}

// The X server went away: nothing is left to show, so the program ends quietly and at once.
int onXIOError(::Display*) { _exit(0); }

}  // namespace

X11::X11(::Display* dpy) : dpy_(dpy) {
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
  initCursors();
  initScreenNotices();
  refreshMonitors();
  int saverEvent = 0, saverError = 0;
  screenSaver_ = XScreenSaverQueryExtension(dpy_, &saverEvent, &saverError);
}

void X11::initCursors() {
  static char empty[1] = {0};
  Pixmap blank = XCreateBitmapFromData(dpy_, root_, empty, 1, 1);
  XColor black{};
  blankCursor_ = XCreatePixmapCursor(dpy_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(dpy_, blank);
  arrowCursor_ = XCreateFontCursor(dpy_, XC_left_ptr);
}

void X11::initScreenNotices() {
  // The root's ConfigureNotify and RandR's notices (the screen's, and those of its CRTCs
  // and outputs) say that the screen or its monitors changed; the monitors are asked for
  // then, once for a burst of notices, never per frame.
  XSelectInput(dpy_, root_, StructureNotifyMask);
  int randrError = 0;
  randr_ = XRRQueryExtension(dpy_, &randrEvent_, &randrError);
  if (randr_)
    XRRSelectInput(dpy_, root_,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

RECT X11::primaryMonitor() {
  std::lock_guard<std::mutex> guard(lock_);
  return primary_;
}

RECT X11::virtualScreen() {
  std::lock_guard<std::mutex> guard(lock_);
  return screenRect();
}

int X11::monitorCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return monitorCount_;
}

RECT X11::screenRect() {
  return {0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
}

// The primary monitor (RandR's, or the first), or the whole screen without RandR.
void X11::refreshMonitors() {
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
void X11::screenChanged() {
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

void X11::setCursorVisible(bool visible) {
  std::lock_guard<std::mutex> guard(lock_);
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  Cursor c = currentCursor();
  for (XSurface* s : surfaces_)
    if (!s->gone) XDefineCursor(dpy_, s->xid, c);
  covers_.setCursor(c);
  if (pointerGrabbed_)
    XChangeActivePointerGrab(dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c,
                             CurrentTime);
  XFlush(dpy_);
}

bool X11::cursorVisible() {
  std::lock_guard<std::mutex> guard(lock_);
  return cursorVisible_;
}

POINT X11::cursorPos() {
  std::lock_guard<std::mutex> guard(lock_);
  ::Window rootReturn, child;
  int rootX = 0, rootY = 0, x, y;
  unsigned mask;
  XQueryPointer(dpy_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
  return {rootX, rootY};
}

// The server counts the input of every client; only its screen-saver extension tells.
bool X11::idleTime(DWORD& milliseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!screenSaver_) return false;
  XScreenSaverInfo info{};
  if (!XScreenSaverQueryInfo(dpy_, root_, &info)) return false;
  milliseconds = DWORD(info.idle);
  return true;
}

bool X11::nextEvent(Event& event) {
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

bool X11::eventsWaiting() {
  std::lock_guard<std::mutex> guard(lock_);
  return !events_.empty() || XEventsQueued(dpy_, QueuedAlready) > 0;
}

void X11::flush() {
  std::lock_guard<std::mutex> guard(lock_);
  XFlush(dpy_);
}

}  // namespace x11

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
  return new x11::X11(dpy);
}

}  // namespace qvwin::display
