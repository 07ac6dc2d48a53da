// Windows metafile records: the check of the header and the record sizes, and playback of
// the records clip art uses. A record's parameters are read only within the record.
#include "playback.h"

#include <algorithm>
#include <unordered_map>

namespace qvwin::metafile {

namespace {

std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::size_t kHeaderBytes = 18;

// The 16-bit parameters of one record.
class Words {
 public:
  Words(const unsigned char* data, std::size_t count) : data_(data), count_(count) {}
  std::size_t count() const { return count_; }
  bool has(std::size_t n) const { return count_ >= n; }
  int operator[](std::size_t i) const { return std::int16_t(u16(data_ + 2 * i)); }
  unsigned word(std::size_t i) const { return u16(data_ + 2 * i); }
  DWORD dword(std::size_t i) const { return DWORD(word(i)) | DWORD(word(i + 1)) << 16; }
  const unsigned char* bytes(std::size_t i) const { return data_ + 2 * i; }
  std::size_t bytesFrom(std::size_t i) const { return i >= count_ ? 0 : 2 * (count_ - i); }

 private:
  const unsigned char* data_;
  std::size_t count_;
};

// Text of a record in the ANSI code page, as UTF-16.
std::u16string ansiText(const unsigned char* bytes, int length) {
  if (length <= 0) return {};
  std::u16string out(std::size_t(length), u'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), length,
                              reinterpret_cast<LPWSTR>(out.data()), length);
  out.resize(std::size_t(std::max(n, 0)));
  return out;
}

std::vector<POINT> points(const Words& w, std::size_t first, std::size_t count) {
  std::vector<POINT> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(POINT{w[first + 2 * i], w[first + 2 * i + 1]});
  return out;
}

// The lowest free slot, as Windows fills a metafile's object table.
void createObject(Playback& p, const MetaObject& object) {
  for (std::size_t slot = 0; slot < p.slots(); ++slot)
    if (p.slotFree(slot)) {
      p.create(slot, object);
      return;
    }
}

MetaObject fontFrom(const Words& w) {
  MetaObject o;
  o.kind = MetaObject::Kind::font;
  LOGFONTW& f = o.font;
  f.lfHeight = w[0];
  f.lfWidth = w[1];
  f.lfEscapement = w[2];
  f.lfOrientation = w[3];
  f.lfWeight = w[4];
  const unsigned char* b = w.bytes(5);
  f.lfItalic = b[0];
  f.lfUnderline = b[1];
  f.lfStrikeOut = b[2];
  f.lfCharSet = b[3];
  f.lfOutPrecision = b[4];
  f.lfClipPrecision = b[5];
  f.lfQuality = b[6];
  f.lfPitchAndFamily = b[7];
  // The face name: up to 32 bytes, ended by a zero or by the record.
  const std::size_t room = std::min<std::size_t>(w.bytesFrom(9), LF_FACESIZE - 1);
  const unsigned char* name = w.bytes(9);
  int length = 0;
  while (std::size_t(length) < room && name[length]) ++length;
  std::u16string face = ansiText(name, length);
  std::copy(face.begin(), face.begin() + std::min<std::size_t>(face.size(), LF_FACESIZE - 1),
            f.lfFaceName);
  return o;
}

// A DIB that starts at parameter `first`, checked against the record.
struct RecordDib {
  const BITMAPINFO* info = nullptr;
  const unsigned char* bits = nullptr;
  LONG height = 0;
};

bool dibAt(const Words& w, std::size_t first, UINT usage, RecordDib& out) {
  const unsigned char* info = w.bytes(first);
  const std::size_t available = w.bytesFrom(first);
  const std::size_t infoSize = dibInfoSize(info, available, usage);
  if (infoSize == 0 || !dibBitsFit(info, available - infoSize)) return false;
  out.info = reinterpret_cast<const BITMAPINFO*>(info);
  out.bits = info + infoSize;
  const std::uint32_t headerSize = u32(info);
  out.height = headerSize == 12 ? LONG(u16(info + 6)) : LONG(std::int32_t(u32(info + 8)));
  return true;
}

// Rows of a blit's source count from the top; StretchDIBits counts them from the bottom of a
// bottom-up DIB.
int fromBottom(const RecordDib& dib, int yFromTop, int rows) {
  return dib.height > 0 ? int(dib.height) - yFromTop - rows : yFromTop;
}

// The record functions, by their documented names.
enum WmfFunction : unsigned {
  META_SAVEDC = 0x001E,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_PATBLT = 0x061D,
  META_ROUNDRECT = 0x061C,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43,
};

// Parameters are listed in the order the records hold them, which is often the reverse of
// the GDI call's.

// ---- Mapping ----

void playSetMapMode(const Words& w, Playback& p) { p.setMapMode(w[0]); }
// y, x.
void playSetWindowOrg(const Words& w, Playback& p) { p.setWindowOrg(w[1], w[0]); }
void playSetWindowExt(const Words& w, Playback& p) { p.setWindowExt(w[1], w[0]); }
void playSetViewportOrg(const Words& w, Playback& p) { p.setViewportOrg(w[1], w[0]); }
void playSetViewportExt(const Words& w, Playback& p) { p.setViewportExt(w[1], w[0]); }
void playOffsetWindowOrg(const Words& w, Playback& p) { p.offsetWindowOrg(w[1], w[0]); }
void playOffsetViewportOrg(const Words& w, Playback& p) { p.offsetViewportOrg(w[1], w[0]); }
// yDenom, yNum, xDenom, xNum.
void playScaleWindowExt(const Words& w, Playback& p) { p.scaleWindowExt(w[3], w[2], w[1], w[0]); }
void playScaleViewportExt(const Words& w, Playback& p) {
  p.scaleViewportExt(w[3], w[2], w[1], w[0]);
}

// ---- State, attributes and clipping ----

void playSaveDC(const Words&, Playback& p) { p.saveDC(); }
void playRestoreDC(const Words& w, Playback& p) { p.restoreDC(w[0]); }
void playSetBkColour(const Words& w, Playback& p) { p.setBkColour(w.dword(0)); }
void playSetTextColour(const Words& w, Playback& p) { p.setTextColour(w.dword(0)); }
void playSetBkMode(const Words& w, Playback& p) { p.setBkMode(w[0]); }
void playSetRop2(const Words& w, Playback& p) { p.setRop2(w[0]); }
void playSetPolyFillMode(const Words& w, Playback& p) { p.setPolyFillMode(w[0]); }
void playSetStretchMode(const Words& w, Playback& p) { p.setStretchMode(w[0]); }
void playSetTextAlign(const Words& w, Playback& p) { p.setTextAlign(w.word(0)); }
// bottom, right, top, left.
void playIntersectClipRect(const Words& w, Playback& p) {
  p.intersectClipRect(w[3], w[2], w[1], w[0]);
}
void playExcludeClipRect(const Words& w, Playback& p) { p.excludeClipRect(w[3], w[2], w[1], w[0]); }

// ---- Objects ----

// Style, width (x, y), colour.
void playCreatePen(const Words& w, Playback& p) {
  if (!w.has(5)) {
    createObject(p, MetaObject{});
    return;
  }
  MetaObject o;
  o.kind = MetaObject::Kind::pen;
  o.pen = LOGPEN{w.word(0), POINT{std::max(0, w[1]), 0}, w.dword(3)};
  createObject(p, o);
}
// Style, colour, hatch.
void playCreateBrush(const Words& w, Playback& p) {
  if (!w.has(4)) {
    createObject(p, MetaObject{});
    return;
  }
  MetaObject o;
  o.kind = MetaObject::Kind::brush;
  UINT style = w.word(0);
  if (style != BS_NULL && style != BS_HATCHED) style = BS_SOLID;
  o.brush = LOGBRUSH{style, w.dword(1), ULONG_PTR(w.word(3))};
  createObject(p, o);
}
// Style, colour usage, DIB: drawn in the colour of the pattern's first pixel.
void playDibCreatePatternBrush(const Words& w, Playback& p) {
  MetaObject o;
  o.kind = MetaObject::Kind::brush;
  o.brush = LOGBRUSH{BS_SOLID, 0, 0};
  RecordDib dib;
  if (w.has(2) && w.word(0) != 3 /* BS_PATTERN: a device bitmap */ && dibAt(w, 2, w.word(1), dib))
    o.brush.lbColor =
        dibFirstColour(reinterpret_cast<const unsigned char*>(dib.info), dib.bits, w.word(1));
  createObject(p, o);
}
void playCreateFont(const Words& w, Playback& p) {
  createObject(p, w.has(9) ? fontFrom(w) : MetaObject{});
}
// A device bitmap: drawn black.
void playCreatePatternBrush(const Words&, Playback& p) {
  MetaObject o;
  o.kind = MetaObject::Kind::brush;
  o.brush = LOGBRUSH{BS_SOLID, 0, 0};
  createObject(p, o);
}
// Palettes and regions take a slot all the same.
void playCreateOther(const Words&, Playback& p) { createObject(p, MetaObject{}); }
void playSelectObject(const Words& w, Playback& p) { p.select(w.word(0)); }
void playDeleteObject(const Words& w, Playback& p) { p.remove(w.word(0)); }

// ---- Lines and shapes ----

// y, x.
void playMoveTo(const Words& w, Playback& p) { p.moveTo(w[1], w[0]); }
void playLineTo(const Words& w, Playback& p) { p.lineTo(w[1], w[0]); }
// Count, points.
bool countedPoints(const Words& w, std::vector<POINT>& pts) {
  if (w[0] <= 0 || !w.has(1 + 2 * std::size_t(w[0]))) return false;
  pts = points(w, 1, std::size_t(w[0]));
  return true;
}
void playPolygon(const Words& w, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(w, pts)) p.polygons(pts, {INT(pts.size())});
}
void playPolyline(const Words& w, Playback& p) {
  std::vector<POINT> pts;
  if (countedPoints(w, pts)) p.polyline(pts);
}
// Polygons, their counts, then all the points.
void playPolyPolygon(const Words& w, Playback& p) {
  if (w[0] <= 0 || !w.has(1 + std::size_t(w[0]))) return;
  const std::size_t polys = std::size_t(w[0]);
  std::vector<INT> counts;
  std::size_t total = 0;
  for (std::size_t i = 0; i < polys; ++i) {
    const int c = w[1 + i];
    if (c <= 0) return;
    counts.push_back(c);
    total += std::size_t(c);
  }
  if (!w.has(1 + polys + 2 * total)) return;
  p.polygons(points(w, 1 + polys, total), counts);
}
// bottom, right, top, left.
template <Shape kind>
void playBox(const Words& w, Playback& p) {
  p.shape(kind, w[3], w[2], w[1], w[0]);
}
// height, width, bottom, right, top, left.
void playRoundRect(const Words& w, Playback& p) {
  p.shape(Shape::roundRect, w[5], w[4], w[3], w[2], w[1], w[0]);
}
// yEnd, xEnd, yStart, xStart, bottom, right, top, left.
template <Shape kind>
void playArc(const Words& w, Playback& p) {
  p.shape(kind, w[7], w[6], w[5], w[4], 0, 0, w[3], w[2], w[1], w[0]);
}
// colour, y, x.
void playSetPixel(const Words& w, Playback& p) { p.pixel(w[3], w[2], w.dword(0)); }

// ---- Text ----

// Length, string (padded to words), y, x.
void playTextOut(const Words& w, Playback& p) {
  if (w[0] <= 0) return;
  const std::size_t length = std::size_t(w[0]), words = (length + 1) / 2;
  if (!w.has(1 + words + 2)) return;
  p.text(w[1 + words + 1], w[1 + words], 0, nullptr, ansiText(w.bytes(1), int(length)), {});
}
// y, x, length, options, [rectangle], string, [spacing].
void playExtTextOut(const Words& w, Playback& p) {
  if (w[2] < 0) return;
  const std::size_t length = std::size_t(w[2]);
  const UINT options = w.word(3);
  std::size_t at = 4;
  RECT rect{};
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  if (hasRect) {
    if (!w.has(8)) return;
    rect = RECT{w[4], w[5], w[6], w[7]};
    at = 8;
  }
  const std::size_t words = (length + 1) / 2;
  if (!w.has(at + words)) return;
  std::u16string s = ansiText(w.bytes(at), int(length));
  std::vector<INT> dx;
  // Spacing is optional: one value per byte of the string when the record has room.
  if (w.has(at + words + length) && s.size() == length)
    for (std::size_t i = 0; i < length; ++i) dx.push_back(w[at + words + i]);
  p.text(w[1], w[0], options, hasRect ? &rect : nullptr, s, dx);
}

// ---- Bitmaps ----

// rop, height, width, y, x.
void playPatBlt(const Words& w, Playback& p) { p.patBlt(w[5], w[4], w[3], w[2], w.dword(0)); }

template <bool stretch>
void playDibBlt(const Words& w, Playback& p) {
  // Without a bitmap the record has one reserved word more and is a pattern blit.
  const std::size_t plainWords = stretch ? 11 : 9;
  if (w.count() == plainWords) {
    if (stretch)
      p.patBlt(w[10], w[9], w[8], w[7], w.dword(0));
    else
      p.patBlt(w[8], w[7], w[6], w[5], w.dword(0));
    return;
  }
  const std::size_t first = stretch ? 10 : 8;
  RecordDib dib;
  if (!w.has(first) || !dibAt(w, first, DIB_RGB_COLORS, dib)) return;
  if (stretch) {  // rop, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest
    p.dib(w[9], w[8], w[7], w[6], w[5], fromBottom(dib, w[4], w[2]), w[3], w[2], dib.info,
          dib.bits, DIB_RGB_COLORS, w.dword(0));
  } else {  // rop, ySrc, xSrc, height, width, yDest, xDest
    p.dib(w[7], w[6], w[5], w[4], w[3], fromBottom(dib, w[2], w[4]), w[5], w[4], dib.info,
          dib.bits, DIB_RGB_COLORS, w.dword(0));
  }
}
// rop, usage, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest, DIB.
void playStretchDib(const Words& w, Playback& p) {
  RecordDib dib;
  if (!dibAt(w, 11, w.word(2), dib)) return;
  p.dib(w[10], w[9], w[8], w[7], w[6], w[5], w[4], w[3], dib.info, dib.bits, w.word(2),
        w.dword(0));
}
// usage, scans, first scan, yDib, xDib, height, width, yDest, xDest, DIB.
void playSetDibToDevice(const Words& w, Playback& p) {
  RecordDib dib;
  if (!dibAt(w, 9, w.word(0), dib)) return;
  // Only a DIB given whole: bands of scan lines are not put together.
  if (w.word(2) != 0 || LONG(w.word(1)) < std::abs(dib.height)) return;
  p.dib(w[8], w[7], w[6], w[5], w[4], w[3], w[6], w[5], dib.info, dib.bits, w.word(0), SRCCOPY);
}

// One handler per record function that is played, with the parameter words it needs.
// Records not listed (escapes, palettes' use, regions' use, the rest) are skipped.
struct Handler {
  WmfFunction function;
  std::size_t minimumWords;
  void (*play)(const Words&, Playback&);
};

constexpr Handler kHandlers[] = {
    {META_SAVEDC, 0, playSaveDC},
    {META_CREATEPALETTE, 0, playCreateOther},
    {META_SETBKMODE, 1, playSetBkMode},
    {META_SETMAPMODE, 1, playSetMapMode},
    {META_SETROP2, 1, playSetRop2},
    {META_SETPOLYFILLMODE, 1, playSetPolyFillMode},
    {META_SETSTRETCHBLTMODE, 1, playSetStretchMode},
    {META_RESTOREDC, 1, playRestoreDC},
    {META_SELECTOBJECT, 1, playSelectObject},
    {META_SETTEXTALIGN, 1, playSetTextAlign},
    {META_DIBCREATEPATTERNBRUSH, 0, playDibCreatePatternBrush},
    {META_DELETEOBJECT, 1, playDeleteObject},
    {META_CREATEPATTERNBRUSH, 0, playCreatePatternBrush},
    {META_SETBKCOLOR, 2, playSetBkColour},
    {META_SETTEXTCOLOR, 2, playSetTextColour},
    {META_SETWINDOWORG, 2, playSetWindowOrg},
    {META_SETWINDOWEXT, 2, playSetWindowExt},
    {META_SETVIEWPORTORG, 2, playSetViewportOrg},
    {META_SETVIEWPORTEXT, 2, playSetViewportExt},
    {META_OFFSETWINDOWORG, 2, playOffsetWindowOrg},
    {META_OFFSETVIEWPORTORG, 2, playOffsetViewportOrg},
    {META_LINETO, 2, playLineTo},
    {META_MOVETO, 2, playMoveTo},
    // Object records without their parameters still take a slot.
    {META_CREATEPENINDIRECT, 0, playCreatePen},
    {META_CREATEFONTINDIRECT, 0, playCreateFont},
    {META_CREATEBRUSHINDIRECT, 0, playCreateBrush},
    {META_POLYGON, 1, playPolygon},
    {META_POLYLINE, 1, playPolyline},
    {META_SCALEWINDOWEXT, 4, playScaleWindowExt},
    {META_SCALEVIEWPORTEXT, 4, playScaleViewportExt},
    {META_EXCLUDECLIPRECT, 4, playExcludeClipRect},
    {META_INTERSECTCLIPRECT, 4, playIntersectClipRect},
    {META_ELLIPSE, 4, playBox<Shape::ellipse>},
    {META_RECTANGLE, 4, playBox<Shape::rectangle>},
    {META_SETPIXEL, 4, playSetPixel},
    {META_TEXTOUT, 1, playTextOut},
    {META_POLYPOLYGON, 1, playPolyPolygon},
    {META_PATBLT, 6, playPatBlt},
    {META_ROUNDRECT, 6, playRoundRect},
    {META_CREATEREGION, 0, playCreateOther},
    {META_ARC, 8, playArc<Shape::arc>},
    {META_PIE, 8, playArc<Shape::pie>},
    {META_CHORD, 8, playArc<Shape::chord>},
    {META_DIBBITBLT, 8, playDibBlt<false>},
    {META_EXTTEXTOUT, 4, playExtTextOut},
    {META_DIBSTRETCHBLT, 10, playDibBlt<true>},
    {META_SETDIBTODEV, 9, playSetDibToDevice},
    {META_STRETCHDIB, 11, playStretchDib},
};

void play(unsigned function, const Words& w, Playback& p) {
  static const std::unordered_map<unsigned, const Handler*> byFunction = [] {
    std::unordered_map<unsigned, const Handler*> index;
    for (const Handler& h : kHandlers) index.emplace(h.function, &h);
    return index;
  }();
  const auto found = byFunction.find(function);
  if (found == byFunction.end()) return;
  const Handler& h = *found->second;
  if (w.has(h.minimumWords)) h.play(w, p);
}

}  // namespace

bool validWindowsMetafile(const std::vector<unsigned char>& bytes, std::size_t& objectSlots) {
  if (bytes.size() < kHeaderBytes) return false;
  const unsigned char* h = bytes.data();
  const unsigned type = u16(h), headerWords = u16(h + 2), version = u16(h + 4);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
    return false;
  objectSlots = u16(h + 10);
  std::size_t at = kHeaderBytes;
  while (at < bytes.size()) {
    if (bytes.size() - at < 6) return false;
    const std::uint64_t words = u32(h + at);
    if (words < 3 || words * 2 > bytes.size() - at) return false;
    const unsigned function = u16(h + at + 4);
    at += std::size_t(words * 2);
    if (function == 0) return true;  // the end record; anything after it is not read
  }
  return true;
}

void playWindowsMetafile(const std::vector<unsigned char>& bytes, Playback& playback) {
  const unsigned char* h = bytes.data();
  std::size_t at = kHeaderBytes;
  while (bytes.size() - at >= 6) {
    const std::uint64_t words = u32(h + at);
    if (words < 3 || words * 2 > bytes.size() - at) return;
    const unsigned function = u16(h + at + 4);
    if (function == 0) return;
    play(function, Words(h + at + 6, std::size_t(words - 3)), playback);
    at += std::size_t(words * 2);
  }
}

}  // namespace qvwin::metafile
