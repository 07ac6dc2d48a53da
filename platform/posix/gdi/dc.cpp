// Device contexts: memory DCs, selection of objects, SaveDC/RestoreDC, palettes and the simple
// attributes (colours and modes).
#include "objects.h"

#include <algorithm>

namespace qvwin::gdi {

// Runs settleZero on the surface before handing it out, so code about to touch pixels calls this
// one. Code that needs only the size, such as clipBox, takes targetUnsettled and skips that step.
// Null when the DC has no surface, so callers must check.
Surface* DeviceContext::target() {
  Surface* s = targetUnsettled();
  if (s) settleZero(*s);
  return s;
}

Surface* DeviceContext::targetUnsettled() {
  switch (type) {
    case Type::memory:
      return state.bitmap ? &state.bitmap->surface : nullptr;
    case Type::screen:
      return screenSurface();
    case Type::external:
      return &external;
  }
  return nullptr;
}

// Intersects the surface's bounds with the system clip, if one is set. Without a surface the
// result is the all-zero rectangle.
RECT DeviceContext::clipBox() {
  Surface* s = targetUnsettled();  // its size only
  if (!s) return RECT{};
  RECT r{0, 0, s->width, s->height};
  if (hasSystemClip) {
    r.left = std::max(r.left, systemClip.left);
    r.top = std::max(r.top, systemClip.top);
    r.right = std::min(r.right, systemClip.right);
    r.bottom = std::min(r.bottom, systemClip.bottom);
  }
  // A clip wholly outside the surface leaves the edges crossed: a surface 100 wide with a clip
  // from 150 to 200 gives left 150 and right 100. Pulling right up to 150 makes that an empty
  // rectangle instead of one with negative width.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Null means that drawing into this DC is not recorded. For memory DCs a record needs a non-stock
// 32-bit bitmap, and a DIB section qualifies only with damageOwned set.
Damage* DeviceContext::trackedDamage() {
  switch (type) {
    case Type::memory: {
      Bitmap* b = state.bitmap;
      if (!b || b->stock || b->surface.format != Format::rgb32) return nullptr;
      return !b->dibSection || b->damageOwned ? &b->damage : nullptr;
    }
    case Type::screen:
      return nullptr;
    case Type::external:
      return damage;
  }
  return nullptr;
}

// The damage record is updated before the callback runs, so the callback finds r already recorded.
// Empty rectangles reach neither.
void DeviceContext::notify(const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (Damage* d = trackedDamage()) d->drew(r);
  if (changed) changed(r);
}

// Runs the callback but leaves the damage record alone, for callers such as SetDIBits that deal
// with the record themselves.
void DeviceContext::tellOwner(const RECT& r) {
  if (changed && r.left < r.right && r.top < r.bottom) changed(r);
}

namespace {

// A count of 1 means the reference dropped here is the last, so the bitmap becomes free for
// another DC. If a saved state still holds it, the count is higher and selectedIn stays, which
// keeps other DCs from taking it. The count has to be read before dropReference, after which b may
// no longer be usable.
void releaseBitmap(Bitmap* b) {
  if (!b) return;
  if (b->references == 1) b->selectedIn = nullptr;
  dropReference(b);
}

// The new object gains its reference before the old one loses its own, so selecting the object
// already held never takes its count to zero. The old handle is read first for the same reason:
// the drop may end the old object.
template <typename T, typename Field>
HGDIOBJ swapObject(DeviceContext* dc, Field DcState::*field, T* object) {
  T*& slot = dc->state.*field;
  T* old = slot;
  HGDIOBJ oldHandle = old ? old->handle : nullptr;
  addReference(object);
  slot = object;
  dropReference(old);
  return oldHandle;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

// hdc is only checked for validity and nothing is taken from it; null is accepted.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Guard guard(gdiMutex());
  if (hdc && !lookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::unique_ptr<DeviceContext> dc = newDeviceContext();
  dc->type = DeviceContext::Type::memory;
  dc->state.bitmap = stockBitmap();
  dc->state.brush = static_cast<Brush*>(stockObject(WHITE_BRUSH));
  dc->state.pen = static_cast<Pen*>(stockObject(BLACK_PEN));
  dc->state.font = static_cast<Font*>(stockObject(SYSTEM_FONT));
  dc->state.palette = static_cast<Palette*>(stockObject(DEFAULT_PALETTE));
  // Must follow the assignments above, since it counts the objects the state holds at this moment.
  // DeleteDC gives these references back.
  addStateReferences(dc->state);
  HGDIOBJ h = registerObject(std::move(dc));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HDC>(h);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Each saved level holds references of its own, so all of them are released along with the
  // current state, while dc still exists.
  for (const DcState& s : dc->saved) dropStateReferences(s);
  dropStateReferences(dc->state);
  destroy(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  Object* o = lookup(h);
  if (!dc || !o || o->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (o->kind) {
    case Kind::bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      if (dc->type != DeviceContext::Type::memory) return nullptr;
      // A non-stock bitmap belongs to one DC at a time, though selecting it again into the same DC
      // is allowed. Stock bitmaps are shared and never marked.
      if (!b->stock && b->selectedIn && b->selectedIn != dc) return nullptr;
      Bitmap* old = dc->state.bitmap;
      HGDIOBJ oldHandle = old ? old->handle : nullptr;
      // Reselecting the current bitmap depends on this order: its count goes from 1 to 2,
      // releaseBitmap then sees 2 and leaves selectedIn set.
      addReference(b);
      if (!b->stock) b->selectedIn = dc;
      dc->state.bitmap = b;
      releaseBitmap(old);
      return oldHandle;
    }
    case Kind::brush:
      return swapObject(dc, &DcState::brush, static_cast<Brush*>(o));
    case Kind::pen:
      return swapObject(dc, &DcState::pen, static_cast<Pen*>(o));
    case Kind::font:
      return swapObject(dc, &DcState::font, static_cast<Font*>(o));
    // Palettes are refused here and go through SelectPalette.
    case Kind::palette:
    case Kind::dc:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const Object* o = nullptr;
  switch (type) {
    case OBJ_BITMAP:
      o = dc->state.bitmap;
      break;
    case OBJ_BRUSH:
      o = dc->state.brush;
      break;
    case OBJ_PEN:
      o = dc->state.pen;
      break;
    case OBJ_FONT:
      o = dc->state.font;
      break;
    case OBJ_PAL:
      o = dc->state.palette;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return o ? o->handle : nullptr;
}

// The level returned is the stack depth after the push, so the first save gives 1 and 0 is left to
// mean failure. The copied state takes its own references, which keep its objects held after
// others are selected.
int WINAPI SaveDC(HDC hdc) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  dc->saved.push_back(dc->state);
  addStateReferences(dc->state);
  return int(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Negative: relative to the latest save (-1 is the latest); positive: the level SaveDC gave.
  const int count = int(dc->saved.size());
  // With three saves, -1 and 3 both give index 2, and 1 gives index 0; -4 gives -1 and is refused.
  const int index = nSavedDC < 0 ? count + nSavedDC : nSavedDC - 1;
  if (nSavedDC == 0 || index < 0 || index >= count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DcState old = dc->state;
  // The saved level's references pass to the current state along with its pointers, so none are
  // added and that level is not dropped. Restoring level 1 of 3 drops indexes 1 and 2, empties the
  // stack and finally releases the replaced state.
  dc->state = dc->saved[std::size_t(index)];
  for (int i = index + 1; i < count; ++i) dropStateReferences(dc->saved[std::size_t(i)]);
  dc->saved.resize(std::size_t(index));
  dropStateReferences(old);
  return TRUE;
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  (void)bForceBkgd;  // a true-colour display has no foreground palette to give up
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  auto* pal = lookupAs<Palette>(hPal, Kind::palette);
  if (!dc || !pal) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HPALETTE>(swapObject(dc, &DcState::palette, pal));
}

UINT WINAPI RealizePalette(HDC hdc) {
  Guard guard(gdiMutex());
  if (!lookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return UINT(GDI_ERROR);
  }
  return 0;  // nothing to map into a hardware palette
}

// ---- Attributes ----------------------------------------------------------------------------

namespace {

// The handle is checked before the value, and a refused value leaves the attribute unchanged.
// Success returns the previous value.
template <typename T, typename Check>
T setAttribute(HDC hdc, T DcState::*field, T value, T failure, Check valid) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  if (!valid(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return failure;
  }
  T old = dc->state.*field;
  dc->state.*field = value;
  return old;
}

template <typename T>
T getAttribute(HDC hdc, T DcState::*field, T failure) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return dc->state.*field;
}

auto any = [](auto) { return true; };
// Both ends are included.
auto between(int lo, int hi) {
  return [lo, hi](int v) { return v >= lo && v <= hi; };
}

}  // namespace

// Masking to 24 bits means a stored colour can never equal CLR_INVALID, so the failure result
// stays distinct.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return setAttribute<COLORREF>(hdc, &DcState::bkColour, color & 0xFFFFFF, CLR_INVALID, any);
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return getAttribute<COLORREF>(hdc, &DcState::bkColour, CLR_INVALID);
}
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return setAttribute<COLORREF>(hdc, &DcState::textColour, color & 0xFFFFFF, CLR_INVALID, any);
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return getAttribute<COLORREF>(hdc, &DcState::textColour, CLR_INVALID);
}
// The mode ranges used by these setters all start at 1, so a returned 0 cannot be a mode that was
// set through them.
int WINAPI SetBkMode(HDC hdc, int mode) {
  return setAttribute(hdc, &DcState::bkMode, mode, 0, between(TRANSPARENT, OPAQUE));
}
int WINAPI GetBkMode(HDC hdc) { return getAttribute(hdc, &DcState::bkMode, 0); }
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return setAttribute(hdc, &DcState::stretchMode, mode, 0, between(BLACKONWHITE, HALFTONE));
}
int WINAPI GetStretchBltMode(HDC hdc) { return getAttribute(hdc, &DcState::stretchMode, 0); }
int WINAPI SetROP2(HDC hdc, int rop2) {
  return setAttribute(hdc, &DcState::rop2, rop2, 0, between(R2_BLACK, R2_WHITE));
}
int WINAPI GetROP2(HDC hdc) { return getAttribute(hdc, &DcState::rop2, 0); }
int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  return setAttribute(hdc, &DcState::polyFillMode, mode, 0, between(ALTERNATE, WINDING));
}
int WINAPI GetPolyFillMode(HDC hdc) { return getAttribute(hdc, &DcState::polyFillMode, 0); }
// Flags are stored unchecked. Failure is GDI_ERROR because 0 is a real alignment, left and top.
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  return setAttribute<UINT>(hdc, &DcState::textAlign, align, UINT(GDI_ERROR), any);
}
UINT WINAPI GetTextAlign(HDC hdc) {
  return getAttribute<UINT>(hdc, &DcState::textAlign, UINT(GDI_ERROR));
}
int WINAPI SetArcDirection(HDC hdc, int dir) {
  return setAttribute(hdc, &DcState::arcDirection, dir, 0,
                      between(AD_COUNTERCLOCKWISE, AD_CLOCKWISE));
}
int WINAPI GetArcDirection(HDC hdc) { return getAttribute(hdc, &DcState::arcDirection, 0); }
