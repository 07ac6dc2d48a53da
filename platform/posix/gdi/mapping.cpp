// Mapping modes: window and viewport origins and extents, LPtoDP and DPtoLP. The metric and
// English modes are exact at 96 dots per inch.
#include "gdi_internal.h"
#include "objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qvwin::gdi {

// Converts between logical and device coordinates using the window and viewport origins and
// extents held in each DC's state. The public calls take the GDI mutex, look the DC up and then
// read or change that state. SetMapMode picks the extents for a mode, and the extent setters
// change them only in the scalable modes. Both conversions divide by an extent, so the setters
// here keep every extent non-zero.
void DcState::toDevice(double x, double y, double& dx, double& dy) const {
  dx = (x - windowOrg.x) * double(viewportExt.cx) / double(windowExt.cx) + viewportOrg.x;
  dy = (y - windowOrg.y) * double(viewportExt.cy) / double(windowExt.cy) + viewportOrg.y;
}

namespace {

// Halves round towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Values outside the 32-bit
// range saturate, because converting an out-of-range double to an integer is undefined.
LONG roundToLong(double v) {
  double r = std::floor(v + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return LONG(-2147483647 - 1);
  return LONG(r);
}

}  // namespace

POINT DcState::toDevice(LONG x, LONG y) const {
  double dx, dy;
  toDevice(double(x), double(y), dx, dy);
  return POINT{roundToLong(dx), roundToLong(dy)};
}

// Rounds the two corners and subtracts, rather than scaling the width, so that adjoining
// rectangles still meet. At a scale of 1.5, x 0 and width 1 give 0 to 2, and x 1 and width 1 give
// 2 to 3. The width or height comes out negative where the mapping flips that axis.
void DcState::toDeviceRect(int x, int y, int w, int h, int& dx, int& dy, int& dw,
                           int& dh) const {
  double ax, ay, bx, by;
  toDevice(double(x), double(y), ax, ay);
  // The sum is made in double, where x + w cannot overflow as it could in int.
  toDevice(double(x) + w, double(y) + h, bx, by);
  auto round = [](double v) { return std::floor(v + 0.5); };
  auto fit = [](double v) { return int(std::clamp(v, -2147483647.0, 2147483647.0)); };
  dx = fit(round(ax));
  dy = fit(round(ay));
  dw = fit(round(bx) - round(ax));
  dh = fit(round(by) - round(ay));
}

// The inverse of toDevice, but rounding loses detail: in MM_LOMETRIC one unit is 96/254 of a
// pixel, so logical 1 becomes device 0 and comes back as 0.
POINT DcState::toLogical(LONG x, LONG y) const {
  double lx =
      (double(x) - viewportOrg.x) * double(windowExt.cx) / double(viewportExt.cx) + windowOrg.x;
  double ly =
      (double(y) - viewportOrg.y) * double(windowExt.cy) / double(viewportExt.cy) + windowOrg.y;
  return POINT{roundToLong(lx), roundToLong(ly)};
}

// A magnitude only: the sign of the extents, which gives the axis its direction, is dropped.
double DcState::scaleX() const { return std::fabs(double(viewportExt.cx) / windowExt.cx); }
double DcState::scaleY() const { return std::fabs(double(viewportExt.cy) / windowExt.cy); }

namespace {


// MM_ISOTROPIC keeps one unit the same size along both axes: the viewport extent of the axis
// with the larger scale shrinks to the other's.
void fixIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  double xs = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
  double ys = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
  // With a window of 100 by 100 and a viewport of 200 by 300 the scales are 2 and 3, so the
  // viewport height becomes 200. Its sign is kept, so a flipped axis stays flipped.
  if (xs < ys) {
    double cy = std::fabs(double(s.windowExt.cy) * xs);
    s.viewportExt.cy = LONG(std::floor(cy + 0.5)) * (s.viewportExt.cy < 0 ? -1 : 1);
  } else if (ys < xs) {
    double cx = std::fabs(double(s.windowExt.cx) * ys);
    s.viewportExt.cx = LONG(std::floor(cx + 0.5)) * (s.viewportExt.cx < 0 ? -1 : 1);
  }
  // Shrinking can round to zero: a 1000 by 1 window on a 1 by 1 viewport gives a height of 0.001.
  // One pixel is the least that toLogical can divide by.
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
}

// Called with the GDI mutex held, which must stay held while the returned pointer is used.
DeviceContext* dcOrFail(HDC hdc) {
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

int WINAPI SetMapMode(HDC hdc, int iMode) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc) return 0;
  // The check relies on the mode constants being consecutive from MM_TEXT to MM_ANISOTROPIC. A
  // refused mode leaves the DC unchanged.
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DcState& s = dc->state;
  int old = s.mapMode;
  s.mapMode = iMode;
  if (iMode == MM_TEXT) {
    s.windowExt = SIZE{1, 1};
    s.viewportExt = SIZE{1, 1};
  } else if (LONG units = qvwin::gdi::fixedModeUnitsPerInch(iMode)) {
    // One inch of logical units spans 96 pixels; the negative height makes logical y grow upwards.
    // The origins are not touched by a change of mode.
    s.windowExt = SIZE{units, units};
    s.viewportExt = SIZE{96, -96};
  } else if (iMode == MM_ISOTROPIC && old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
    // Entering MM_ISOTROPIC from a fixed mode starts at MM_LOMETRIC's scale.
    s.windowExt = SIZE{254, 254};
    s.viewportExt = SIZE{96, -96};
  }
  return old;
}

int WINAPI GetMapMode(HDC hdc) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  return dc ? dc->state.mapMode : 0;
}

namespace {

// The member pointer lets one body serve both origins. The old value is stored before the new one
// replaces it.
BOOL setPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.*field;
  dc->state.*field = POINT{x, y};
  return TRUE;
}

BOOL getPoint(HDC hdc, POINT DcState::*field, LPPOINT out) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.*field;
  return TRUE;
}

BOOL setExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  // The old extent is reported even when the new one is then ignored or refused.
  if (old) *old = dc->state.*field;
  if (!qvwin::gdi::scalableMapMode(dc->state.mapMode)) return TRUE;  // ignored by the fixed modes, as documented
  if (x == 0 || y == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->state.*field = SIZE{x, y};
  // This can shrink the viewport extent even when the window extent was the one set, and the
  // larger value is not remembered. In MM_ISOTROPIC the window extent therefore has to be set
  // before the viewport extent.
  fixIsotropic(dc->state);
  return TRUE;
}

BOOL getExtent(HDC hdc, SIZE DcState::*field, LPSIZE out) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.*field;
  return TRUE;
}

}  // namespace

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DcState::windowOrg, x, y, lppt);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  return getPoint(hdc, &DcState::windowOrg, lppoint);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPoint(hdc, &DcState::viewportOrg, x, y, lppt);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return getPoint(hdc, &DcState::viewportOrg, lppoint);
}
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return setExtent(hdc, &DcState::windowExt, x, y, lpsz);
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
  return getExtent(hdc, &DcState::windowExt, lpsize);
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return setExtent(hdc, &DcState::viewportExt, x, y, lpsz);
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  return getExtent(hdc, &DcState::viewportExt, lpsize);
}

// Converts the points in place under one lock, so the whole array sees the same mapping. A count
// of zero or less succeeds and touches nothing.
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->state.toDevice(lppt[i].x, lppt[i].y);
  return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  Guard guard(gdiMutex());
  DeviceContext* dc = dcOrFail(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->state.toLogical(lppt[i].x, lppt[i].y);
  return TRUE;
}

// Units of 0.1 mm make 254 to the inch, since an inch is 25.4 mm. Zero means the mode has no fixed
// scale, which SetMapMode uses to move on to its next case.
int qvwin::gdi::fixedModeUnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC:
      return 254;
    case MM_HIMETRIC:
      return 2540;
    case MM_LOENGLISH:
      return 100;
    case MM_HIENGLISH:
      return 1000;
    case MM_TWIPS:
      return 1440;
  }
  return 0;
}
