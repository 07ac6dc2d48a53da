// PDDSurface: one DirectDraw surface, its colour fill and its copy from another surface.
#include "present/PDDraw.h"

PDDSurface::PDDSurface(PDDraw& owner) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (owner.dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
    // A constructor that throws never gets its destructor run, so a surface handed back by a
    // failing call has to be released here.
    if (surface) surface->Release();
    surface = nullptr;
    throw "Cannot create primary surface";
  }
}

PDDSurface::PDDSurface(PDDraw& owner, int width, int height) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwHeight = static_cast<DWORD>(height);
  desc.dwWidth = static_cast<DWORD>(width);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;  // no pixel format: the display's
  if (owner.dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
    if (surface) surface->Release();
    surface = nullptr;
    throw "Cannot create off-screen surface";
  }
}

PDDSurface::~PDDSurface() {
  if (surface) surface->Release();
}

void PDDSurface::fill(COLORREF color) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  if (surface->GetSurfaceDesc(&desc) != DD_OK) throw "Cannot get surface description";
  // Both steps can throw, and they come before the Blt, so an unsupported format leaves the
  // surface untouched. With a 16-bit red mask of 0xF800, RGB(255, 0, 0) becomes 0xF800.
  const DWORD pixel = PDDPixelFormat(desc).convert(color);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = pixel;
  if (surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx) != DD_OK) throw "Cannot perform a blt";
}

void PDDSurface::bltFast(PDDSurface& source, int width, int height) {
  // A RECT's right and bottom edges are exclusive, so this covers columns 0 to width - 1. BltFast
  // does no clipping, so the rectangle must fit inside both surfaces.
  RECT from = {0, 0, width, height};
  if (surface->BltFast(0, 0, source.surface, &from, DDBLTFAST_WAIT) != DD_OK) throw "Cannot perform a bltFast";
}
