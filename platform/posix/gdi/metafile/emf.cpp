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

constexpr std::uint32_t kHeader = 1, kEnd = 14;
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

void polyRecord(DWORD type, const Record& r, Playback& p) {
  // Bounds (16 bytes), the count, then the points.
  const bool small = type >= 85;
  if (!r.has(28)) return;
  const DWORD count = r.d(24);
  if (count == 0 || !r.holds(28, count, small ? 4 : 8)) return;
  std::vector<POINT> pts = pointsAt(r, 28, count, small);
  switch (type) {
    case 3:
    case 86:
      p.polygons(pts, {INT(pts.size())});
      break;
    case 4:
    case 87:
      p.polyline(pts);
      break;
    case 6:
    case 89:
      p.polylineTo(pts);
      break;
  }
}

void polyPolyRecord(DWORD type, const Record& r, Playback& p) {
  // Bounds, the number of polygons, the number of points, the counts, then the points.
  const bool small = type >= 90;
  if (!r.has(32)) return;
  const DWORD polys = r.d(24), total = r.d(28);
  if (polys == 0 || !r.holds(32, polys, 4)) return;
  const std::size_t pointsAtOffset = 32 + std::size_t(polys) * 4;
  if (!r.holds(pointsAtOffset, total, small ? 4 : 8)) return;
  std::vector<INT> counts;
  std::uint64_t sum = 0;
  for (DWORD i = 0; i < polys; ++i) {
    const DWORD c = r.d(32 + 4 * i);
    if (c == 0) return;
    counts.push_back(INT(c));
    sum += c;
  }
  if (sum != total) return;
  std::vector<POINT> pts = pointsAt(r, pointsAtOffset, total, small);
  if (type == 8 || type == 91) {
    p.polygons(pts, counts);
    return;
  }
  std::size_t at = 0;
  for (INT c : counts) {
    p.polyline(std::vector<POINT>(pts.begin() + at, pts.begin() + at + c));
    at += std::size_t(c);
  }
}

void textRecord(DWORD type, const Record& r, Playback& p) {
  // Bounds, graphics mode, x and y scales, then the text: reference point, count, string
  // offset, options, rectangle, spacing offset.
  if (!r.has(76)) return;
  const LONG x = r.l(36), y = r.l(40);
  const DWORD chars = r.d(44), offString = r.d(48), options = r.d(52), offDx = r.d(72);
  RECT rect{r.l(56), r.l(60), r.l(64), r.l(68)};
  const bool wide = type == 84;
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

void play(DWORD type, const Record& r, Playback& p) {
  switch (type) {
    // ---- Mapping ----
    case 17:  // SETMAPMODE
      if (r.has(12)) p.setMapMode(int(r.l(8)));
      break;
    case 9:  // SETWINDOWEXTEX
      if (r.has(16)) p.setWindowExt(r.l(8), r.l(12));
      break;
    case 10:  // SETWINDOWORGEX
      if (r.has(16)) p.setWindowOrg(r.l(8), r.l(12));
      break;
    case 11:  // SETVIEWPORTEXTEX
      if (r.has(16)) p.setViewportExt(r.l(8), r.l(12));
      break;
    case 12:  // SETVIEWPORTORGEX
      if (r.has(16)) p.setViewportOrg(r.l(8), r.l(12));
      break;
    case 31:  // SCALEVIEWPORTEXTEX: xNum, xDenom, yNum, yDenom
      if (r.has(24)) p.scaleViewportExt(r.l(8), r.l(12), r.l(16), r.l(20));
      break;
    case 32:  // SCALEWINDOWEXTEX
      if (r.has(24)) p.scaleWindowExt(r.l(8), r.l(12), r.l(16), r.l(20));
      break;
    case 35:    // SETWORLDTRANSFORM
    case 36: {  // MODIFYWORLDTRANSFORM
      if (!r.has(32)) break;
      const double m[6] = {r.f(8), r.f(12), r.f(16), r.f(20), r.f(24), r.f(28)};
      if (type == 35)
        p.setWorldTransform(m);
      else if (r.has(36))
        p.modifyWorldTransform(m, r.d(32));
      break;
    }

    // ---- State and attributes ----
    case 33:  // SAVEDC
      p.saveDC();
      break;
    case 34:  // RESTOREDC
      if (r.has(12)) p.restoreDC(int(r.l(8)));
      break;
    case 18:  // SETBKMODE
      if (r.has(12)) p.setBkMode(int(r.l(8)));
      break;
    case 19:  // SETPOLYFILLMODE
      if (r.has(12)) p.setPolyFillMode(int(r.l(8)));
      break;
    case 20:  // SETROP2
      if (r.has(12)) p.setRop2(int(r.l(8)));
      break;
    case 21:  // SETSTRETCHBLTMODE
      if (r.has(12)) p.setStretchMode(int(r.l(8)));
      break;
    case 22:  // SETTEXTALIGN
      if (r.has(12)) p.setTextAlign(r.d(8));
      break;
    case 24:  // SETTEXTCOLOR
      if (r.has(12)) p.setTextColour(r.d(8));
      break;
    case 25:  // SETBKCOLOR
      if (r.has(12)) p.setBkColour(r.d(8));
      break;
    case 57:  // SETARCDIRECTION
      if (r.has(12)) p.setArcDirection(int(r.l(8)));
      break;

    // ---- Objects ----
    case 38:  // CREATEPEN: index, style, width (x, y), colour
      if (r.has(28)) {
        MetaObject o;
        o.kind = MetaObject::Kind::pen;
        o.pen = LOGPEN{r.d(12), POINT{std::max<LONG>(0, r.l(16)), 0}, r.d(24)};
        p.create(r.d(8), o);
      }
      break;
    case 95:  // EXTCREATEPEN: index, DIB offsets and sizes, then style, width, brush
              // style, colour, hatch
      if (r.has(44)) {
        MetaObject o;
        o.kind = MetaObject::Kind::pen;
        UINT style = r.d(28) & PS_STYLE_MASK;
        if (r.d(36) == BS_NULL) style = PS_NULL;
        o.pen = LOGPEN{style, POINT{LONG(std::min<DWORD>(r.d(32), 0x7FFF)), 0}, r.d(40)};
        p.create(r.d(8), o);
      }
      break;
    case 39:  // CREATEBRUSHINDIRECT: index, style, colour, hatch
      if (r.has(24)) p.create(r.d(8), brushOf(r.d(12), r.d(16), r.d(20)));
      break;
    case 93:    // CREATEMONOBRUSH
    case 94: {  // CREATEDIBPATTERNBRUSHPT: index, usage, DIB offsets and sizes
      if (!r.has(32)) break;
      const BITMAPINFO* info;
      const unsigned char* bits;
      LONG height;
      COLORREF colour = 0;
      if (dibOf(r, r.d(16), r.d(20), r.d(24), r.d(28), r.d(12), info, bits, height))
        colour = dibFirstColour(reinterpret_cast<const unsigned char*>(info), bits, r.d(12));
      p.create(r.d(8), brushOf(BS_SOLID, colour, 0));
      break;
    }
    case 82:  // EXTCREATEFONTINDIRECTW: index, LOGFONTW
      if (r.has(12 + sizeof(LOGFONTW))) {
        MetaObject o;
        o.kind = MetaObject::Kind::font;
        std::memcpy(&o.font, r.bytes(12), sizeof(LOGFONTW));
        o.font.lfFaceName[LF_FACESIZE - 1] = 0;
        p.create(r.d(8), o);
      }
      break;
    case 49:  // CREATEPALETTE
      if (r.has(12)) p.create(r.d(8), MetaObject{});
      break;
    case 37:  // SELECTOBJECT
      if (!r.has(12)) break;
      if (r.d(8) & kStockFlag)
        p.selectStock(int(r.d(8) & ~kStockFlag));
      else
        p.select(r.d(8));
      break;
    case 40:  // DELETEOBJECT
      if (r.has(12)) p.remove(r.d(8));
      break;

    // ---- Lines and shapes ----
    case 27:  // MOVETOEX
      if (r.has(16)) p.moveTo(r.l(8), r.l(12));
      break;
    case 54:  // LINETO
      if (r.has(16)) p.lineTo(r.l(8), r.l(12));
      break;
    case 43:  // RECTANGLE
    case 42:  // ELLIPSE
      if (r.has(24))
        p.shape(type == 43 ? Shape::rectangle : Shape::ellipse, r.l(8), r.l(12), r.l(16), r.l(20));
      break;
    case 44:  // ROUNDRECT: box, corner
      if (r.has(32))
        p.shape(Shape::roundRect, r.l(8), r.l(12), r.l(16), r.l(20), r.l(24), r.l(28));
      break;
    case 45:  // ARC: box, start, end
    case 46:  // CHORD
    case 47:  // PIE
      if (r.has(40)) {
        const Shape kind = type == 45 ? Shape::arc : type == 46 ? Shape::chord : Shape::pie;
        p.shape(kind, r.l(8), r.l(12), r.l(16), r.l(20), 0, 0, r.l(24), r.l(28), r.l(32),
                r.l(36));
      }
      break;
    case 3:
    case 4:
    case 6:
    case 86:
    case 87:
    case 89:
      polyRecord(type, r, p);
      break;
    case 7:
    case 8:
    case 90:
    case 91:
      polyPolyRecord(type, r, p);
      break;
    case 15:  // SETPIXELV
      if (r.has(20)) p.pixel(r.l(8), r.l(12), r.d(16));
      break;

    // ---- Text ----
    case 83:
    case 84:
      textRecord(type, r, p);
      break;

    // ---- Bitmaps ----
    case 81: {  // STRETCHDIBITS
      if (!r.has(80)) break;
      const BITMAPINFO* info;
      const unsigned char* bits;
      LONG height;
      if (!dibOf(r, r.d(48), r.d(52), r.d(56), r.d(60), r.d(64), info, bits, height)) break;
      p.dib(r.l(24), r.l(28), r.l(72), r.l(76), r.l(32), r.l(36), r.l(40), r.l(44), info, bits,
            r.d(64), r.d(68));
      break;
    }
    case 80: {  // SETDIBITSTODEVICE
      if (!r.has(76)) break;
      const BITMAPINFO* info;
      const unsigned char* bits;
      LONG height;
      if (!dibOf(r, r.d(48), r.d(52), r.d(56), r.d(60), r.d(64), info, bits, height)) break;
      // Only a DIB given whole: bands of scan lines are not put together.
      if (r.d(68) != 0 || LONG(r.d(72)) < std::abs(height)) break;
      p.dib(r.l(24), r.l(28), r.l(40), r.l(44), r.l(32), r.l(36), r.l(40), r.l(44), info, bits,
            r.d(64), SRCCOPY);
      break;
    }
    case 76:    // BITBLT
    case 77: {  // STRETCHBLT
      const bool stretch = type == 77;
      if (!r.has(stretch ? 108 : 100)) break;
      const LONG x = r.l(24), y = r.l(28), w = r.l(32), h = r.l(36);
      const DWORD rop = r.d(40);
      const DWORD infoSize = r.d(88);
      if (infoSize == 0) {
        p.patBlt(x, y, w, h, rop);
        break;
      }
      const BITMAPINFO* info;
      const unsigned char* bits;
      LONG height;
      if (!dibOf(r, r.d(84), infoSize, r.d(92), r.d(96), r.d(80), info, bits, height)) break;
      const LONG sw = stretch ? r.l(100) : w, sh = stretch ? r.l(104) : h;
      const LONG ySrc = r.l(48);
      // The source rows count from the top; StretchDIBits counts from a bottom-up DIB's bottom.
      const LONG fromBottom = height > 0 ? height - ySrc - sh : ySrc;
      p.dib(x, y, w, h, r.l(44), fromBottom, sw, sh, info, bits, r.d(80), rop);
      break;
    }
    default:
      break;  // not drawn: clipping, paths, palettes, comments and the rest
  }
}

}  // namespace

bool validEnhancedMetafile(const std::vector<unsigned char>& bytes, EnhancedHeader& header) {
  if (bytes.size() < kHeaderBytes) return false;
  const unsigned char* h = bytes.data();
  if (u32(h) != kHeader || u32(h + 40) != ENHMETA_SIGNATURE) return false;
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
    if (type == kEnd) return true;
  }
  return true;
}

void playEnhancedMetafile(const std::vector<unsigned char>& bytes, Playback& playback) {
  const unsigned char* h = bytes.data();
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const std::uint32_t type = u32(h + at), size = u32(h + at + 4);
    if (size < 8 || size % 4 || size > bytes.size() - at) return;
    if (type == kEnd) return;
    if (type != kHeader) play(type, Record(h + at, size), playback);
    at += size;
  }
}

}  // namespace qvwin::metafile
