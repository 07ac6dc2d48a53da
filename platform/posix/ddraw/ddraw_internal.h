// What the files of our DirectDraw share: the display format, the object and surface classes,
// and the test controls. Nothing outside platform/posix/ddraw includes this.
#pragma once

#include "../com.h"
#include "../damage.h"
#include "../include/qvwin/ddraw.h"
#include "../include/qvwin/user.h"

#include <cstdint>
#include <vector>

namespace qvwin::ddraw {

// A pixel format of ours: 32 bits 8-8-8 (the top byte unused) or 16 bits 5-6-5.
struct Format {
  DWORD bits = 32;
  DWORD red = 0xFF0000, green = 0xFF00, blue = 0xFF;
};
// What the screen DC reports now (GetDeviceCaps BITSPIXEL): 16 bits give 5-6-5, anything else
// 8-8-8 in 32 bits, so that DirectDraw and GDI always agree.
Format displayFormat();
DDPIXELFORMAT describe(const Format& format);
// A pixel value of the format and the COLORREF it shows, both ways.
COLORREF colorOf(const Format& format, DWORD pixel);

class Surface;

class Device final : public IDirectDraw {
 public:
  Device();
  ~Device();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Compact() override;
  HRESULT STDMETHODCALLTYPE CreateClipper(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*) override;
  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) override;
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                          IUnknown* outer) override;
  HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE*) override;
  HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMMODESCALLBACK) override;
  HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) override;
  HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
  HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS, LPDDCAPS) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) override;
  HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD, LPDWORD) override;
  HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE*) override;
  HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD) override;
  HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD) override;
  HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL) override;
  HRESULT STDMETHODCALLTYPE Initialize(GUID*) override;
  HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD, DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD, HANDLE) override;

  // Where the primary surface draws: the exclusive window, or null for the screen DC.
  HWND target() const { return exclusive_ ? window_ : nullptr; }
  void forget(Surface* surface);

 private:
  com::RefCount references_;
  DWORD level_ = 0;  // 0 until SetCooperativeLevel succeeds
  bool exclusive_ = false;
  HWND window_ = nullptr;
  Surface* primary_ = nullptr;
  std::vector<Surface*> surfaces_;
};

class Surface final : public IDirectDrawSurface {
 public:
  // A primary surface of the device's display (no pixels of its own), or an off-screen one of
  // the given size and format. ok() is false when memory or GDI objects ran out.
  Surface(Device* device, DWORD caps);
  Surface(Device* device, DWORD caps, int width, int height, const Format& format);
  ~Surface();
  bool ok() const { return primary_ || dc_ != nullptr; }
  bool primary() const { return primary_; }
  // The device is gone: from now on every call but the IUnknown ones gives DDERR_INVALIDOBJECT.
  void orphan() { device_ = nullptr; }
  void lose() {
    lost_ = true;
    if (damage_) damage_->forget();
  }
  // What a 32-bit off-screen surface's pixels hold (../damage.h); null for the others.
  const Damage* damage() const { return damage_; }
  const std::uint32_t* pixels() const { return bits_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE) override;
  HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT) override;
  HRESULT STDMETHODCALLTYPE Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                                LPDDBLTFX fx) override;
  HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH, DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect,
                                    DWORD trans) override;
  HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) override;
  HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK) override;
  HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) override;
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override;
  HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD) override;
  HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS caps) override;
  HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER*) override;
  HRESULT STDMETHODCALLTYPE GetColorKey(DWORD, LPDDCOLORKEY) override;
  HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override;
  HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD) override;
  HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG, LPLONG) override;
  HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE*) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override;
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW, LPDDSURFACEDESC) override;
  HRESULT STDMETHODCALLTYPE IsLost() override;
  HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER) override;
  HRESULT STDMETHODCALLTYPE SetColorKey(DWORD, LPDDCOLORKEY) override;
  HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE) override;
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD) override;
  HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE) override;

 private:
  // DD_OK when the surface can be drawn now; else why not.
  HRESULT usable() const;
  int width() const;
  int height() const;
  // A DC over the pixels, in surface coordinates: the memory DC (a 16-bit surface's pixels are
  // copied into its 32-bit shadow first) or, for the primary surface, the target's DC.
  HRESULT beginDraw(HDC& dc);
  // Gives that DC back; `written` copies the shadow back into a 16-bit surface's pixels.
  void endDraw(HDC dc, bool written);
  void fill(const RECT& rect, DWORD pixel);
  void fillPixels(const RECT& rect, DWORD pixel);
  // A whole copy between two 32-bit off-screen surfaces of one size: only where they differ.
  void copyWhole(const Surface& from);
  HRESULT copy(const RECT& to, Surface& from, const RECT& source);

  Device* device_;
  com::RefCount references_;
  DWORD caps_;
  bool primary_;
  bool lost_ = false;
  bool locked_ = false;
  HDC lentDC_ = nullptr;  // the DC that GetDC gave out and ReleaseDC has not taken back
  HWND drawWindow_ = nullptr;  // whose DC the primary surface draws through now
  int savedState_ = 0;
  Format format_;
  int width_ = 0, height_ = 0;
  // The 32-bit pixels (a 16-bit surface's shadow) as a top-down DIB section in a memory DC.
  HBITMAP dib_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HDC dc_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  // GDI's record of the DIB section, which every write to bits_ here is told to (32-bit only;
  // a 16-bit surface's shadow is rewritten whole whenever GDI gets it).
  Damage* damage_ = nullptr;
  // A 16-bit surface's own pixels, rows of `pitch16_` bytes.
  std::vector<std::uint8_t> bits16_;
  int pitch16_ = 0;
};

// ---- Test controls (testing.cpp) -----------------------------------------------------------

enum class Call { create, cooperativeLevel, primarySurface, offscreenSurface };
// What the test made the call answer, or DD_OK to let it work.
HRESULT injectedResult(Call call);
// True while GetDC must answer DDERR_WASSTILLDRAWING once more (and counts the answer).
bool takeStillDrawing();
// Every object and surface is registered for its lifetime.
void registerSurface(Surface* surface);
void unregisterSurface(Surface* surface);
void countObject(int delta);

}  // namespace qvwin::ddraw
