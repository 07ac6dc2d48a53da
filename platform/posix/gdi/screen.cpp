// The screen: its size (Xlib or the default), the screen DC and its memory desktop, device
// capabilities, and DCs over pixels that another service owns.
#include "gdi_internal.h"
#include "objects.h"

#include "../display/x11_visual.h"
#include "../testing.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

namespace qvwin::gdi {

namespace {

// Supplies the screen's size and colour depth, the bitmap behind the desktop, and device contexts
// for the screen and for pixels owned elsewhere. One process-wide record holds what the X display
// reported, the values a test put over it and the desktop bitmap; queries look at the test value
// first and ask X only without one. Both kinds of DC start from one helper that selects stock
// objects and registers the DC. screenSizeNow() and screenSurface() take no lock, so their callers
// must hold gdiMutex().
struct Screen {
  bool detected = false;
  SIZE detectedSize{1920, 1080};
  // What the display shows; our own pixels stay 32-bit whatever it says.
  int detectedBits = 32;
  SIZE overridden{0, 0};
  int overriddenBits = 0;  // 0: the display's own
  std::unique_ptr<Bitmap> desktop;
};

Screen& screen() {
  // Never deleted, so the record outlives the static objects destroyed at exit.
  static Screen* s = new Screen;
  return *s;
}

// The X screen's size and depth, once: without a display, a 32-bit 1920x1080 screen.
void detectOnce(Screen& s) {
  if (s.detected) return;
  // Set before the probe, so a missing DISPLAY or a failed open is not tried again and the
  // defaults stay.
  s.detected = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  if (Display* d = XOpenDisplay(name)) {
    int n = DefaultScreen(d);
    s.detectedSize = SIZE{DisplayWidth(d, n), DisplayHeight(d, n)};
    s.detectedBits = display::x11::reportedBitsPerPixel(display::x11::chooseVisual(d, n));
    XCloseDisplay(d);
  }
}

int bitsPerPixelNow() {
  Screen& s = screen();
  if (s.overriddenBits) return s.overriddenBits;
  detectOnce(s);
  return s.detectedBits;
}

bool validSurface(const PixelSurface& s) {
  return s.pixels && s.width > 0 && s.height > 0 && s.stride >= s.width * 4;
}

// Borrows the pixels: only the pointer is copied, so they must stay alive until the DC goes or
// setSurface() replaces them.
Surface surfaceOf(const PixelSurface& p) {
  Surface s;
  s.top = reinterpret_cast<std::uint8_t*>(p.pixels);
  s.pitch = p.stride;
  s.width = p.width;
  s.height = p.height;
  s.format = Format::rgb32;
  return s;
}

DeviceContext* newDisplayDC(DeviceContext::Type type) {
  std::unique_ptr<DeviceContext> dc = newDeviceContext();
  dc->type = type;
  dc->state.brush = static_cast<Brush*>(stockObject(WHITE_BRUSH));
  dc->state.pen = static_cast<Pen*>(stockObject(BLACK_PEN));
  dc->state.font = static_cast<Font*>(stockObject(SYSTEM_FONT));
  dc->state.palette = static_cast<Palette*>(stockObject(DEFAULT_PALETTE));
  addStateReferences(dc->state);
  // Taken before the move, which leaves dc empty; callers read the handle through it.
  DeviceContext* raw = dc.get();
  if (!registerObject(std::move(dc))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return raw;
}

}  // namespace

SIZE screenSizeNow() {
  Screen& s = screen();
  // setScreenSize() stores two positive sides or 0x0, so the width alone decides.
  if (s.overridden.cx > 0) return s.overridden;
  detectOnce(s);
  return s.detectedSize;
}

SIZE screenSize() {
  Guard guard(gdiMutex());
  return screenSizeNow();
}

Surface* screenSurface() {
  Screen& s = screen();
  SIZE size = screenSizeNow();
  // Made on first use and again when the size changes, which drops the old content and invalidates
  // pointers from earlier calls.
  if (!s.desktop || s.desktop->surface.width != size.cx || s.desktop->surface.height != size.cy) {
    s.desktop = makeBitmap(size.cx, size.cy, Format::rgb32);
    if (!s.desktop) return nullptr;
  }
  return &s.desktop->surface;
}

HDC getScreenDC() {
  Guard guard(gdiMutex());
  DeviceContext* dc = newDisplayDC(DeviceContext::Type::screen);
  return dc ? static_cast<HDC>(dc->handle) : nullptr;
}

int releaseScreenDC(HDC hdc) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  // A memory or external DC is refused with 0 and stays alive.
  if (!dc || dc->type != DeviceContext::Type::screen) return 0;
  return DeleteDC(hdc) ? 1 : 0;
}

HDC createSurfaceDC(const PixelSurface& surface, ChangeListener changed, Damage* damage) {
  if (!validSurface(surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(gdiMutex());
  DeviceContext* dc = newDisplayDC(DeviceContext::Type::external);
  if (!dc) return nullptr;
  // The DC is already registered, but the guard is still held while its surface is filled in.
  dc->external = surfaceOf(surface);
  dc->changed = std::move(changed);
  dc->damage = damage;
  return static_cast<HDC>(dc->handle);
}

void forgetDamage(Damage& damage) {
  Guard guard(gdiMutex());
  damage.forget();
}

bool setSurface(HDC hdc, const PixelSurface& surface) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc || dc->type != DeviceContext::Type::external || !validSurface(surface)) return false;
  dc->external = surfaceOf(surface);
  // What was recorded belongs to the former pixels and says nothing about the new ones.
  if (dc->damage) dc->damage->forget();
  return true;
}

bool setSystemClip(HDC hdc, const RECT* rect) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) return false;
  dc->hasSystemClip = rect != nullptr;
  if (rect) dc->systemClip = *rect;
  return true;
}

}  // namespace qvwin::gdi

namespace qvtest {

void setScreenSize(int width, int height) {
  using namespace qvwin::gdi;
  Guard guard(gdiMutex());
  // Both sides must be positive: (800, 0) returns to the detected size.
  screen().overridden = width > 0 && height > 0 ? SIZE{width, height} : SIZE{0, 0};
}

void forceGeneralBlitPath(bool force) { qvwin::gdi::setGeneralPathForced(force); }

void setDisplayBitDepth(int bits) {
  using namespace qvwin::gdi;
  Guard guard(gdiMutex());
  screen().overriddenBits = bits == 16 || bits == 32 ? bits : 0;
}

}  // namespace qvtest

using namespace qvwin::gdi;

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Guard guard(gdiMutex());
  // The handle only has to be valid; a memory DC gets the screen's values too.
  if (!lookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  SIZE size = screenSizeNow();
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Millimetres at 96 dots per inch: 1920 pixels give 508, and 1080 give 285.75, rounded to
      // 286.
      return int(std::lround(size.cx * 25.4 / 96.0));
    case VERTSIZE:
      return int(std::lround(size.cy * 25.4 / 96.0));
    case HORZRES:
      return size.cx;
    case VERTRES:
      return size.cy;
    case BITSPIXEL:
      return bitsPerPixelNow();
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SIZEPALETTE:
      return 0;
  }
  return 0;
}
