// The DirectDraw object: DirectDrawCreate, the cooperative level, surface creation and the
// display mode. Built on GDI and USER through the Win32 API only.
#include "ddraw_internal.h"

#include <algorithm>
#include <new>

const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace qvwin::ddraw {

namespace {

// The one device of the process that holds the display exclusively, or null.
Device* exclusiveOwner = nullptr;

// Capabilities a surface of ours can have; the rest need hardware we do not model.
constexpr DWORD kPlainCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY |
                             DDSCAPS_LOCALVIDMEM;

bool sameFormat(const DDPIXELFORMAT& p, const Format& f) {
  return p.dwFlags == DDPF_RGB && p.dwRGBBitCount == f.bits && p.dwRBitMask == f.red &&
         p.dwGBitMask == f.green && p.dwBBitMask == f.blue;
}

}  // namespace

Format displayFormat() {
  Format f;
  HDC screen = ::GetDC(nullptr);
  int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 32;
  if (screen) ::ReleaseDC(nullptr, screen);
  if (bits == 16) f = Format{16, 0xF800, 0x07E0, 0x001F};
  return f;
}

DDPIXELFORMAT describe(const Format& format) {
  DDPIXELFORMAT p{};
  p.dwSize = sizeof(DDPIXELFORMAT);
  p.dwFlags = DDPF_RGB;
  p.dwRGBBitCount = format.bits;
  p.dwRBitMask = format.red;
  p.dwGBitMask = format.green;
  p.dwBBitMask = format.blue;
  return p;
}

COLORREF colorOf(const Format& format, DWORD pixel) {
  if (format.bits == 16) {
    // The top bits of each component repeat into the low ones, so white stays white.
    DWORD r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
    return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
  }
  return RGB((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255);
}

Device::Device() { countObject(+1); }

Device::~Device() {
  if (exclusiveOwner == this) exclusiveOwner = nullptr;
  // Releasing the object releases what it made: surfaces still held answer DDERR_INVALIDOBJECT.
  for (Surface* s : surfaces_) s->orphan();
  countObject(-1);
}

void Device::forget(Surface* surface) {
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
  if (primary_ == surface) primary_ = nullptr;
}

HRESULT Device::QueryInterface(REFIID riid, void** ppvObject) {
  return com::queryInterface<&IID_IDirectDraw>(static_cast<IDirectDraw*>(this), riid, ppvObject);
}

ULONG Device::AddRef() { return references_.addRef(); }

ULONG Device::Release() {
  const ULONG left = references_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags) {
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  // Exactly one of the two levels; exclusive and full screen only together.
  if (normal == exclusive || exclusive != fullScreen || (normal && (flags & DDSCL_ALLOWMODEX)))
    return DDERR_INVALIDPARAMS;
  if (exclusive) {
    // The exclusive owner is the application's top-level window, never a child such as a preview.
    if (!window || !IsWindow(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) return DDERR_INVALIDPARAMS;
    if (exclusiveOwner && exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
  } else if (window && !IsWindow(window)) {
    return DDERR_INVALIDPARAMS;
  }
  if (HRESULT injected = injectedResult(Call::cooperativeLevel); injected != DD_OK) return injected;
  // The window is left where it is: a saver's window covers the screen already.
  level_ = flags;
  exclusive_ = exclusive;
  window_ = window;
  if (exclusive)
    exclusiveOwner = this;
  else if (exclusiveOwner == this)
    exclusiveOwner = nullptr;
  return DD_OK;
}

HRESULT Device::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) {
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || outer) return DDERR_INVALIDPARAMS;
  if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
  const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  const bool sized = (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != 0;

  Surface* made = nullptr;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // The primary surface is the display: its size and format are not the caller's to choose.
    if (sized || (desc->dwFlags & DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM))
      return DDERR_INVALIDCAPS;
    if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (HRESULT injected = injectedResult(Call::primarySurface); injected != DD_OK) return injected;
    made = new (std::nothrow) Surface(this, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE);
  } else {
    if ((caps & ~kPlainCaps) ||
        ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)))
      return DDERR_INVALIDCAPS;
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
    // Larger than any display of ours; the pixel count then stays far inside an int.
    if (desc->dwWidth > 16384 || desc->dwHeight > 16384) return DDERR_OUTOFMEMORY;
    Format format = displayFormat();
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
      const DDPIXELFORMAT& p = desc->ddpfPixelFormat;
      if (p.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
      if (sameFormat(p, Format{}))
        format = Format{};
      else if (sameFormat(p, Format{16, 0xF800, 0x07E0, 0x001F}))
        format = Format{16, 0xF800, 0x07E0, 0x001F};
      else
        return DDERR_INVALIDPIXELFORMAT;
    }
    if (HRESULT injected = injectedResult(Call::offscreenSurface); injected != DD_OK) return injected;
    // Our surfaces live in system memory, whatever memory was asked for.
    made = new (std::nothrow) Surface(this, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                      int(desc->dwWidth), int(desc->dwHeight), format);
  }
  if (!made) return DDERR_OUTOFMEMORY;
  if (!made->ok()) {
    made->Release();
    return DDERR_OUTOFMEMORY;
  }
  try {
    surfaces_.push_back(made);
  } catch (const std::bad_alloc&) {
    made->Release();
    return DDERR_OUTOFMEMORY;
  }
  if (made->primary()) primary_ = made;
  *surface = made;
  return DD_OK;
}

HRESULT Device::GetDisplayMode(LPDDSURFACEDESC desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  const Format format = displayFormat();
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = DWORD(GetSystemMetrics(SM_CXSCREEN));
  desc->dwHeight = DWORD(GetSystemMetrics(SM_CYSCREEN));
  desc->lPitch = LONG(desc->dwWidth * (format.bits / 8));
  desc->ddpfPixelFormat = describe(format);
  return DD_OK;
}

// The display mode never changes here, so restoring it has nothing to do.
HRESULT Device::RestoreDisplayMode() { return DD_OK; }
// Created initialised: a second initialisation is refused, as documented.
HRESULT Device::Initialize(GUID*) { return DDERR_ALREADYINITIALIZED; }

// Not used by the saver: clippers, palettes, mode lists, mode changes, scan lines.
HRESULT Device::Compact() { return DDERR_UNSUPPORTED; }
HRESULT Device::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*) { return DDERR_UNSUPPORTED; }
HRESULT Device::CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) { return DDERR_UNSUPPORTED; }
HRESULT Device::DuplicateSurface(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE*) { return DDERR_UNSUPPORTED; }
HRESULT Device::EnumDisplayModes(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMMODESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Device::EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Device::FlipToGDISurface() { return DDERR_UNSUPPORTED; }
HRESULT Device::GetCaps(LPDDCAPS, LPDDCAPS) { return DDERR_UNSUPPORTED; }
HRESULT Device::GetFourCCCodes(LPDWORD, LPDWORD) { return DDERR_UNSUPPORTED; }
HRESULT Device::GetGDISurface(LPDIRECTDRAWSURFACE*) { return DDERR_UNSUPPORTED; }
HRESULT Device::GetMonitorFrequency(LPDWORD) { return DDERR_UNSUPPORTED; }
HRESULT Device::GetScanLine(LPDWORD) { return DDERR_UNSUPPORTED; }
HRESULT Device::GetVerticalBlankStatus(LPBOOL) { return DDERR_UNSUPPORTED; }
HRESULT Device::SetDisplayMode(DWORD, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Device::WaitForVerticalBlank(DWORD, HANDLE) { return DDERR_UNSUPPORTED; }

}  // namespace qvwin::ddraw

using namespace qvwin::ddraw;

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
  if (!lplpDD) return DDERR_INVALIDPARAMS;
  *lplpDD = nullptr;
  if (pUnkOuter) return DDERR_INVALIDPARAMS;
  if (lpGUID && lpGUID != DDCREATE_EMULATIONONLY && lpGUID != DDCREATE_HARDWAREONLY)
    return DDERR_INVALIDDIRECTDRAWGUID;
  if (HRESULT injected = injectedResult(Call::create); injected != DD_OK) return injected;
  Device* device = new (std::nothrow) Device;
  if (!device) return DDERR_OUTOFMEMORY;
  *lplpDD = device;
  return DD_OK;
}
