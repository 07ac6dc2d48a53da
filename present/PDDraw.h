// The owners of the DirectDraw object and its surfaces, a surface's borrowed DC and the
// COLORREF-to-pixel conversion. Every failure throws a pointer to a constant message.
#pragma once

#include "winapi.h"

#include <cstdint>

// The DirectDraw object of the active display driver.
class PDDraw {
 public:
  PDDraw();  // throws "Cannot create Direct Draw object"
  ~PDDraw();
  PDDraw(const PDDraw&) = delete;
  PDDraw& operator=(const PDDraw&) = delete;

  IDirectDraw* dd = nullptr;  // owned; never null once constructed
};

// One surface: the primary surface, or an off-screen one in the display's format.
class PDDSurface {
 public:
  explicit PDDSurface(PDDraw& owner);  // throws "Cannot create primary surface"
  PDDSurface(PDDraw& owner, int width, int height);  // throws "Cannot create off-screen surface"
  ~PDDSurface();
  PDDSurface(const PDDSurface&) = delete;
  PDDSurface& operator=(const PDDSurface&) = delete;

  // The whole surface in one colour; the format is read anew on every call.
  void fill(COLORREF color);
  // source's (0, 0, width, height) to (0, 0) of this surface, waiting until it can be done.
  void bltFast(PDDSurface& source, int width, int height);

  IDirectDrawSurface* surface = nullptr;  // owned; never null once constructed
};

// The surface's DC for the scope; the retry while the surface is still drawing is immediate.
class PDDSurfaceDC {
 public:
  explicit PDDSurfaceDC(PDDSurface& surface);  // throws "Cannot get DC from surface"
  ~PDDSurfaceDC();
  PDDSurfaceDC(const PDDSurfaceDC&) = delete;
  PDDSurfaceDC& operator=(const PDDSurfaceDC&) = delete;

  PDDSurface& surface;  // not owned
  HDC dc = nullptr;
};

// A surface's RGB format, and COLORREFs turned into its pixel values.
class PDDPixelFormat {
 public:
  // Throws "Direct Draw: Non-RGB formats not supported" unless the flags are DDPF_RGB alone,
  // "Only 16, 24 and 32 bit graphics supported" for any other depth.
  explicit PDDPixelFormat(const DDSURFACEDESC& desc);
  // Throws "PixelFormat: only 16, 24 and 32 bits supported" for any other depth.
  DWORD convert(COLORREF color) const;

  DWORD bitCount;
  DWORD redMask;
  DWORD greenMask;
  DWORD blueMask;
  // 16 bits only: the mask's bit length plus 8, so that a component's top bit lands on the
  // mask's top bit after the shift right by 16.
  std::int32_t redShift = 0;
  std::int32_t greenShift = 0;
  std::int32_t blueShift = 0;
};
