// What GDI offers the other services of the Linux layer: DCs that draw into 32-bit pixels owned
// by someone else (window frames), the screen DC and the screen's size.
#pragma once

#include "../damage.h"
#include "../include/qvwin/gdi.h"

#include <cstdint>
#include <functional>

namespace qvwin::gdi {

// 0x00RRGGBB words, rows top-down, owned by the caller and alive as long as a DC uses them.
struct PixelSurface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes, at least width * 4
};

// Called after each drawing call with the part of the surface that may have changed: device
// coordinates, inside the surface, never empty. It runs under GDI's lock, so it must not wait
// for another thread that is calling GDI.
using ChangeListener = std::function<void(const RECT& changed)>;

// A DC (OBJ_DC, counted like every DC) that draws into the surface; delete it with DeleteDC.
// Null for an invalid surface or when memory runs out. With a damage record (../damage.h),
// which must outlive the DC and be forgotten whenever the pixels change past GDI, GDI keeps it
// true for its drawing, and a SRCCOPY of a whole tracked bitmap of the same size onto the
// whole surface copies (and reports to the listener) only the rectangles in which the two
// differ.
HDC createSurfaceDC(const PixelSurface& surface, ChangeListener changed,
                    Damage* damage = nullptr);
// The same DC draws into other pixels from now on (after a resize). False when hdc is not a
// surface DC or the surface is invalid.
bool setSurface(HDC hdc, const PixelSurface& surface);
// Limits drawing to a device rectangle as well as to the surface (BeginPaint's update
// rectangle); null lifts the limit.
bool setSystemClip(HDC hdc, const RECT* rect);

// What a DIB section's pixels hold (../damage.h), for the copies and fills that read it: for the
// services that write the section's bits themselves (DirectDraw's surfaces, Direct3D's back
// buffer) and describe every such write on the record. From this call on, GDI trusts the
// record and keeps it true for its own drawing into the section; before it, a copy from a DIB
// section takes it whole, as anyone may have written its bits. Null for a handle that is not a
// 32-bit DIB section.
Damage* ownDibSectionDamage(HBITMAP section);

// Under GDI's lock: the record of a surface DC's pixels no longer holds (they moved or were
// written past GDI).
void forgetDamage(Damage& damage);

// The screen in pixels: the default screen of $DISPLAY when it opens, else 1920 x 1080, unless
// qvtest::setScreenSize says otherwise. GetSystemMetrics must report the same.
SIZE screenSize();

// What GetDC(NULL) and ReleaseDC(NULL, dc) do; GetDC and ReleaseDC themselves are USER's. A
// screen DC draws into a screen-sized memory desktop.
HDC getScreenDC();
// 1 when hdc was a screen DC and is released, else 0.
int releaseScreenDC(HDC hdc);

// Logical units per inch of the fixed mapping modes (MM_LOMETRIC to MM_TWIPS, y growing upwards
// in all of them); 0 for MM_TEXT and the scalable modes.
int fixedModeUnitsPerInch(int mode);
// While in scope: dc draws in device pixels (MM_TEXT, origins at 0); afterwards its mapping and
// everything else are as before. ok() is false when the state could not be saved.
class DeviceUnits {
 public:
  explicit DeviceUnits(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  ~DeviceUnits() {
    if (saved_) RestoreDC(dc_, saved_);
  }
  DeviceUnits(const DeviceUnits&) = delete;
  DeviceUnits& operator=(const DeviceUnits&) = delete;
  bool ok() const { return saved_ != 0; }

 private:
  HDC dc_;
  int saved_;
};

// The modes whose window and viewport extents can be set.
inline bool scalableMapMode(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

}  // namespace qvwin::gdi
