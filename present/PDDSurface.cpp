// PDDSurface: one DirectDraw surface, its colour fill and its copy from another surface.
#include "present/PDDraw.h"

#include "present/failure.h"

// Wraps one DirectDraw surface, either the primary one or an off-screen one of a given size, from
// its creation by the owner's DirectDraw object to its release. Colour fills and copies then work
// on that surface, and any result other than DD_OK ends in throwDeviceFailure with the HRESULT.
PDDSurface::PDDSurface(PDDraw& owner) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  const HRESULT created = owner.dd->CreateSurface(&desc, &surface, nullptr);
  if (created != DD_OK) {
    // A constructor that throws gets no destructor call, so a surface handed out despite the error
    // is released here.
    if (surface) surface->Release();
    surface = nullptr;
    throwDeviceFailure("Cannot create primary surface", TEXT("CreateSurface (primary) 0x%08x"), unsigned(created));
  }
}

PDDSurface::PDDSurface(PDDraw& owner, int width, int height) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwHeight = static_cast<DWORD>(height);
  desc.dwWidth = static_cast<DWORD>(width);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;  // no pixel format: the display's
  const HRESULT created = owner.dd->CreateSurface(&desc, &surface, nullptr);
  if (created != DD_OK) {
    if (surface) surface->Release();
    surface = nullptr;
    throwDeviceFailure("Cannot create off-screen surface", TEXT("CreateSurface (off-screen) 0x%08x"),
                       unsigned(created));
  }
}

PDDSurface::~PDDSurface() {
  if (surface) surface->Release();
}

void PDDSurface::fill(COLORREF color) {
  DDSURFACEDESC desc{};
  // GetSurfaceDesc rejects a structure whose dwSize is not set.
  desc.dwSize = sizeof(desc);
  const HRESULT described = surface->GetSurfaceDesc(&desc);
  if (described != DD_OK)
    throwDeviceFailure("Cannot get surface description", TEXT("GetSurfaceDesc 0x%08x"), unsigned(described));
  // The fill value must be in the surface's own format: with a 16-bit red mask of 0xF800, RGB(255,
  // 0, 0) becomes 0xF800. Formats that PDDPixelFormat does not take throw here, before anything is
  // drawn.
  const DWORD pixel = PDDPixelFormat(desc).convert(color);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = pixel;
  const HRESULT filled = surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  if (filled != DD_OK) throwDeviceFailure("Cannot perform a blt", TEXT("Blt 0x%08x"), unsigned(filled));
}

void PDDSurface::bltFast(PDDSurface& source, int width, int height) {
  RECT from = {0, 0, width, height};
  // BltFast does not clip, so width by height must fit both surfaces from their top left corners;
  // the wait flag retries while the blitter is busy.
  const HRESULT copied = surface->BltFast(0, 0, source.surface, &from, DDBLTFAST_WAIT);
  if (copied != DD_OK) throwDeviceFailure("Cannot perform a bltFast", TEXT("BltFast 0x%08x"), unsigned(copied));
}
