// The blit calls (BitBlt, StretchBlt, PatBlt, TransparentBlt, FillRect) and single pixels:
// logical to device coordinates, the colours each DC contributes, then the blit engine.
#include "objects.h"
#include "../fill.h"

#include <algorithm>

namespace qvwin::gdi {

namespace {

struct DeviceRect {
  int x, y, w, h;
};

DeviceRect toDeviceRect(const DcState& s, int x, int y, int w, int h) {
  DeviceRect r;
  s.toDeviceRect(x, y, w, h, r.x, r.y, r.w, r.h);
  return r;
}

bool brushIsNull(const Brush* b) { return !b || b->log.lbStyle == BS_NULL; }

// Fills in the destination half of a job; false for an unusable DC.
bool prepareDest(DeviceContext* dc, BlitJob& job, const DeviceRect& r) {
  // The destination may still have a clear pending. runBlit drops it when the blit overwrites
  // every pixel and otherwise clears first, so settling it here would waste that saving.
  Surface* s = dc->targetUnsettled();
  if (!s) return false;
  job.dst = s;
  job.clip = dc->clipBox();
  job.dx = r.x;
  job.dy = r.y;
  job.dw = r.w;
  job.dh = r.h;
  // These two colours give a monochrome source its colour: 0 bits take the text colour and 1 bits
  // the background colour.
  job.dstText = dc->state.textColour;
  job.dstBk = dc->state.bkColour;
  job.stretchMode = dc->state.stretchMode;
  // The pattern is stored as a pixel value of the destination's format, so the surface must be
  // known first. A null brush leaves it unset, and stretch returns before such a pattern is used.
  if (dc->state.brush && !brushIsNull(dc->state.brush))
    job.pattern = valueForColour(*s, dc->state.brush->log.lbColor);
  return true;
}

bool prepareSource(DeviceContext* dc, BlitJob& job, const DeviceRect& r) {
  Surface* s = dc->target();
  if (!s) return false;
  job.src = s;
  job.sx = r.x;
  job.sy = r.y;
  job.sw = r.w;
  job.sh = r.h;
  // When colour goes to monochrome, source pixels equal to this colour become 1 bits and the
  // others 0 bits.
  job.srcBk = dc->state.bkColour;
  return true;
}

// A SRCCOPY of a whole tracked bitmap onto the whole of a tracked surface of the same size (a
// frame to its window): only the rectangles in which the two differ are copied, and the owner
// hears of each. False, with nothing done, for any other blit.
bool copyWhole(DeviceContext* dst, DeviceContext* src, const BlitJob& job) {
  if (job.rop != 0xCC || !job.src || src->type != DeviceContext::Type::memory) return false;
  Damage* to = dst->trackedDamage();
  Damage* from = src->trackedDamage();
  // Both sides need a damage record, and two different ones, since the plan comes from comparing
  // them.
  if (!to || !from || to == from) return false;
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  if (d.format != Format::rgb32 || s.format != Format::rgb32 || d.width != s.width ||
      d.height != s.height || sameMemory(d, s))
    return false;
  const RECT whole{0, 0, d.width, d.height};
  // The clip has to be the whole surface too: takeStateOf below records the destination as equal
  // to the source, which would be wrong for pixels that a smaller clip kept out.
  const bool covers = job.dx == 0 && job.dy == 0 && job.dw == d.width && job.dh == d.height &&
                      job.sx == 0 && job.sy == 0 && job.sw == d.width && job.sh == d.height &&
                      job.clip.left == 0 && job.clip.top == 0 && job.clip.right == d.width &&
                      job.clip.bottom == d.height;
  if (!covers) return false;
  RectList plan;
  to->copyPlan(*from, whole, plan);
  const RectList* copied = &plan;
  // The fill is used when the plan is the whole frame and less than half of it was drawn on. At
  // 1920x1080 that means a drawn area below 1036800 pixels.
  if (Damage::enabled() && from->known() && plan.size() == 1 && plan[0].left == 0 && plan[0].top == 0 &&
      plan[0].right == d.width && plan[0].bottom == d.height &&
      from->drawn().area() < std::int64_t(d.width) * d.height / 2) {
    // A new background: the source is one colour apart from what was drawn on it, and a fill
    // writes that colour without reading the source's pixels first.
    fillPixels32(reinterpret_cast<std::uint32_t*>(d.row(0)), d.pitch, d.width, d.height,
                 from->colour());
    copied = &from->drawn();
  }
  // Each rectangle becomes the clip of the same job, so the mapping from source to destination
  // stays as it was.
  for (const RECT& r : *copied) {
    BlitJob part = job;
    part.clip = r;
    runBlit(part);
  }
  to->takeStateOf(*from);
  // The owner hears of the plan and not of the copied list, because after a fill the whole surface
  // has changed although only the drawn parts were copied.
  for (const RECT& r : plan) dst->tellOwner(r);
  return true;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The common path of BitBlt, StretchBlt and PatBlt; the caller must hold the GDI lock.
BOOL stretch(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
             int ySrc, int wSrc, int hSrc, DWORD rop) {
  DeviceContext* dst = lookupDC(hdcDest);
  if (!dst) return fail(ERROR_INVALID_HANDLE);
  BlitJob job;
  // The operation's index is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
  job.rop = std::uint8_t(rop >> 16);
  if (!prepareDest(dst, job, toDeviceRect(dst->state, xDest, yDest, wDest, hDest)))
    return fail(ERROR_INVALID_HANDLE);
  // Operations without a source never look at hdcSrc, so PatBlt can pass null. The job then has no
  // source surface, which findFastPath matches on.
  if (ropUsesSource(job.rop)) {
    DeviceContext* src = lookupDC(hdcSrc);
    if (!src) return fail(ERROR_INVALID_HANDLE);
    if (!prepareSource(src, job, toDeviceRect(src->state, xSrc, ySrc, wSrc, hSrc)))
      return fail(ERROR_INVALID_HANDLE);
    // copyWhole has already told the owner of its rectangles, so this returns without reaching
    // notify.
    if (copyWhole(dst, src, job)) return TRUE;
  }
  // A null brush paints nothing: operations that need the pattern leave the pixels alone.
  if (ropUsesPattern(job.rop) && brushIsNull(dst->state.brush)) return TRUE;
  dst->notify(runBlit(job));
  return TRUE;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  Guard guard(gdiMutex());
  // The sizes are equal in logical units, but each DC converts them with its own mapping, so the
  // blit may still stretch.
  return stretch(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  Guard guard(gdiMutex());
  return stretch(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Guard guard(gdiMutex());
  // PatBlt has no source DC to offer, so SRCCOPY is refused here while PATCOPY and DSTINVERT go
  // on.
  if (ropUsesSource(std::uint8_t(rop >> 16))) return fail(ERROR_INVALID_PARAMETER);
  return stretch(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                           HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc,
                           UINT crTransparent) {
  Guard guard(gdiMutex());
  // Negative sizes are refused here, while StretchBlt passes them on.
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return fail(ERROR_INVALID_PARAMETER);
  DeviceContext* dst = lookupDC(hdcDest);
  DeviceContext* src = lookupDC(hdcSrc);
  if (!dst || !src) return fail(ERROR_INVALID_HANDLE);
  BlitJob job;
  if (!prepareDest(dst, job, toDeviceRect(dst->state, xoriginDest, yoriginDest, wDest, hDest)) ||
      !prepareSource(src, job, toDeviceRect(src->state, xoriginSrc, yoriginSrc, wSrc, hSrc)))
    return fail(ERROR_INVALID_HANDLE);
  // A plain copy in which source pixels matching the key leave the destination as it is.
  job.rop = 0xCC;
  job.transparent = true;
  job.key = crTransparent & 0xFFFFFF;
  dst->notify(runBlit(job));
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hDC);
  Brush* brush = lookupAs<Brush>(hbr, Kind::brush);
  if (!dc || !brush || !lprc) return fail(ERROR_INVALID_HANDLE);
  if (brushIsNull(brush)) return 1;
  // Both corners are converted before they are ordered, so swapped corners or a mapping that flips
  // an axis still fill: device x from 10 to 4 becomes x = 4, w = 6.
  POINT a = dc->state.toDevice(lprc->left, lprc->top);
  POINT b = dc->state.toDevice(lprc->right, lprc->bottom);
  BlitJob job;
  job.rop = 0xF0;  // PATCOPY
  auto span = [](LONG p, LONG q) {
    // The difference is taken in 64 bits and capped: from -2000000000 to 2000000000 is 4000000000,
    // which becomes 2147483647.
    return int(std::min<std::int64_t>(std::abs(std::int64_t(q) - p), 0x7FFFFFFF));
  };
  DeviceRect r{std::min(a.x, b.x), std::min(a.y, b.y), span(a.x, b.x), span(a.y, b.y)};
  if (!prepareDest(dc, job, r)) return fail(ERROR_INVALID_HANDLE);
  // Must follow prepareDest, which sets the surface and also writes the pattern of the DC's
  // selected brush; the brush passed in replaces it.
  job.pattern = valueForColour(*job.dst, brush->log.lbColor);
  dc->notify(runBlit(job));
  return 1;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc->target();
  if (!s) return CLR_INVALID;
  POINT p = dc->state.toDevice(x, y);
  RECT clip = dc->clipBox();
  // The clip's right and bottom edges are exclusive: with right = 100, x = 99 is inside and x =
  // 100 gives CLR_INVALID.
  if (p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom)
    return CLR_INVALID;
  return colourAt(*s, p.x, p.y);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc->target();
  if (!s) return CLR_INVALID;
  POINT p = dc->state.toDevice(x, y);
  RECT clip = dc->clipBox();
  if (p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom)
    return CLR_INVALID;
  writeValue(*s, p.x, p.y, valueForColour(*s, color & 0xFFFFFF));
  dc->notify(RECT{p.x, p.y, p.x + 1, p.y + 1});
  // Read back from the surface, since a monochrome one may hold a different colour from the one
  // asked for.
  return colourAt(*s, p.x, p.y);
}
