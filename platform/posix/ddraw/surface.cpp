// DirectDraw surfaces: off-screen ones are 32-bit top-down DIB sections in a memory DC (a
// 16-bit surface keeps its own 5-6-5 pixels and uses the DIB as a shadow for GDI); the primary
// surface has no pixels of its own and draws through the DC of the exclusive window or screen.
#include "ddraw_internal.h"

#include "../fill.h"
#include "../gdi/gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvwin::ddraw {

namespace {

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}

// Repeats the top bits of each component in its low ones, so full intensity stays full: 0xF800 has
// red 31, which gives 248 + 7 = 255 and the result 0xFF0000.
std::uint32_t expand565(std::uint16_t p) {
  std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Keeps the top 5, 6 and 5 bits, which makes it the exact inverse of expand565 on expanded values.
// Pixels that GDI leaves alone therefore survive the trip through the shadow unchanged. The unused
// top byte is dropped.
std::uint16_t pack565(std::uint32_t p) {
  return std::uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

}  // namespace

Surface::Surface(Device* device, DWORD caps) : device_(device), caps_(caps), primary_(true) {
  format_ = displayFormat();
  registerSurface(this);
}

// Every early return leaves dc_ null, which is how ok() reports the failure. The bitmap is deleted
// and its handle cleared on those paths, so that the destructor does not delete it again.
Surface::Surface(Device* device, DWORD caps, int width, int height, const Format& format)
    : device_(device), caps_(caps), primary_(false), format_(format), width_(width), height_(height) {
  registerSurface(this);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: row 0 first, as surface memory is laid out
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib_) return;
  if (format.bits == 16) {
    // Rows are padded to a multiple of 4 bytes: a width of 3 needs 6 bytes and gets 8, a width of
    // 4 needs 8 and gets 8. Callers and loops must step by the pitch, not by the width.
    pitch16_ = (width * 2 + 3) & ~3;
    try {
      bits16_.assign(std::size_t(pitch16_) * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
      DeleteObject(dib_);
      dib_ = nullptr;
      return;
    }
  }
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) {
    DeleteObject(dib_);
    dib_ = nullptr;
    return;
  }
  // The bitmap that was there before is kept, because ours has to be selected out again before it
  // can be deleted.
  oldBitmap_ = SelectObject(dc_, dib_);
  // 32-bit rows need no padding, so row y starts at bits_ + y * width_ throughout this code.
  bits_ = static_cast<std::uint32_t*>(bits);
  // From here on this code tells GDI of every write it makes to the bits; nothing is known yet.
  if (format.bits == 32) damage_ = gdi::ownDibSectionDamage(dib_);
}

// The order matters: a DC still lent out is taken back while the memory DC exists, then the bitmap
// is selected out, the DC deleted and the bitmap deleted last. An orphaned surface has no device
// left to tell.
Surface::~Surface() {
  if (lentDC_) ReleaseDC(lentDC_);
  if (dc_) {
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (dib_) DeleteObject(dib_);
  if (device_) device_->forget(this);
  unregisterSurface(this);
}

// The primary surface asks for the screen size each time, as its own width_ and height_ stay 0.
int Surface::width() const { return primary_ ? GetSystemMetrics(SM_CXSCREEN) : width_; }
int Surface::height() const { return primary_ ? GetSystemMetrics(SM_CYSCREEN) : height_; }

// A missing device is reported before a lost surface, since Restore can cure only the second.
HRESULT Surface::usable() const {
  if (!device_) return DDERR_INVALIDOBJECT;
  if (lost_) return DDERR_SURFACELOST;
  return DD_OK;
}

// Each success must be paired with endDraw; after a failure there is nothing to give back.
HRESULT Surface::beginDraw(HDC& dc) {
  if (primary_) {
    // The window is remembered because the DC must be released to the same one, even if the
    // cooperative level changes while the DC is out.
    drawWindow_ = device_ ? device_->target() : nullptr;
    dc = ::GetDC(drawWindow_);
    if (!dc) return DDERR_SURFACELOST;  // the exclusive window is gone
    if (drawWindow_) {
      // The primary surface is the screen: its coordinates are the screen's, not the window's.
      POINT origin{0, 0};
      // With the client area at (100, 50) on the screen, the viewport origin becomes (-100, -50),
      // so drawing at screen point (100, 50) lands on the window's first pixel.
      ClientToScreen(drawWindow_, &origin);
      SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
    }
    return DD_OK;
  }
  // The whole surface is expanded, however small the drawing, because the shadow is not kept up to
  // date between draws.
  if (format_.bits == 16) {
    for (int y = 0; y < height_; ++y) {
      const auto* row = reinterpret_cast<const std::uint16_t*>(bits16_.data() + std::size_t(y) * pitch16_);
      std::uint32_t* out = bits_ + std::size_t(y) * width_;
      for (int x = 0; x < width_; ++x) out[x] = expand565(row[x]);
    }
  }
  dc = dc_;
  return DD_OK;
}

void Surface::endDraw(HDC dc, bool written) {
  if (primary_) {
    ::ReleaseDC(drawWindow_, dc);
    return;
  }
  // A surface that was only read skips the conversion back; its own pixels are still right.
  if (format_.bits == 16 && written) {
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(bits16_.data() + std::size_t(y) * pitch16_);
      const std::uint32_t* in = bits_ + std::size_t(y) * width_;
      for (int x = 0; x < width_; ++x) row[x] = pack565(in[x]);
    }
  }
}

// Expects a rectangle already checked to lie inside the surface, as Blt does; the direct writes
// below do no clipping. The primary surface goes through a GDI brush, a 16-bit one writes its own
// pixels and leaves the shadow stale, and a 32-bit one also keeps the damage record.
void Surface::fill(const RECT& r, DWORD pixel) {
  const int w = r.right - r.left;
  if (primary_) {
    HDC dc;
    if (beginDraw(dc) != DD_OK) return;
    if (HBRUSH brush = CreateSolidBrush(colorOf(format_, pixel))) {
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    endDraw(dc, true);
    return;
  }
  if (format_.bits == 16) {
    // The fill colour is a raw pixel value in the surface's format, so the low 16 bits are used as
    // they are.
    const auto value = std::uint16_t(pixel);
    for (LONG y = r.top; y < r.bottom; ++y)
      std::fill_n(reinterpret_cast<std::uint16_t*>(bits16_.data() + std::size_t(y) * pitch16_) + r.left, w, value);
    return;
  }
  // No alpha in our 32-bit format: the top byte stays clear, as GDI's pixels have it.
  const DWORD value = pixel & 0x00FFFFFF;
  const RECT whole{0, 0, width_, height_};
  if (damage_ && same(r, whole)) {
    // A frame's background: only where the last one drew over the same colour.
    damage_->fillWhole(value, whole, [&](const RECT& part) { fillPixels(part, value); });
    return;
  }
  fillPixels(r, value);
  // A partial fill counts as drawing even in the background colour, since the record holds a
  // single colour plus the places that may differ from it.
  if (damage_) damage_->drew(r);
}

// GDI's fill, with its rule for streaming a big one past the cache.
void Surface::fillPixels(const RECT& r, DWORD value) {
  // The stride is in bytes, while the start address counts in pixels.
  fillPixels32(bits_ + std::size_t(r.top) * width_ + r.left, std::ptrdiff_t(width_) * 4,
               r.right - r.left, r.bottom - r.top, value);
}

// Needs two different surfaces of equal size, both with a damage record; copy checks this. If both
// are black apart from a 10 by 10 sprite at (0, 0) here and one at (50, 50) there, two small
// blocks are copied: the first wipes the old sprite, the second brings the new one.
void Surface::copyWhole(const Surface& from) {
  RectList plan;
  damage_->copyPlan(*from.damage_, RECT{0, 0, width_, height_}, plan);
  for (const RECT& part : plan) {
    const std::size_t rowBytes = std::size_t(part.right - part.left) * 4;
    for (LONG y = part.top; y < part.bottom; ++y) {
      // Equal widths let one offset serve both surfaces.
      const std::size_t at = std::size_t(y) * width_ + part.left;
      std::memcpy(bits_ + at, from.bits_ + at, rowBytes);
    }
  }
  // Only now, as the plan had to be made from this surface's former state.
  damage_->takeStateOf(*from.damage_);
}

// Tries the cheapest way first: only the differing parts of a whole surface, then one block of
// full rows, then row by row, and GDI for the rest. Both rectangles must already be checked
// against their surfaces.
HRESULT Surface::copy(const RECT& to, Surface& from, const RECT& source) {
  const int w = to.right - to.left, h = to.bottom - to.top;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  // Bytes can be moved directly only when both sides own pixels of the same format.
  const bool memory = !primary_ && !from.primary_ && format_.bits == from.format_.bits;
  if (memory && w == sw && h == sh) {
    if (damage_ && from.damage_ && &from != this && width_ == from.width_ && height_ == from.height_ &&
        same(to, RECT{0, 0, width_, height_}) && same(source, to)) {
      copyWhole(from);
      return DD_OK;
    }
    // Recorded for the direct copies below; copyWhole has its own bookkeeping and has already
    // returned.
    if (damage_) damage_->drew(to);
    const int bytes = int(format_.bits / 8);
    const int pitch = bytes == 4 ? width_ * 4 : pitch16_;
    const int fromPitch = bytes == 4 ? from.width_ * 4 : from.pitch16_;
    auto* base = bytes == 4 ? reinterpret_cast<std::uint8_t*>(bits_) : bits16_.data();
    auto* fromBase = bytes == 4 ? reinterpret_cast<std::uint8_t*>(from.bits_) : from.bits16_.data();
    const std::size_t rowBytes = std::size_t(w) * bytes;
    // Rows that fill the whole pitch on both sides lie end to end, so one memcpy moves them all. A
    // 16-bit surface of width 3 has 6-byte rows in an 8-byte pitch and goes row by row.
    if (rowBytes == std::size_t(pitch) && pitch == fromPitch && &from != this) {
      std::memcpy(base + std::size_t(to.top) * pitch, fromBase + std::size_t(source.top) * fromPitch,
                  rowBytes * std::size_t(h));
      return DD_OK;
    }
    // Within one surface, rows go bottom-up when the copy moves down, so none is overwritten first.
    const bool upwards = &from == this && to.top > source.top;
    // memmove covers the other overlap, within a single row, when a copy shifts sideways.
    for (int i = 0; i < h; ++i) {
      const int row = upwards ? h - 1 - i : i;
      std::memmove(base + std::size_t(to.top + row) * pitch + std::size_t(to.left) * bytes,
                   fromBase + std::size_t(source.top + row) * fromPitch + std::size_t(source.left) * bytes, rowBytes);
    }
    return DD_OK;
  }
  // The primary surface, a format change or a stretch: through GDI.
  HDC fromDC;
  if (HRESULT r = from.beginDraw(fromDC); r != DD_OK) return r;
  // A copy within one surface uses a single DC: a second beginDraw would expand a 16-bit shadow
  // again and, on the primary surface, fetch another DC.
  HDC toDC = fromDC;
  if (&from != this) {
    if (HRESULT r = beginDraw(toDC); r != DD_OK) {
      // The source's DC is already out and has to go back before leaving.
      from.endDraw(fromDC, false);
      return r;
    }
  }
  BOOL done;
  if (w == sw && h == sh) {
    done = BitBlt(toDC, to.left, to.top, w, h, fromDC, source.left, source.top, SRCCOPY);
  } else {
    // COLORONCOLOR drops surplus rows and columns instead of combining their colours. The former
    // mode is put back because the memory DC lives as long as the surface.
    int mode = SetStretchBltMode(toDC, COLORONCOLOR);
    done = StretchBlt(toDC, to.left, to.top, w, h, fromDC, source.left, source.top, sw, sh, SRCCOPY);
    SetStretchBltMode(toDC, mode);
  }
  if (&from != this) endDraw(toDC, true);
  // When source and target are one surface, this single call also has to write the shadow back.
  from.endDraw(fromDC, &from == this);
  // Noted even if GDI failed: a rectangle too many only costs some copying.
  if (damage_) damage_->drew(to);
  return done ? DD_OK : DDERR_GENERIC;
}

HRESULT Surface::QueryInterface(REFIID riid, void** ppvObject) {
  return com::queryInterface<&IID_IDirectDrawSurface>(static_cast<IDirectDrawSurface*>(this), riid, ppvObject);
}

ULONG Surface::AddRef() { return references_.addRef(); }

ULONG Surface::Release() {
  // The count is kept in a local, since no member may be touched after the delete.
  const ULONG left = references_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx) {
  if (HRESULT r = usable(); r != DD_OK) return r;
  // Colour keys, raster operations and effects need hardware we do not model.
  if (flags & ~(DDBLT_COLORFILL | DDBLT_WAIT | DDBLT_ASYNC)) return DDERR_UNSUPPORTED;
  RECT to{0, 0, width(), height()};
  if (destRect) {
    to = *destRect;
    if (!inside(to, width(), height())) return DDERR_INVALIDRECT;
  }
  // A locked surface or one with its DC lent out is in the caller's hands, so blits are refused
  // until Unlock or ReleaseDC.
  if (locked_ || lentDC_) return DDERR_SURFACEBUSY;
  if (flags & DDBLT_COLORFILL) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    // For a colour fill the source arguments are ignored.
    fill(to, fx->dwFillColor);
    return DD_OK;
  }
  if (!source) return DDERR_INVALIDPARAMS;
  // The cast relies on the caller passing a surface made by this implementation.
  auto& from = *static_cast<Surface*>(source);
  if (HRESULT r = from.usable(); r != DD_OK) return r;
  if (from.locked_ || from.lentDC_) return DDERR_SURFACEBUSY;
  RECT src{0, 0, from.width(), from.height()};
  if (sourceRect) {
    src = *sourceRect;
    if (!inside(src, from.width(), from.height())) return DDERR_INVALIDRECT;
  }
  return copy(to, from, src);
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD trans) {
  if (HRESULT r = usable(); r != DD_OK) return r;
  if (trans & ~DWORD(DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT)) return DDERR_UNSUPPORTED;  // colour keys
  if (!source) return DDERR_INVALIDPARAMS;
  auto& from = *static_cast<Surface*>(source);
  if (HRESULT r = from.usable(); r != DD_OK) return r;
  RECT src{0, 0, from.width(), from.height()};
  if (sourceRect) {
    src = *sourceRect;
    if (!inside(src, from.width(), from.height())) return DDERR_INVALIDRECT;
  }
  // Checked while still unsigned: 0xFFFFFFFF would turn into -1 as a LONG. The bound also keeps
  // the sums below small.
  if (x > DWORD(width()) || y > DWORD(height())) return DDERR_INVALIDRECT;
  // No clipper: the whole copy must land on the surface.
  const RECT to{LONG(x), LONG(y), LONG(x) + (src.right - src.left), LONG(y) + (src.bottom - src.top)};
  if (!inside(to, width(), height())) return DDERR_INVALIDRECT;
  if (locked_ || lentDC_ || from.locked_ || from.lentDC_) return DDERR_SURFACEBUSY;
  return copy(to, from, src);
}

HRESULT Surface::GetDC(HDC* dc) {
  if (!dc) return DDERR_INVALIDPARAMS;
  if (HRESULT r = usable(); r != DD_OK) return r;
  if (lentDC_) return DDERR_DCALREADYCREATED;
  if (locked_) return DDERR_SURFACEBUSY;
  // Asked after the other refusals, because each such answer is counted and should be spent only
  // on a call that could otherwise go on.
  if (takeStillDrawing()) return DDERR_WASSTILLDRAWING;
  HDC lent;
  if (HRESULT r = beginDraw(lent); r != DD_OK) return r;
  // What the borrower selects or sets is undone when the DC comes back.
  if (!primary_) savedState_ = SaveDC(dc_);
  // From here Blt, BltFast, Lock and a second GetDC are refused until ReleaseDC clears this.
  lentDC_ = lent;
  *dc = lent;
  return DD_OK;
}

// Does not ask usable(), so a DC can still be given back after the surface was lost or its device
// has gone.
HRESULT Surface::ReleaseDC(HDC dc) {
  if (!lentDC_ || dc != lentDC_) return DDERR_INVALIDPARAMS;
  if (!primary_ && savedState_) RestoreDC(dc_, savedState_);
  savedState_ = 0;
  // The borrower may have drawn anything, so a 16-bit surface always takes its shadow back.
  endDraw(dc, true);
  lentDC_ = nullptr;
  return DD_OK;
}

// A lost surface still describes itself; only a missing device is an error.
HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (!device_) return DDERR_INVALIDOBJECT;
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = DWORD(width());
  desc->dwHeight = DWORD(height());
  // The primary surface has no pitch of its own, so the figure is worked out from the screen width
  // without padding.
  desc->lPitch = format_.bits == 16 ? (primary_ ? LONG(width() * 2) : LONG(pitch16_)) : LONG(width() * 4);
  desc->ddpfPixelFormat = describe(format_);
  desc->ddsCaps.dwCaps = caps_;
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
  if (!format) return DDERR_INVALIDPARAMS;
  if (!device_) return DDERR_INVALIDOBJECT;
  *format = describe(format_);
  return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  if (!device_) return DDERR_INVALIDOBJECT;
  caps->dwCaps = caps_;
  return DD_OK;
}

HRESULT Surface::IsLost() { return usable(); }

HRESULT Surface::Restore() {
  if (!device_) return DDERR_INVALIDOBJECT;
  // Our memory never goes away: the pixels come back as they were, though nothing says so.
  lost_ = false;
  // The record starts afresh, so the next fill or whole copy writes everything.
  if (damage_) damage_->forget();
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (HRESULT r = usable(); r != DD_OK) return r;
  // The primary surface is a window's or the screen's pixels, which only GDI reaches.
  if (primary_) return DDERR_UNSUPPORTED;
  if (locked_ || lentDC_) return DDERR_SURFACEBUSY;
  RECT r{0, 0, width_, height_};
  if (rect) {
    r = *rect;
    if (!inside(r, width_, height_)) return DDERR_INVALIDRECT;
  }
  // This overwrites the whole description, so the pointer and its flag have to be added
  // afterwards. It describes the full surface even when only a part is locked.
  GetSurfaceDesc(desc);
  desc->dwFlags |= DDSD_LPSURFACE;
  // The caller writes the locked pixels itself, unless it promised only to read them.
  if (damage_ && !(flags & DDLOCK_READONLY)) {
    // The damage is noted before the pointer is handed out, because writes through it cannot be
    // seen. A given rectangle stays the only doubtful part; without one, the whole surface becomes
    // unknown.
    if (rect) damage_->drew(r);
    else damage_->forget();
  }
  // Points at the rectangle's top-left pixel: at (1, 2) with a pitch of 8 bytes, 16-bit pixels
  // start 2 * 8 + 1 * 2 = 18 bytes in. The caller still steps by the full pitch.
  if (format_.bits == 16)
    desc->lpSurface = bits16_.data() + std::size_t(r.top) * pitch16_ + std::size_t(r.left) * 2;
  else
    desc->lpSurface = bits_ + std::size_t(r.top) * width_ + r.left;
  locked_ = true;
  return DD_OK;
}

// The caller wrote straight into the surface's pixels, so there is nothing to copy back. A surface
// lost while locked can still be unlocked.
HRESULT Surface::Unlock(LPVOID) {
  if (!device_) return DDERR_INVALIDOBJECT;
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  return DD_OK;
}

// The constructor has already set everything up.
HRESULT Surface::Initialize(LPDIRECTDRAW, LPDDSURFACEDESC) { return DDERR_ALREADYINITIALIZED; }

// Not used by the saver: attachments, flipping, overlays, clippers, palettes, colour keys.
HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE) { return DDERR_UNSUPPORTED; }
HRESULT Surface::AddOverlayDirtyRect(LPRECT) { return DDERR_UNSUPPORTED; }
HRESULT Surface::BltBatch(LPDDBLTBATCH, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) { return DDERR_UNSUPPORTED; }
HRESULT Surface::EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Surface::EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Surface::Flip(LPDIRECTDRAWSURFACE, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) { return DDERR_UNSUPPORTED; }
// Blits are not queued here, so a usable surface is ready at once.
HRESULT Surface::GetBltStatus(DWORD) { return usable(); }
HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetColorKey(DWORD, LPDDCOLORKEY) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetFlipStatus(DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetOverlayPosition(LPLONG, LPLONG) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetColorKey(DWORD, LPDDCOLORKEY) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetOverlayPosition(LONG, LONG) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlayDisplay(DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE) { return DDERR_UNSUPPORTED; }

}  // namespace qvwin::ddraw
