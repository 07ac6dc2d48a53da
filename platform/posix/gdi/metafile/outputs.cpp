// The two outputs of playback: GDI calls on a DC in device pixels, and the bounds of what
// would be drawn (for the picture of a converted Windows metafile).
#include "outputs.h"

#include <algorithm>
#include <cstring>

namespace qvwin::metafile {

// ---- GDI -------------------------------------------------------------------------------------

GdiOutput::GdiOutput(HDC dc, POINT offset) : dc_(dc), offset_(offset) {
  originalPen_ = GetCurrentObject(dc, OBJ_PEN);
  originalBrush_ = GetCurrentObject(dc, OBJ_BRUSH);
  originalFont_ = GetCurrentObject(dc, OBJ_FONT);
}

GdiOutput::~GdiOutput() {
  // The DC lets go of our objects before they are deleted.
  if (originalPen_) SelectObject(dc_, originalPen_);
  if (originalBrush_) SelectObject(dc_, originalBrush_);
  if (originalFont_) SelectObject(dc_, originalFont_);
  for (auto& p : pens_) DeleteObject(p.second);
  for (auto& b : brushes_) DeleteObject(b.second);
  for (auto& f : fonts_) DeleteObject(f.second);
}

Attributes GdiOutput::startingAttributes(HDC dc) {
  Attributes a;
  a.bkColour = GetBkColor(dc);
  a.textColour = GetTextColor(dc);
  a.bkMode = GetBkMode(dc);
  a.polyFillMode = GetPolyFillMode(dc);
  a.rop2 = GetROP2(dc);
  a.stretchMode = GetStretchBltMode(dc);
  a.arcDirection = GetArcDirection(dc);
  a.textAlign = GetTextAlign(dc);
  GetObjectW(GetCurrentObject(dc, OBJ_PEN), sizeof a.pen, &a.pen);
  GetObjectW(GetCurrentObject(dc, OBJ_BRUSH), sizeof a.brush, &a.brush);
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof a.font, &a.font);
  return a;
}

namespace {

template <typename Key, typename Handle>
Handle cached(std::vector<std::pair<Key, Handle>>& cache, const Key& key) {
  for (auto& entry : cache)
    if (std::memcmp(&entry.first, &key, sizeof key) == 0) return entry.second;
  return nullptr;
}

}  // namespace

void GdiOutput::apply(const Attributes& a, bool withFont) {
  LOGPEN pen = a.pen;
  pen.lopnStyle &= PS_STYLE_MASK;
  HGDIOBJ penObject = nullptr;
  if (pen.lopnStyle == PS_NULL) {
    penObject = GetStockObject(NULL_PEN);
  } else if (!(penObject = cached(pens_, pen))) {
    HPEN made = CreatePenIndirect(&pen);
    if (made) pens_.emplace_back(pen, made);
    penObject = made;
  }
  LOGBRUSH brush = a.brush;
  if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_HATCHED) brush = LOGBRUSH{BS_NULL, 0, 0};
  HGDIOBJ brushObject = nullptr;
  if (brush.lbStyle == BS_NULL) {
    brushObject = GetStockObject(NULL_BRUSH);
  } else if (!(brushObject = cached(brushes_, brush))) {
    HBRUSH made = CreateBrushIndirect(&brush);
    if (made) brushes_.emplace_back(brush, made);
    brushObject = made;
  }
  // Fonts are made only for text: finding one is the costly part.
  HGDIOBJ fontObject = withFont ? cached(fonts_, a.font) : nullptr;
  if (withFont && !fontObject) {
    HFONT made = CreateFontIndirectW(&a.font);
    if (made) fonts_.emplace_back(a.font, made);
    fontObject = made;
  }
  if (penObject) SelectObject(dc_, penObject);
  if (brushObject) SelectObject(dc_, brushObject);
  if (fontObject) SelectObject(dc_, fontObject);
  SetBkColor(dc_, a.bkColour);
  SetTextColor(dc_, a.textColour);
  SetBkMode(dc_, a.bkMode);
  SetPolyFillMode(dc_, a.polyFillMode);
  SetROP2(dc_, a.rop2);
  SetStretchBltMode(dc_, a.stretchMode);
  SetArcDirection(dc_, a.arcDirection);
  SetTextAlign(dc_, a.textAlign);
}

POINT GdiOutput::local(POINT p) const { return POINT{p.x - offset_.x, p.y - offset_.y}; }

void GdiOutput::polyline(const std::vector<POINT>& points, const Attributes& a) {
  apply(a);
  std::vector<POINT> shifted;
  for (const POINT& p : points) shifted.push_back(local(p));
  Polyline(dc_, shifted.data(), int(shifted.size()));
}

void GdiOutput::polygons(const std::vector<POINT>& points, const std::vector<INT>& counts,
                         const Attributes& a) {
  apply(a);
  std::vector<POINT> shifted;
  for (const POINT& p : points) shifted.push_back(local(p));
  if (counts.size() == 1)
    Polygon(dc_, shifted.data(), counts[0]);
  else
    PolyPolygon(dc_, shifted.data(), counts.data(), int(counts.size()));
}

void GdiOutput::shape(Shape kind, const RECT& box, SIZE corner, POINT start, POINT end,
                      const Attributes& a) {
  apply(a);
  POINT tl = local(POINT{box.left, box.top}), br = local(POINT{box.right, box.bottom});
  POINT s = local(start), e = local(end);
  switch (kind) {
    case Shape::rectangle:
      Rectangle(dc_, tl.x, tl.y, br.x, br.y);
      break;
    case Shape::roundRect:
      RoundRect(dc_, tl.x, tl.y, br.x, br.y, corner.cx, corner.cy);
      break;
    case Shape::ellipse:
      Ellipse(dc_, tl.x, tl.y, br.x, br.y);
      break;
    case Shape::arc:
      Arc(dc_, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
      break;
    case Shape::pie:
      Pie(dc_, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
      break;
    case Shape::chord:
      Chord(dc_, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
      break;
  }
}

int GdiOutput::text(POINT at, UINT options, const RECT* rect, const std::u16string& s,
                    const std::vector<INT>& dx, const Attributes& a) {
  apply(a, true);
  POINT p = local(at);
  RECT box{};
  if (rect) {
    POINT tl = local(POINT{rect->left, rect->top}), br = local(POINT{rect->right, rect->bottom});
    box = RECT{tl.x, tl.y, br.x, br.y};
  }
  const UINT length = UINT(s.size());
  const bool spaced = !dx.empty() && dx.size() >= s.size();
  ExtTextOutW(dc_, p.x, p.y, options & (ETO_OPAQUE | ETO_CLIPPED), rect ? &box : nullptr,
              s.data(), length, spaced ? dx.data() : nullptr);
  if (spaced) {
    int advance = 0;
    for (std::size_t i = 0; i < s.size(); ++i) advance += dx[i];
    return advance;
  }
  SIZE extent{};
  GetTextExtentPoint32W(dc_, s.data(), int(length), &extent);
  return extent.cx;
}

void GdiOutput::dib(const RECT& dest, int xSrc, int ySrc, int wSrc, int hSrc,
                    const BITMAPINFO* info, const void* bits, UINT usage, DWORD rop,
                    const Attributes& a) {
  apply(a);
  POINT p = local(POINT{dest.left, dest.top});
  StretchDIBits(dc_, p.x, p.y, dest.right, dest.bottom, xSrc, ySrc, wSrc, hSrc, bits, info,
                usage, rop);
}

void GdiOutput::patBlt(const RECT& dest, DWORD rop, const Attributes& a) {
  apply(a);
  POINT p = local(POINT{dest.left, dest.top});
  PatBlt(dc_, p.x, p.y, dest.right - dest.left, dest.bottom - dest.top, rop);
}

void GdiOutput::pixel(POINT at, COLORREF colour) {
  POINT p = local(at);
  SetPixel(dc_, p.x, p.y, colour);
}

// ---- Bounds ----------------------------------------------------------------------------------

void BoundsOutput::add(LONG left, LONG top, LONG right, LONG bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!any_) {
    bounds_ = RECT{left, top, right, bottom};
    any_ = true;
    return;
  }
  bounds_.left = std::min(bounds_.left, left);
  bounds_.top = std::min(bounds_.top, top);
  bounds_.right = std::max(bounds_.right, right);
  bounds_.bottom = std::max(bounds_.bottom, bottom);
}

void BoundsOutput::addPoints(const std::vector<POINT>& points, const Attributes& a) {
  // Points are pixels: each covers itself and half the pen around it.
  const LONG half = (a.pen.lopnStyle & PS_STYLE_MASK) == PS_NULL ? 0 : a.pen.lopnWidth.x / 2;
  for (const POINT& p : points) add(p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
}

void BoundsOutput::polyline(const std::vector<POINT>& points, const Attributes& a) {
  addPoints(points, a);
}

void BoundsOutput::polygons(const std::vector<POINT>& points, const std::vector<INT>&,
                            const Attributes& a) {
  addPoints(points, a);
}

void BoundsOutput::shape(Shape, const RECT& box, SIZE, POINT, POINT, const Attributes& a) {
  const bool nullPen = (a.pen.lopnStyle & PS_STYLE_MASK) == PS_NULL;
  const LONG half = nullPen ? 0 : a.pen.lopnWidth.x / 2;
  // Shapes leave out their right and bottom edges, one pixel more without a pen.
  const LONG shrink = nullPen ? 1 : 0;
  RECT r{std::min(box.left, box.right), std::min(box.top, box.bottom),
         std::max(box.left, box.right), std::max(box.top, box.bottom)};
  add(r.left - half, r.top - half, r.right + half - shrink, r.bottom + half - shrink);
}

int BoundsOutput::text(POINT at, UINT options, const RECT* rect, const std::u16string& s,
                       const std::vector<INT>& dx, const Attributes& a) {
  if (rect && (options & ETO_OPAQUE)) add(rect->left, rect->top, rect->right, rect->bottom);
  if (s.empty()) return 0;
  // Measured with the font on a memory DC, placed by the alignment.
  SIZE extent{};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&a.font);
  HGDIOBJ previous = dc && font ? SelectObject(dc, font) : nullptr;
  if (dc) GetTextExtentPoint32W(dc, s.data(), int(s.size()), &extent);
  if (previous) SelectObject(dc, previous);
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  if (!dx.empty() && dx.size() >= s.size()) {
    extent.cx = 0;
    for (std::size_t i = 0; i < s.size(); ++i) extent.cx += dx[i];
  }
  LONG left = at.x, top = at.y;
  const UINT horizontal = a.textAlign & (TA_CENTER | TA_RIGHT | TA_LEFT);
  if (horizontal == TA_CENTER)
    left -= extent.cx / 2;
  else if (horizontal == TA_RIGHT)
    left -= extent.cx;
  if ((a.textAlign & TA_BASELINE) == TA_BASELINE)
    top -= extent.cy * 4 / 5;
  else if (a.textAlign & TA_BOTTOM)
    top -= extent.cy;
  add(left, top, left + extent.cx, top + extent.cy);
  return extent.cx;
}

void BoundsOutput::dib(const RECT& dest, int, int, int, int, const BITMAPINFO*, const void*, UINT,
                       DWORD, const Attributes&) {
  add(dest.left, dest.top, dest.left + dest.right, dest.top + dest.bottom);
}

void BoundsOutput::patBlt(const RECT& dest, DWORD, const Attributes&) {
  add(dest.left, dest.top, dest.right, dest.bottom);
}

void BoundsOutput::pixel(POINT at, COLORREF) { add(at.x, at.y, at.x + 1, at.y + 1); }

}  // namespace qvwin::metafile
