// Enhanced metafile records: the check of the header and the record sizes, and playback of
// the records clip art uses. A record's parameters are read only within the record.
#include "playback.h"

#include <algorithm>
#include <cstring>

namespace qvwin::metafile {

namespace {

std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

constexpr std::size_t kHeaderBytes = 88;

// One record: offsets count from its start, where its type and size are.
class Record {
 public:
  Record(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  bool has(std::size_t bytes) const { return size_ >= bytes; }
  // Whether count items of itemSize bytes from offset lie inside the record.
  bool holds(std::uint64_t offset, std::uint64_t count, std::uint64_t itemSize) const {
    return offset <= size_ && count <= (size_ - offset) / (itemSize ? itemSize : 1);
  }
  DWORD d(std::size_t at) const { return u32(data_ + at); }
  LONG l(std::size_t at) const { return LONG(u32(data_ + at)); }
  std::int16_t s(std::size_t at) const { return std::int16_t(data_[at] | data_[at + 1] << 8); }
  double f(std::size_t at) const {
    std::uint32_t bits = u32(data_ + at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  const unsigned char* bytes(std::size_t at) const { return data_ + at; }
  std::size_t size() const { return size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

constexpr DWORD kStockFlag = 0x80000000u;

// Points of the 16-bit records (POINTS) or of the 32-bit ones (POINTL).
std::vector<POINT> pointsAt(const Record& r, std::size_t at, std::size_t count, bool small) {
  std::vector<POINT> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(small ? POINT{r.s(at + 4 * i), r.s(at + 4 * i + 2)}
                        : POINT{r.l(at + 8 * i), r.l(at + 8 * i + 4)});
  return out;
}

// A record's DIB given by offsets and sizes, checked against the record.
bool dibOf(const Record& r, DWORD offInfo, DWORD infoSize, DWORD offBits, DWORD bitsSize,
           UINT usage, const BITMAPINFO*& info, const unsigned char*& bits, LONG& height) {
  if (!r.holds(offInfo, infoSize, 1) || !r.holds(offBits, bitsSize, 1)) return false;
  const unsigned char* header = r.bytes(offInfo);
  if (dibInfoSize(header, infoSize, usage) == 0 || !dibBitsFit(header, bitsSize)) return false;
  info = reinterpret_cast<const BITMAPINFO*>(header);
  bits = r.bytes(offBits);
  height = u32(header) == 12 ? LONG(header[6] | header[7] << 8) : LONG(u32(header + 8));
  return true;
}

MetaObject brushOf(UINT style, COLORREF colour, ULONG_PTR hatch) {
  MetaObject o;
  o.kind = MetaObject::Kind::brush;
  if (style != BS_NULL && style != BS_HATCHED) style = BS_SOLID;
  o.brush = LOGBRUSH{style, colour, hatch};
  return o;
}

// The record types, by their documented names (EMR_HEADER comes with the public header).
enum EmfType : DWORD {
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_CREATEPALETTE = 49,
  EMR_LINETO = 54,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
};

// The offsets below count from the start of a record, where its type and size are (8 bytes).

// ---- Lines, curves and shapes ----

// Bounds (16 bytes), the count, then the points: POINTL, or POINTS in the 16-bit records.
bool countedPoints(const Record& r, bool small, std::vector<POINT>& pts) {
  const DWORD count = r.d(24);
  if (count == 0 || !r.holds(28, count, small ? 4 : 8)) return false;
  pts = pointsAt(r, 28, count, small);
  return true;
}

template <bool small>
void playPolygon(const Record& r, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(r, small, pts)) p.polygons(pts, {INT(pts.size())});
}
template <bool small>
void playPolyline(const Record& r, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(r, small, pts)) p.polyline(pts);
}
template <bool small>
void playPolylineTo(const Record& r, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(r, small, pts)) p.polylineTo(pts);
}
template <bool small>
void playPolyBezier(const Record& r, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(r, small, pts)) p.polyBezier(pts);
}
template <bool small>
void playPolyBezierTo(const Record& r, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(r, small, pts)) p.polyBezierTo(pts);
}

// Bounds, the number of polygons, the number of points, the counts, then the points.
bool polyCounts(const Record& r, bool small, std::vector<INT>& counts, std::vector<POINT>& pts) {
  const DWORD polys = r.d(24), total = r.d(28);
  if (polys == 0 || !r.holds(32, polys, 4)) return false;
  const std::size_t pointsAtOffset = 32 + std::size_t(polys) * 4;
  if (!r.holds(pointsAtOffset, total, small ? 4 : 8)) return false;
  std::uint64_t sum = 0;
  for (DWORD i = 0; i < polys; ++i) {
    const DWORD c = r.d(32 + 4 * i);
    if (c == 0) return false;
    counts.push_back(INT(c));
    sum += c;
  }
  if (sum != total) return false;
  pts = pointsAt(r, pointsAtOffset, total, small);
  return true;
}

template <bool small>
void playPolyPolygon(const Record& r, Playback& p) {
  std::vector<INT> counts;
  std::vector<POINT> pts;
  if (polyCounts(r, small, counts, pts)) p.polygons(pts, counts);
}
template <bool small>
void playPolyPolyline(const Record& r, Playback& p) {
  std::vector<INT> counts;
  std::vector<POINT> pts;
  if (!polyCounts(r, small, counts, pts)) return;
  std::size_t at = 0;
  for (INT c : counts) {
    p.polyline(std::vector<POINT>(pts.begin() + at, pts.begin() + at + c));
    at += std::size_t(c);
  }
}

// Bounds, the count, the points, then one type byte per point.
template <bool small>
void playPolyDraw(const Record& r, Playback& p) {
  constexpr BYTE closeFigure = 0x01, lineTo = 0x02, bezierTo = 0x04, moveTo = 0x06;
  const DWORD count = r.d(24);
  const std::size_t item = small ? 4 : 8;
  if (count == 0 || !r.holds(28, count, item) ||
      !r.holds(28 + std::size_t(count) * item, count, 1))
    return;
  const std::vector<POINT> pts = pointsAt(r, 28, count, small);
  const unsigned char* types = r.bytes(28 + std::size_t(count) * item);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE kind = types[i] & ~closeFigure;
    if (kind == moveTo) {
      p.moveTo(pts[i].x, pts[i].y);
    } else if (kind == lineTo) {
      p.lineTo(pts[i].x, pts[i].y);
    } else if (kind == bezierTo && i + 2 < count) {
      p.polyBezierTo({pts[i], pts[i + 1], pts[i + 2]});
      i += 2;
    } else {
      return;  // a type GDI would refuse: nothing more of the record is drawn
    }
    if (types[i] & closeFigure) p.closeFigure();
  }
}

template <Shape kind>
void playBox(const Record& r, Playback& p) {
  p.shape(kind, r.l(8), r.l(12), r.l(16), r.l(20));
}
void playRoundRect(const Record& r, Playback& p) {
  p.shape(Shape::roundRect, r.l(8), r.l(12), r.l(16), r.l(20), r.l(24), r.l(28));
}
// Box, start, end.
template <Shape kind>
void playArc(const Record& r, Playback& p) {
  p.shape(kind, r.l(8), r.l(12), r.l(16), r.l(20), 0, 0, r.l(24), r.l(28), r.l(32), r.l(36));
}
void playMoveTo(const Record& r, Playback& p) { p.moveTo(r.l(8), r.l(12)); }
void playLineTo(const Record& r, Playback& p) { p.lineTo(r.l(8), r.l(12)); }
void playSetPixel(const Record& r, Playback& p) { p.pixel(r.l(8), r.l(12), r.d(16)); }

// ---- Paths and clipping ----

void playBeginPath(const Record&, Playback& p) { p.beginPath(); }
void playEndPath(const Record&, Playback& p) { p.endPath(); }
void playCloseFigure(const Record&, Playback& p) { p.closeFigure(); }
void playAbortPath(const Record&, Playback& p) { p.abortPath(); }
void playFillPath(const Record&, Playback& p) { p.fillPath(); }
void playStrokePath(const Record&, Playback& p) { p.strokePath(); }
void playStrokeAndFillPath(const Record&, Playback& p) { p.strokeAndFillPath(); }
void playSelectClipPath(const Record& r, Playback& p) { p.selectClipPath(int(r.l(8))); }
void playIntersectClipRect(const Record& r, Playback& p) {
  p.intersectClipRect(r.l(8), r.l(12), r.l(16), r.l(20));
}
void playExcludeClipRect(const Record& r, Playback& p) {
  p.excludeClipRect(r.l(8), r.l(12), r.l(16), r.l(20));
}
// The region's size, the mode, then the region: a 32-byte header (size, type, count,
// byte count, bounds) and its rectangles.
void playExtSelectClipRgn(const Record& r, Playback& p) {
  const DWORD bytes = r.d(8);
  const int mode = int(r.l(12));
  std::vector<RECT> rects;
  if (bytes >= 32 && r.holds(16, bytes, 1)) {
    const DWORD count = r.d(16 + 8);
    if (!r.holds(48, count, 16) || 32 + std::uint64_t(count) * 16 > bytes) return;
    for (DWORD i = 0; i < count; ++i) {
      const std::size_t at = 48 + 16 * std::size_t(i);
      rects.push_back(RECT{r.l(at), r.l(at + 4), r.l(at + 8), r.l(at + 12)});
    }
  } else if (mode != kRegionCopy) {
    return;  // only a copy may come without a region
  }
  p.selectClipRects(rects, mode);
}

// ---- Mapping ----

void playSetMapMode(const Record& r, Playback& p) { p.setMapMode(int(r.l(8))); }
void playSetWindowExt(const Record& r, Playback& p) { p.setWindowExt(r.l(8), r.l(12)); }
void playSetWindowOrg(const Record& r, Playback& p) { p.setWindowOrg(r.l(8), r.l(12)); }
void playSetViewportExt(const Record& r, Playback& p) { p.setViewportExt(r.l(8), r.l(12)); }
void playSetViewportOrg(const Record& r, Playback& p) { p.setViewportOrg(r.l(8), r.l(12)); }
// xNum, xDenom, yNum, yDenom.
void playScaleViewportExt(const Record& r, Playback& p) {
  p.scaleViewportExt(r.l(8), r.l(12), r.l(16), r.l(20));
}
void playScaleWindowExt(const Record& r, Playback& p) {
  p.scaleWindowExt(r.l(8), r.l(12), r.l(16), r.l(20));
}
// eM11, eM12, eM21, eM22, eDx, eDy as floats; then the mode for the modifying record.
void playSetWorldTransform(const Record& r, Playback& p) {
  const double m[6] = {r.f(8), r.f(12), r.f(16), r.f(20), r.f(24), r.f(28)};
  p.setWorldTransform(m);
}
void playModifyWorldTransform(const Record& r, Playback& p) {
  const double m[6] = {r.f(8), r.f(12), r.f(16), r.f(20), r.f(24), r.f(28)};
  p.modifyWorldTransform(m, r.d(32));
}

// ---- State and attributes ----

void playSaveDC(const Record&, Playback& p) { p.saveDC(); }
void playRestoreDC(const Record& r, Playback& p) { p.restoreDC(int(r.l(8))); }
void playSetBkMode(const Record& r, Playback& p) { p.setBkMode(int(r.l(8))); }
void playSetPolyFillMode(const Record& r, Playback& p) { p.setPolyFillMode(int(r.l(8))); }
void playSetRop2(const Record& r, Playback& p) { p.setRop2(int(r.l(8))); }
void playSetStretchMode(const Record& r, Playback& p) { p.setStretchMode(int(r.l(8))); }
void playSetTextAlign(const Record& r, Playback& p) { p.setTextAlign(r.d(8)); }
void playSetTextColour(const Record& r, Playback& p) { p.setTextColour(r.d(8)); }
void playSetBkColour(const Record& r, Playback& p) { p.setBkColour(r.d(8)); }
void playSetArcDirection(const Record& r, Playback& p) { p.setArcDirection(int(r.l(8))); }

// ---- Objects ----

// Index, style, width (x, y), colour.
void playCreatePen(const Record& r, Playback& p) {
  MetaObject o;
  o.kind = MetaObject::Kind::pen;
  o.pen = LOGPEN{r.d(12), POINT{std::max<LONG>(0, r.l(16)), 0}, r.d(24)};
  p.create(r.d(8), o);
}
// Index, DIB offsets and sizes, then style, width, brush style, colour, hatch.
void playExtCreatePen(const Record& r, Playback& p) {
  MetaObject o;
  o.kind = MetaObject::Kind::pen;
  UINT style = r.d(28) & PS_STYLE_MASK;
  if (r.d(36) == BS_NULL) style = PS_NULL;
  o.pen = LOGPEN{style, POINT{LONG(std::min<DWORD>(r.d(32), 0x7FFF)), 0}, r.d(40)};
  p.create(r.d(8), o);
}
// Index, style, colour, hatch.
void playCreateBrush(const Record& r, Playback& p) {
  p.create(r.d(8), brushOf(r.d(12), r.d(16), r.d(20)));
}
// Index, usage, DIB offsets and sizes: drawn in the colour of the pattern's first pixel.
void playCreatePatternBrush(const Record& r, Playback& p) {
  const BITMAPINFO* info;
  const unsigned char* bits;
  LONG height;
  COLORREF colour = 0;
  if (dibOf(r, r.d(16), r.d(20), r.d(24), r.d(28), r.d(12), info, bits, height))
    colour = dibFirstColour(reinterpret_cast<const unsigned char*>(info), bits, r.d(12));
  p.create(r.d(8), brushOf(BS_SOLID, colour, 0));
}
// Index, LOGFONTW (the longer forms that follow it are not needed).
void playCreateFont(const Record& r, Playback& p) {
  MetaObject o;
  o.kind = MetaObject::Kind::font;
  std::memcpy(&o.font, r.bytes(12), sizeof(LOGFONTW));
  o.font.lfFaceName[LF_FACESIZE - 1] = 0;
  p.create(r.d(8), o);
}
// Palettes take a slot and change no pixel.
void playCreatePalette(const Record& r, Playback& p) { p.create(r.d(8), MetaObject{}); }
void playSelectObject(const Record& r, Playback& p) {
  if (r.d(8) & kStockFlag)
    p.selectStock(int(r.d(8) & ~kStockFlag));
  else
    p.select(r.d(8));
}
void playDeleteObject(const Record& r, Playback& p) { p.remove(r.d(8)); }

// ---- Text ----

// Bounds, graphics mode, x and y scales, then the text: reference point, count, string
// offset, options, rectangle, spacing offset.
template <bool wide>
void playText(const Record& r, Playback& p) {
  const LONG x = r.l(36), y = r.l(40);
  const DWORD chars = r.d(44), offString = r.d(48), options = r.d(52), offDx = r.d(72);
  RECT rect{r.l(56), r.l(60), r.l(64), r.l(68)};
  if (!r.holds(offString, chars, wide ? 2 : 1)) return;
  std::u16string s;
  if (wide) {
    s.resize(chars);
    for (DWORD i = 0; i < chars; ++i) s[i] = char16_t(r.s(offString + 2 * i));
  } else if (chars > 0) {
    s.resize(chars);
    int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(r.bytes(offString)),
                                int(chars), reinterpret_cast<LPWSTR>(s.data()), int(chars));
    s.resize(std::size_t(std::max(n, 0)));
  }
  std::vector<INT> dx;
  if (offDx != 0 && r.holds(offDx, chars, 4) && s.size() == chars)
    for (DWORD i = 0; i < chars; ++i) dx.push_back(INT(r.l(offDx + 4 * i)));
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  p.text(x, y, options, hasRect ? &rect : nullptr, s, dx);
}

// ---- Bitmaps ----

// Bounds, destination x and y, source x, y, width and height, DIB offsets and sizes, usage,
// raster operation, destination width and height.
void playStretchDIBits(const Record& r, Playback& p) {
  const BITMAPINFO* info;
  const unsigned char* bits;
  LONG height;
  if (!dibOf(r, r.d(48), r.d(52), r.d(56), r.d(60), r.d(64), info, bits, height)) return;
  p.dib(r.l(24), r.l(28), r.l(72), r.l(76), r.l(32), r.l(36), r.l(40), r.l(44), info, bits,
        r.d(64), r.d(68));
}
// Bounds, destination x and y, source x, y, width and height, DIB offsets and sizes, usage,
// first scan line, scan lines.
void playSetDIBitsToDevice(const Record& r, Playback& p) {
  const BITMAPINFO* info;
  const unsigned char* bits;
  LONG height;
  if (!dibOf(r, r.d(48), r.d(52), r.d(56), r.d(60), r.d(64), info, bits, height)) return;
  // Only a DIB given whole: bands of scan lines are not put together.
  if (r.d(68) != 0 || LONG(r.d(72)) < std::abs(height)) return;
  p.dib(r.l(24), r.l(28), r.l(40), r.l(44), r.l(32), r.l(36), r.l(40), r.l(44), info, bits,
        r.d(64), SRCCOPY);
}
// Bounds, destination rectangle, raster operation, source origin, source transform and
// background, usage, DIB offsets and sizes, then the source extent for the stretching record.
template <bool stretch>
void playBlt(const Record& r, Playback& p) {
  const LONG x = r.l(24), y = r.l(28), w = r.l(32), h = r.l(36);
  const DWORD rop = r.d(40);
  const DWORD infoSize = r.d(88);
  if (infoSize == 0) {
    p.patBlt(x, y, w, h, rop);
    return;
  }
  const BITMAPINFO* info;
  const unsigned char* bits;
  LONG height;
  if (!dibOf(r, r.d(84), infoSize, r.d(92), r.d(96), r.d(80), info, bits, height)) return;
  const LONG sw = stretch ? r.l(100) : w, sh = stretch ? r.l(104) : h;
  const LONG ySrc = r.l(48);
  // The source rows count from the top; StretchDIBits counts from a bottom-up DIB's bottom.
  const LONG fromBottom = height > 0 ? height - ySrc - sh : ySrc;
  p.dib(x, y, w, h, r.l(44), fromBottom, sw, sh, info, bits, r.d(80), rop);
}

// One handler per record type that is drawn, with the bytes the record must have for it.
// Records not listed (comments, palettes' use, colour management, the rest) are skipped.
struct Handler {
  EmfType type;
  std::size_t minimumBytes;
  void (*play)(const Record&, Playback&);
};

constexpr Handler kHandlers[] = {
    {EMR_POLYBEZIER, 28, playPolyBezier<false>},
    {EMR_POLYGON, 28, playPolygon<false>},
    {EMR_POLYLINE, 28, playPolyline<false>},
    {EMR_POLYBEZIERTO, 28, playPolyBezierTo<false>},
    {EMR_POLYLINETO, 28, playPolylineTo<false>},
    {EMR_POLYPOLYLINE, 32, playPolyPolyline<false>},
    {EMR_POLYPOLYGON, 32, playPolyPolygon<false>},
    {EMR_SETWINDOWEXTEX, 16, playSetWindowExt},
    {EMR_SETWINDOWORGEX, 16, playSetWindowOrg},
    {EMR_SETVIEWPORTEXTEX, 16, playSetViewportExt},
    {EMR_SETVIEWPORTORGEX, 16, playSetViewportOrg},
    {EMR_SETPIXELV, 20, playSetPixel},
    {EMR_SETMAPMODE, 12, playSetMapMode},
    {EMR_SETBKMODE, 12, playSetBkMode},
    {EMR_SETPOLYFILLMODE, 12, playSetPolyFillMode},
    {EMR_SETROP2, 12, playSetRop2},
    {EMR_SETSTRETCHBLTMODE, 12, playSetStretchMode},
    {EMR_SETTEXTALIGN, 12, playSetTextAlign},
    {EMR_SETTEXTCOLOR, 12, playSetTextColour},
    {EMR_SETBKCOLOR, 12, playSetBkColour},
    {EMR_MOVETOEX, 16, playMoveTo},
    {EMR_EXCLUDECLIPRECT, 24, playExcludeClipRect},
    {EMR_INTERSECTCLIPRECT, 24, playIntersectClipRect},
    {EMR_SCALEVIEWPORTEXTEX, 24, playScaleViewportExt},
    {EMR_SCALEWINDOWEXTEX, 24, playScaleWindowExt},
    {EMR_SAVEDC, 8, playSaveDC},
    {EMR_RESTOREDC, 12, playRestoreDC},
    {EMR_SETWORLDTRANSFORM, 32, playSetWorldTransform},
    {EMR_MODIFYWORLDTRANSFORM, 36, playModifyWorldTransform},
    {EMR_SELECTOBJECT, 12, playSelectObject},
    {EMR_CREATEPEN, 28, playCreatePen},
    {EMR_CREATEBRUSHINDIRECT, 24, playCreateBrush},
    {EMR_DELETEOBJECT, 12, playDeleteObject},
    {EMR_ELLIPSE, 24, playBox<Shape::ellipse>},
    {EMR_RECTANGLE, 24, playBox<Shape::rectangle>},
    {EMR_ROUNDRECT, 32, playRoundRect},
    {EMR_ARC, 40, playArc<Shape::arc>},
    {EMR_CHORD, 40, playArc<Shape::chord>},
    {EMR_PIE, 40, playArc<Shape::pie>},
    {EMR_CREATEPALETTE, 12, playCreatePalette},
    {EMR_LINETO, 16, playLineTo},
    {EMR_POLYDRAW, 28, playPolyDraw<false>},
    {EMR_SETARCDIRECTION, 12, playSetArcDirection},
    {EMR_BEGINPATH, 8, playBeginPath},
    {EMR_ENDPATH, 8, playEndPath},
    {EMR_CLOSEFIGURE, 8, playCloseFigure},
    {EMR_FILLPATH, 8, playFillPath},
    {EMR_STROKEANDFILLPATH, 8, playStrokeAndFillPath},
    {EMR_STROKEPATH, 8, playStrokePath},
    {EMR_SELECTCLIPPATH, 12, playSelectClipPath},
    {EMR_ABORTPATH, 8, playAbortPath},
    {EMR_EXTSELECTCLIPRGN, 16, playExtSelectClipRgn},
    {EMR_BITBLT, 100, playBlt<false>},
    {EMR_STRETCHBLT, 108, playBlt<true>},
    {EMR_SETDIBITSTODEVICE, 76, playSetDIBitsToDevice},
    {EMR_STRETCHDIBITS, 80, playStretchDIBits},
    {EMR_EXTCREATEFONTINDIRECTW, 12 + sizeof(LOGFONTW), playCreateFont},
    {EMR_EXTTEXTOUTA, 76, playText<false>},
    {EMR_EXTTEXTOUTW, 76, playText<true>},
    {EMR_POLYBEZIER16, 28, playPolyBezier<true>},
    {EMR_POLYGON16, 28, playPolygon<true>},
    {EMR_POLYLINE16, 28, playPolyline<true>},
    {EMR_POLYBEZIERTO16, 28, playPolyBezierTo<true>},
    {EMR_POLYLINETO16, 28, playPolylineTo<true>},
    {EMR_POLYPOLYLINE16, 32, playPolyPolyline<true>},
    {EMR_POLYPOLYGON16, 32, playPolyPolygon<true>},
    {EMR_POLYDRAW16, 28, playPolyDraw<true>},
    {EMR_CREATEMONOBRUSH, 32, playCreatePatternBrush},
    {EMR_CREATEDIBPATTERNBRUSHPT, 32, playCreatePatternBrush},
    {EMR_EXTCREATEPEN, 44, playExtCreatePen},
};

// The handlers by record type.
constexpr DWORD kLastType = EMR_EXTCREATEPEN;
struct HandlerIndex {
  const Handler* byType[kLastType + 1] = {};
  constexpr HandlerIndex() {
    for (const Handler& h : kHandlers) byType[h.type] = &h;
  }
};
constexpr HandlerIndex kIndex;

void play(DWORD type, const Record& r, Playback& p) {
  if (type > kLastType || !kIndex.byType[type]) return;
  const Handler& h = *kIndex.byType[type];
  if (r.has(h.minimumBytes)) h.play(r, p);
}

}  // namespace

bool validEnhancedMetafile(const std::vector<unsigned char>& bytes, EnhancedHeader& header) {
  if (bytes.size() < kHeaderBytes) return false;
  const unsigned char* h = bytes.data();
  if (u32(h) != EMR_HEADER || u32(h + 40) != ENHMETA_SIGNATURE) return false;
  const std::uint32_t headerSize = u32(h + 4);
  if (headerSize < kHeaderBytes || headerSize > bytes.size() || headerSize % 4) return false;
  header.frame = RECTL{LONG(u32(h + 24)), LONG(u32(h + 28)), LONG(u32(h + 32)), LONG(u32(h + 36))};
  header.objectSlots = std::uint16_t(h[56] | h[57] << 8);
  header.device = SIZE{LONG(u32(h + 72)), LONG(u32(h + 76))};
  header.millimetres = SIZE{LONG(u32(h + 80)), LONG(u32(h + 84))};
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return false;
    const std::uint32_t type = u32(h + at), size = u32(h + at + 4);
    if (size < 8 || size % 4 || size > bytes.size() - at) return false;
    at += size;
    if (type == EMR_EOF) return true;
  }
  return true;
}

void playEnhancedMetafile(const std::vector<unsigned char>& bytes, Playback& playback) {
  const unsigned char* h = bytes.data();
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const std::uint32_t type = u32(h + at), size = u32(h + at + 4);
    if (size < 8 || size % 4 || size > bytes.size() - at) return;
    if (type == EMR_EOF) return;
    if (type != EMR_HEADER) play(type, Record(h + at, size), playback);
    at += size;
  }
}

}  // namespace qvwin::metafile
