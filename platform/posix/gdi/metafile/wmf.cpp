// Windows metafile records: the check of the header and the record sizes, and playback of
// the records clip art uses. A record's parameters are read only within the record.
#include "playback.h"

#include <algorithm>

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

void play(unsigned function, const Words& w, Playback& p) {
  switch (function) {
    // ---- Mapping ----
    case 0x0103:  // SETMAPMODE
      if (w.has(1)) p.setMapMode(w[0]);
      break;
    case 0x020B:  // SETWINDOWORG: y, x
      if (w.has(2)) p.setWindowOrg(w[1], w[0]);
      break;
    case 0x020C:  // SETWINDOWEXT: y, x
      if (w.has(2)) p.setWindowExt(w[1], w[0]);
      break;
    case 0x020D:  // SETVIEWPORTORG
      if (w.has(2)) p.setViewportOrg(w[1], w[0]);
      break;
    case 0x020E:  // SETVIEWPORTEXT
      if (w.has(2)) p.setViewportExt(w[1], w[0]);
      break;
    case 0x020F:  // OFFSETWINDOWORG
      if (w.has(2)) p.offsetWindowOrg(w[1], w[0]);
      break;
    case 0x0211:  // OFFSETVIEWPORTORG
      if (w.has(2)) p.offsetViewportOrg(w[1], w[0]);
      break;
    case 0x0410:  // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
      if (w.has(4)) p.scaleWindowExt(w[3], w[2], w[1], w[0]);
      break;
    case 0x0412:  // SCALEVIEWPORTEXT
      if (w.has(4)) p.scaleViewportExt(w[3], w[2], w[1], w[0]);
      break;

    // ---- State and attributes ----
    case 0x001E:  // SAVEDC
      p.saveDC();
      break;
    case 0x0127:  // RESTOREDC
      if (w.has(1)) p.restoreDC(w[0]);
      break;
    case 0x0201:  // SETBKCOLOR
      if (w.has(2)) p.setBkColour(w.dword(0));
      break;
    case 0x0209:  // SETTEXTCOLOR
      if (w.has(2)) p.setTextColour(w.dword(0));
      break;
    case 0x0102:  // SETBKMODE
      if (w.has(1)) p.setBkMode(w[0]);
      break;
    case 0x0104:  // SETROP2
      if (w.has(1)) p.setRop2(w[0]);
      break;
    case 0x0106:  // SETPOLYFILLMODE
      if (w.has(1)) p.setPolyFillMode(w[0]);
      break;
    case 0x0107:  // SETSTRETCHBLTMODE
      if (w.has(1)) p.setStretchMode(w[0]);
      break;
    case 0x012E:  // SETTEXTALIGN
      if (w.has(1)) p.setTextAlign(w.word(0));
      break;

    // ---- Objects ----
    case 0x02FA:  // CREATEPENINDIRECT: style, width (x, y), colour
      if (w.has(5)) {
        MetaObject o;
        o.kind = MetaObject::Kind::pen;
        o.pen = LOGPEN{w.word(0), POINT{std::max(0, w[1]), 0}, w.dword(3)};
        createObject(p, o);
      } else {
        createObject(p, MetaObject{});
      }
      break;
    case 0x02FC:  // CREATEBRUSHINDIRECT: style, colour, hatch
      if (w.has(4)) {
        MetaObject o;
        o.kind = MetaObject::Kind::brush;
        UINT style = w.word(0);
        if (style != BS_NULL && style != BS_HATCHED) style = BS_SOLID;
        o.brush = LOGBRUSH{style, w.dword(1), ULONG_PTR(w.word(3))};
        createObject(p, o);
      } else {
        createObject(p, MetaObject{});
      }
      break;
    case 0x0142: {  // DIBCREATEPATTERNBRUSH: style, colour usage, DIB
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      o.brush = LOGBRUSH{BS_SOLID, 0, 0};
      RecordDib dib;
      if (w.has(2) && w.word(0) != 3 /* BS_PATTERN: a device bitmap */ &&
          dibAt(w, 2, w.word(1), dib))
        o.brush.lbColor = dibFirstColour(reinterpret_cast<const unsigned char*>(dib.info),
                                         dib.bits, w.word(1));
      createObject(p, o);
      break;
    }
    case 0x02FB:  // CREATEFONTINDIRECT
      createObject(p, w.has(9) ? fontFrom(w) : MetaObject{});
      break;
    case 0x01F9:  // CREATEPATTERNBRUSH: a device bitmap, drawn black
    {
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      o.brush = LOGBRUSH{BS_SOLID, 0, 0};
      createObject(p, o);
      break;
    }
    case 0x00F7:  // CREATEPALETTE
    case 0x06FF:  // CREATEREGION
      createObject(p, MetaObject{});  // they take a slot all the same
      break;
    case 0x012D:  // SELECTOBJECT
      if (w.has(1)) p.select(w.word(0));
      break;
    case 0x01F0:  // DELETEOBJECT
      if (w.has(1)) p.remove(w.word(0));
      break;

    // ---- Lines and shapes ----
    case 0x0214:  // MOVETO: y, x
      if (w.has(2)) p.moveTo(w[1], w[0]);
      break;
    case 0x0213:  // LINETO: y, x
      if (w.has(2)) p.lineTo(w[1], w[0]);
      break;
    case 0x0324:  // POLYGON: count, points
    case 0x0325:  // POLYLINE
      if (w.has(1) && w[0] > 0 && w.has(1 + 2 * std::size_t(w[0]))) {
        std::vector<POINT> pts = points(w, 1, std::size_t(w[0]));
        if (function == 0x0324)
          p.polygons(pts, {INT(pts.size())});
        else
          p.polyline(pts);
      }
      break;
    case 0x0538: {  // POLYPOLYGON: polygons, their counts, then all the points
      if (!w.has(1) || w[0] <= 0 || !w.has(1 + std::size_t(w[0]))) break;
      const std::size_t polys = std::size_t(w[0]);
      std::vector<INT> counts;
      std::size_t total = 0;
      for (std::size_t i = 0; i < polys; ++i) {
        const int c = w[1 + i];
        if (c <= 0) return;
        counts.push_back(c);
        total += std::size_t(c);
      }
      if (!w.has(1 + polys + 2 * total)) break;
      p.polygons(points(w, 1 + polys, total), counts);
      break;
    }
    case 0x041B:  // RECTANGLE: bottom, right, top, left
      if (w.has(4)) p.shape(Shape::rectangle, w[3], w[2], w[1], w[0]);
      break;
    case 0x0418:  // ELLIPSE
      if (w.has(4)) p.shape(Shape::ellipse, w[3], w[2], w[1], w[0]);
      break;
    case 0x061C:  // ROUNDRECT: height, width, bottom, right, top, left
      if (w.has(6)) p.shape(Shape::roundRect, w[5], w[4], w[3], w[2], w[1], w[0]);
      break;
    case 0x0817:  // ARC: yEnd, xEnd, yStart, xStart, bottom, right, top, left
    case 0x081A:  // PIE
    case 0x0830:  // CHORD
      if (w.has(8)) {
        const Shape kind = function == 0x0817   ? Shape::arc
                           : function == 0x081A ? Shape::pie
                                                : Shape::chord;
        p.shape(kind, w[7], w[6], w[5], w[4], 0, 0, w[3], w[2], w[1], w[0]);
      }
      break;
    case 0x041F:  // SETPIXEL: colour, y, x
      if (w.has(4)) p.pixel(w[3], w[2], w.dword(0));
      break;

    // ---- Text ----
    case 0x0521: {  // TEXTOUT: length, string (padded to words), y, x
      if (!w.has(1) || w[0] <= 0) break;
      const std::size_t length = std::size_t(w[0]), words = (length + 1) / 2;
      if (!w.has(1 + words + 2)) break;
      p.text(w[1 + words + 1], w[1 + words], 0, nullptr, ansiText(w.bytes(1), int(length)), {});
      break;
    }
    case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], string, [spacing]
      if (!w.has(4) || w[2] < 0) break;
      const std::size_t length = std::size_t(w[2]);
      const UINT options = w.word(3);
      std::size_t at = 4;
      RECT rect{};
      const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        if (!w.has(8)) break;
        rect = RECT{w[4], w[5], w[6], w[7]};
        at = 8;
      }
      const std::size_t words = (length + 1) / 2;
      if (!w.has(at + words)) break;
      std::u16string s = ansiText(w.bytes(at), int(length));
      std::vector<INT> dx;
      // Spacing is optional: one value per byte of the string when the record has room.
      if (w.has(at + words + length) && s.size() == length)
        for (std::size_t i = 0; i < length; ++i) dx.push_back(w[at + words + i]);
      p.text(w[1], w[0], options, hasRect ? &rect : nullptr, s, dx);
      break;
    }

    // ---- Bitmaps ----
    case 0x061D:  // PATBLT: raster operation, height, width, y, x
      if (w.has(6)) p.patBlt(w[5], w[4], w[3], w[2], w.dword(0));
      break;
    case 0x0940:  // DIBBITBLT
    case 0x0B41: {  // DIBSTRETCHBLT
      const bool stretch = function == 0x0B41;
      // Without a bitmap the record has one reserved word more and is a pattern blit.
      const std::size_t plainWords = (function >> 8) + 3 - 3;
      if (w.count() == plainWords) {
        if (stretch && w.has(11)) p.patBlt(w[10], w[9], w[8], w[7], w.dword(0));
        if (!stretch && w.has(9)) p.patBlt(w[8], w[7], w[6], w[5], w.dword(0));
        break;
      }
      const std::size_t first = stretch ? 10 : 8;
      RecordDib dib;
      if (!w.has(first) || !dibAt(w, first, DIB_RGB_COLORS, dib)) break;
      if (stretch) {  // rop, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest
        p.dib(w[9], w[8], w[7], w[6], w[5], fromBottom(dib, w[4], w[2]), w[3], w[2], dib.info,
              dib.bits, DIB_RGB_COLORS, w.dword(0));
      } else {  // rop, ySrc, xSrc, height, width, yDest, xDest
        p.dib(w[7], w[6], w[5], w[4], w[3], fromBottom(dib, w[2], w[4]), w[5], w[4], dib.info,
              dib.bits, DIB_RGB_COLORS, w.dword(0));
      }
      break;
    }
    case 0x0F43: {  // STRETCHDIB: rop, usage, srcHeight, srcWidth, ySrc, xSrc, destHeight,
                    // destWidth, yDest, xDest, DIB
      RecordDib dib;
      if (!w.has(11) || !dibAt(w, 11, w.word(2), dib)) break;
      p.dib(w[10], w[9], w[8], w[7], w[6], w[5], w[4], w[3], dib.info, dib.bits, w.word(2),
            w.dword(0));
      break;
    }
    case 0x0D33: {  // SETDIBTODEV: usage, scans, first scan, yDib, xDib, height, width, yDest,
                    // xDest, DIB
      RecordDib dib;
      if (!w.has(9) || !dibAt(w, 9, w.word(0), dib)) break;
      // Only a DIB given whole: bands of scan lines are not put together.
      if (w.word(2) != 0 || LONG(w.word(1)) < std::abs(dib.height)) break;
      p.dib(w[8], w[7], w[6], w[5], w[4], w[3], w[6], w[5], dib.info, dib.bits, w.word(0),
            SRCCOPY);
      break;
    }
    default:
      break;  // not drawn: clipping, palettes, escapes and the rest
  }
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
