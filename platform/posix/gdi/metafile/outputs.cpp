// The two outputs of playback: GDI calls on a DC in device pixels, and the bounds of what
// would be drawn (for the picture of a converted Windows metafile).
#include "outputs.h"

#include <algorithm>
#include <cstring>

namespace qvwin::metafile {

// ---- GDI -------------------------------------------------------------------------------------

GdiOutput::GdiOutput(HDC dc, POINT offset) : dc_(dc), offset_(offset) {
  // GetCurrentObject hands over no ownership: these three are selected back at the end and never
  // deleted here.
  originalPen_ = GetCurrentObject(dc, OBJ_PEN);
  originalBrush_ = GetCurrentObject(dc, OBJ_BRUSH);
  originalFont_ = GetCurrentObject(dc, OBJ_FONT);
}

GdiOutput::~GdiOutput() {
  // The DC lets go of our objects before they are deleted.
  if (originalPen_) SelectObject(dc_, originalPen_);
  if (originalBrush_) SelectObject(dc_, originalBrush_);
  if (originalFont_) SelectObject(dc_, originalFont_);
  // The caches hold nothing but objects made in apply. Stock pens and brushes never enter them, so
  // this does not delete one.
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
  // GetObjectW copies the description, not the handle, so apply can later make an equal object
  // from the attributes alone.
  GetObjectW(GetCurrentObject(dc, OBJ_PEN), sizeof a.pen, &a.pen);
  GetObjectW(GetCurrentObject(dc, OBJ_BRUSH), sizeof a.brush, &a.brush);
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof a.font, &a.font);
  return a;
}

namespace {

// Linear search comparing whole keys byte by byte; nullptr means not found. The bytes after the
// end of a font's face name count too, so two equal fonts may miss each other, which merely makes
// one more object.
template <typename Key, typename Handle>
Handle cached(std::vector<std::pair<Key, Handle>>& cache, const Key& key) {
  for (auto& entry : cache)
    if (std::memcmp(&entry.first, &key, sizeof key) == 0) return entry.second;
  return nullptr;
}

}  // namespace

// Sets the DC up from scratch for one drawing, so nothing depends on what the previous record left
// selected. It has to run before the draw call, and for text also before measuring.
void GdiOutput::apply(const Attributes& a, bool withFont) {
  LOGPEN pen = a.pen;
  // The end cap, join and type bits go, which leaves a plain LOGPEN style and lets pens that
  // differ only in those bits share one cache entry.
  pen.lopnStyle &= PS_STYLE_MASK;
  HGDIOBJ penObject = nullptr;
  if (pen.lopnStyle == PS_NULL) {
    penObject = GetStockObject(NULL_PEN);
  } else if (!(penObject = cached(pens_, pen))) {
    HPEN made = CreatePenIndirect(&pen);
    // A failed creation is not stored, so the next call tries again. The null handle then skips
    // SelectObject below and the DC keeps the pen it had.
    if (made) pens_.emplace_back(pen, made);
    penObject = made;
  }
  LOGBRUSH brush = a.brush;
  // Other styles fill nothing. In pattern styles lbHatch is a handle or pointer rather than a
  // hatch number, so it can't serve as a plain value here.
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
  // Without withFont the font of an earlier text call stays selected, which does no harm to
  // drawings without text.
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

// From output pixels to the DC's pixels: with offset (100, 50), the point (130, 70) becomes (30,
// 20). Clip masks and bounds stay in output pixels, so clipped adds the offset again before asking
// the mask.
POINT GdiOutput::local(POINT p) const { return POINT{p.x - offset_.x, p.y - offset_.y}; }

namespace {

// Half the range of LONG: right minus left is 2147483646 and still fits, and there is room for
// taking off an offset.
constexpr RECT kEverywhere{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};

// A rectangle grown by reach on every side, in 64 bits: points may lie at the ends of the range.
RECT grown(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t reach) {
  // Clamping comes before the cast, as a sum outside LONG's range would be cut to a wrong value.
  // Swapped edges are accepted, since min and max sort them below.
  auto clamp = [](std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, -0x3FFFFFFF, 0x3FFFFFFF)); };
  return RECT{clamp(std::min(l, r) - reach), clamp(std::min(t, b) - reach),
              clamp(std::max(l, r) + reach), clamp(std::max(t, b) + reach)};
}

// For points from x 10 to 50 and a pen 5 wide, the reach is 5 / 2 + 2 = 4 and the result runs from
// 6 to 54.
RECT pointBounds(const std::vector<POINT>& points, const Attributes& a) {
  // Needed before points[0] is read. The empty rectangle also makes clipped return without drawing
  // when there is a clip.
  if (points.empty()) return RECT{};
  std::int64_t l = points[0].x, t = points[0].y, r = l, b = t;
  for (const POINT& p : points) {
    l = std::min<std::int64_t>(l, p.x);
    t = std::min<std::int64_t>(t, p.y);
    r = std::max<std::int64_t>(r, p.x);
    b = std::max<std::int64_t>(b, p.y);
  }
  // Half the pen on every side, and a pixel for the rounding of wide lines' ends.
  return grown(l, t, r, b, a.pen.lopnWidth.x / 2 + 2);
}

}  // namespace

// Works on pixels rather than with a GDI region: it reads the rows, lets draw run unhindered,
// reads them again and merges the two copies by the mask. This suits any draw call and raster
// operation, at the cost of three transfers of whole rows.
template <typename Draw>
void GdiOutput::clipped(const Attributes& a, RECT bounds, Draw draw) {
  if (!a.clip) {
    draw();
    return;
  }
  const ClipMask& clip = *a.clip;
  // Only the part of the clip's box can show anything.
  bounds.left = std::max(bounds.left, clip.box.left);
  bounds.top = std::max(bounds.top, clip.box.top);
  bounds.right = std::min(bounds.right, clip.box.right);
  bounds.bottom = std::min(bounds.bottom, clip.box.bottom);
  HGDIOBJ bitmap = GetCurrentObject(dc_, OBJ_BITMAP);
  BITMAP b{};
  if (!bitmap || !GetObjectW(bitmap, sizeof b, &b)) {
    draw();  // not a memory DC: drawn unclipped
    return;
  }
  const POINT topLeft = local(POINT{bounds.left, bounds.top});
  const POINT bottomRight = local(POINT{bounds.right, bounds.bottom});
  // Cut to the bitmap as well, so that the scan line numbers and column indexes below stay inside
  // it.
  const LONG top = std::max<LONG>(topLeft.y, 0), bottom = std::min<LONG>(bottomRight.y, b.bmHeight);
  const LONG left = std::max<LONG>(topLeft.x, 0), right = std::min<LONG>(bottomRight.x, b.bmWidth);
  if (top >= bottom || left >= right) return;  // nothing inside the clip would change
  // The rows concerned, bottom-up as DIB scan lines count.
  BITMAPINFO info{};
  // At 32 bits a pixel is one uint32 and rows need no padding, so row i starts at i * bmWidth. GDI
  // converts from and to the bitmap's own depth. The positive height is what makes the rows
  // bottom-up.
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = b.bmWidth;
  info.bmiHeader.biHeight = b.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const UINT first = UINT(b.bmHeight - bottom), lines = UINT(bottom - top);
  const std::size_t count = std::size_t(b.bmWidth) * lines;
  // The buffers are members so that a run of clipped drawings reuses their memory. They hold rows
  // of the bitmap's full width, though only the columns from left to right are compared with the
  // mask.
  before_.resize(count);
  after_.resize(count);
  HBITMAP target = static_cast<HBITMAP>(bitmap);
  if (GetDIBits(dc_, target, first, lines, before_.data(), &info, DIB_RGB_COLORS) != int(lines))
    return;
  draw();
  if (GetDIBits(dc_, target, first, lines, after_.data(), &info, DIB_RGB_COLORS) != int(lines))
    return;
  for (UINT i = 0; i < lines; ++i) {
    // Turns the scan line back into a row of the output: with first 70 and height 100, i = 0 gives
    // 29 and i = 19 gives 10, before the offset is added.
    const LONG y = b.bmHeight - 1 - LONG(first + i) + offset_.y;
    std::uint32_t* now = after_.data() + std::size_t(i) * b.bmWidth;
    const std::uint32_t* was = before_.data() + std::size_t(i) * b.bmWidth;
    for (LONG x = left; x < right; ++x)
      if (!clip.contains(x + offset_.x, y)) now[x] = was[x];
  }
  SetDIBits(dc_, target, first, lines, after_.data(), &info, DIB_RGB_COLORS);
}

// The bounds come from the unshifted points because the clip is in output pixels, while GDI gets
// the shifted copy.
void GdiOutput::polyline(const std::vector<POINT>& points, const Attributes& a) {
  apply(a);
  std::vector<POINT> shifted;
  for (const POINT& p : points) shifted.push_back(local(p));
  clipped(a, pointBounds(points, a),
          [&] { Polyline(dc_, shifted.data(), int(shifted.size())); });
}

void GdiOutput::polygons(const std::vector<POINT>& points, const std::vector<INT>& counts,
                         const Attributes& a) {
  apply(a);
  std::vector<POINT> shifted;
  for (const POINT& p : points) shifted.push_back(local(p));
  clipped(a, pointBounds(points, a), [&] {
    // PolyPolygon treats its polygons as one figure: in ALTERNATE mode an inner polygon leaves a
    // hole, which separate Polygon calls would fill. The counts must add up to no more than the
    // number of points.
    if (counts.size() == 1)
      Polygon(dc_, shifted.data(), counts[0]);
    else
      PolyPolygon(dc_, shifted.data(), counts.data(), int(counts.size()));
  });
}

void GdiOutput::shape(Shape kind, const RECT& box, SIZE corner, POINT start, POINT end,
                      const Attributes& a) {
  apply(a);
  // The box and the arc's ends are positions and are shifted; corner is a size and is passed on as
  // it is.
  POINT tl = local(POINT{box.left, box.top}), br = local(POINT{box.right, box.bottom});
  POINT s = local(start), e = local(end);
  clipped(a, grown(box.left, box.top, box.right, box.bottom, a.pen.lopnWidth.x / 2 + 2),
          [&] { drawShape(kind, tl, br, corner, s, e); });
}

void GdiOutput::drawShape(Shape kind, POINT tl, POINT br, SIZE corner, POINT s, POINT e) {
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
      // For arcs, pies and chords, s and e need not lie on the curve: they give the rays from the
      // centre where it starts and ends. Which way it runs is the arc direction set by apply.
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
  // dx is used only if it has an entry for every UTF-16 unit, since GDI reads that many. A shorter
  // one is ignored and the font's own widths apply.
  const bool spaced = !dx.empty() && dx.size() >= s.size();
  // Where text lands depends on the font: the whole clip may change.
  clipped(a, kEverywhere, [&] {
    // Other option bits are dropped because some change how the arrays are read: ETO_GLYPH_INDEX
    // makes s glyph numbers and ETO_PDY makes dx pairs.
    ExtTextOutW(dc_, p.x, p.y, options & (ETO_OPAQUE | ETO_CLIPPED), rect ? &box : nullptr,
                s.data(), length, spaced ? dx.data() : nullptr);
  });
  // The result is the advance in pixels: spacings of 8, 9 and 7 give 24. The sum is kept in 64
  // bits and clamped, so large spacings can't overflow the int.
  if (spaced) {
    std::int64_t advance = 0;
    for (std::size_t i = 0; i < s.size(); ++i) advance += dx[i];
    return int(std::clamp<std::int64_t>(advance, -kDeviceLimit, kDeviceLimit));
  }
  SIZE extent{};
  // Relies on the font apply has selected. If measuring fails, extent stays 0.
  GetTextExtentPoint32W(dc_, s.data(), int(length), &extent);
  return extent.cx;
}

void GdiOutput::dib(const RECT& dest, int xSrc, int ySrc, int wSrc, int hSrc,
                    const BITMAPINFO* info, const void* bits, UINT usage, DWORD rop,
                    const Attributes& a) {
  apply(a);
  POINT p = local(POINT{dest.left, dest.top});
  // dest.right and dest.bottom are a width and a height here, not edges, and may be negative for a
  // mirrored picture. Left 10 with width -20 gives bounds from -11 to 11, including the extra
  // pixel.
  clipped(a, grown(dest.left, dest.top, std::int64_t(dest.left) + dest.right,
                   std::int64_t(dest.top) + dest.bottom, 1),
          [&] {
    StretchDIBits(dc_, p.x, p.y, dest.right, dest.bottom, xSrc, ySrc, wSrc, hSrc, bits, info,
                  usage, rop);
  });
}

void GdiOutput::patBlt(const RECT& dest, DWORD rop, const Attributes& a) {
  apply(a);
  POINT p = local(POINT{dest.left, dest.top});
  // Unlike in dib, dest holds edges, so the size is their difference.
  clipped(a, dest,
          [&] { PatBlt(dc_, p.x, p.y, dest.right - dest.left, dest.bottom - dest.top, rop); });
}

// Takes no attributes, so neither apply nor clipped is involved.
void GdiOutput::pixel(POINT at, COLORREF colour) {
  POINT p = local(at);
  SetPixel(dc_, p.x, p.y, colour);
}

// ---- Bounds ----------------------------------------------------------------------------------

void BoundsOutput::add(LONG left, LONG top, LONG right, LONG bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // The first rectangle replaces the initial zeros; a union with them would always pull the bounds
  // to the origin.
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
  // Right and bottom are exclusive, hence the 1: with a pen 5 wide, half is 2 and a point at x 10
  // covers 8 to 13.
  for (const POINT& p : points) add(p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
}

void BoundsOutput::polyline(const std::vector<POINT>& points, const Attributes& a) {
  addPoints(points, a);
}

void BoundsOutput::polygons(const std::vector<POINT>& points, const std::vector<INT>&,
                            const Attributes& a) {
  // The counts don't matter: a polygon's fill lies within the box around its points, however they
  // are grouped.
  addPoints(points, a);
}

// Arcs, pies and chords count with their whole box, as the ends are ignored. A box from 0 to 100
// gives -2 to 102 with a pen 4 wide, and 0 to 99 with the null pen.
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
  // Comes before the test for an empty string, because an opaque rectangle is painted even without
  // text.
  if (rect && (options & ETO_OPAQUE)) add(rect->left, rect->top, rect->right, rect->bottom);
  if (s.empty()) return 0;
  // Measured with the font on a memory DC, placed by the alignment.
  SIZE extent{};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&a.font);
  HGDIOBJ previous = dc && font ? SelectObject(dc, font) : nullptr;
  if (dc) GetTextExtentPoint32W(dc, s.data(), int(s.size()), &extent);
  // The font must be out of the DC before it is deleted.
  if (previous) SelectObject(dc, previous);
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  // Same condition as in GdiOutput::text. Only the width is replaced; the height stays as
  // measured.
  if (!dx.empty() && dx.size() >= s.size()) {
    extent.cx = 0;
    for (std::size_t i = 0; i < s.size(); ++i) extent.cx += dx[i];
  }
  LONG left = at.x, top = at.y;
  // TA_CENTER contains the bit of TA_RIGHT, so the masked value is compared whole. Text 50 wide at
  // x 100 covers 75 to 125 when centred and 50 to 100 when right aligned.
  const UINT horizontal = a.textAlign & (TA_CENTER | TA_RIGHT | TA_LEFT);
  if (horizontal == TA_CENTER)
    left -= extent.cx / 2;
  else if (horizontal == TA_RIGHT)
    left -= extent.cx;
  // TA_BASELINE contains the bit of TA_BOTTOM, so it must be tested first. The baseline is taken
  // to lie four fifths down the text: at height 20, the top is 16 above at.y.
  if ((a.textAlign & TA_BASELINE) == TA_BASELINE)
    top -= extent.cy * 4 / 5;
  else if (a.textAlign & TA_BOTTOM)
    top -= extent.cy;
  add(left, top, left + extent.cx, top + extent.cy);
  return extent.cx;
}

void BoundsOutput::dib(const RECT& dest, int, int, int, int, const BITMAPINFO*, const void*, UINT,
                       DWORD, const Attributes&) {
  // Width and height again, as in GdiOutput::dib; add sorts the edges if one is negative.
  add(dest.left, dest.top, dest.left + dest.right, dest.top + dest.bottom);
}

void BoundsOutput::patBlt(const RECT& dest, DWORD, const Attributes&) {
  add(dest.left, dest.top, dest.right, dest.bottom);
}

void BoundsOutput::pixel(POINT at, COLORREF) { add(at.x, at.y, at.x + 1, at.y + 1); }

}  // namespace qvwin::metafile
