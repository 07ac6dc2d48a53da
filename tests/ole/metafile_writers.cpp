// WmfWriter and EmfWriter: the record layouts and headers of both kinds of metafile.
#include "ole/metafile_writers.h"

#include <algorithm>
#include <cstring>

WmfWriter& WmfWriter::record(unsigned function, std::initializer_list<int> words) {
  return record(function, std::vector<int>(words));
}

// The size field counts the record's own header: two words of size and one of function. A
// rectangle with four parameters is 7 words long.
WmfWriter& WmfWriter::record(unsigned function, const std::vector<int>& words) {
  Bytes r;
  const unsigned size = 3 + unsigned(words.size());  // in 16-bit words, with this header
  r.u32(size).u16(function);
  for (int w : words) r.i16(w);
  records_.insert(records_.end(), r.data().begin(), r.data().end());
  // The header needs the largest record's size. It starts at 3 because the end record, which is 3
  // words long, is added in metafile() and does not pass through here.
  if (size > largest_) largest_ = size;
  return *this;
}

WmfWriter& WmfWriter::poly(unsigned function, std::initializer_list<POINT> points) {
  // Braces with one int make a vector that holds the count, not one of that length.
  std::vector<int> words{int(points.size())};
  for (const POINT& p : points) {
    // Points in a list are stored x first, unlike the single coordinates of other records, which
    // go y first.
    words.push_back(p.x);
    words.push_back(p.y);
  }
  return record(function, words);
}

WmfWriter& WmfWriter::textOut(int x, int y, const char* text) {
  const int length = int(std::strlen(text));
  std::vector<int> words{length};
  // Two characters share a word, the first in the low byte: "abc" gives 0x6261 and 0x0063, while
  // the count stays 3.
  for (int i = 0; i < length; i += 2)  // the string, padded to a whole word
    words.push_back((unsigned char)text[i] | (i + 1 < length ? (unsigned char)text[i + 1] : 0) << 8);
  // The position comes after the text, y before x.
  words.push_back(y);
  words.push_back(x);
  return record(0x0521, words);
}

std::vector<unsigned char> WmfWriter::metafile(int objects) const {
  // Works on a copy, so the writer is unchanged and can take more records or be written out again.
  std::vector<unsigned char> records = records_;
  Bytes end;
  end.u32(3).u16(0x0000);  // the end-of-file record
  records.insert(records.end(), end.data().begin(), end.data().end());
  Bytes out;
  // The whole size includes the header: with a single rectangle, 14 bytes of record and 6 of end
  // record make 9 + 20 / 2 = 19 words. The table size is the caller's number and is not checked
  // against the create records.
  out.u16(1)                                    // type: in memory
      .u16(9)                                   // header size in words
      .u16(0x0300)                              // version
      .u32(std::uint32_t(9 + records.size() / 2))  // whole size in words
      .u16(unsigned(objects))                   // object table size
      .u32(largest_)                            // largest record in words
      .u16(0)                                   // unused
      .raw(records);
  return out.data();
}

std::vector<unsigned char> WmfWriter::placeable(int objects, RECT box, int unitsPerInch,
                                                bool rightChecksum) const {
  Bytes header;
  header.u32(0x9AC6CDD7)       // key
      .u16(0)                  // metafile handle
      .i16(box.left)           // bounding box
      .i16(box.top)
      .i16(box.right)
      .i16(box.bottom)
      .u16(unsigned(unitsPerInch))
      .u32(0);                 // reserved
  // XOR of the ten 16-bit words before the checksum; with it the header is 22 bytes long.
  unsigned checksum = 0;
  for (size_t i = 0; i < header.size(); i += 2)
    checksum ^= header.data()[i] | header.data()[i + 1] << 8;
  // Flipping a bit in both bytes gives a value that is sure to differ from the right one.
  header.u16(rightChecksum ? checksum : checksum ^ 0x0101);
  return header.raw(metafile(objects)).data();
}

EmfWriter& EmfWriter::record(std::uint32_t type, const Bytes& parameters) {
  Bytes r;
  // Here the size is in bytes and includes the 8 of type and size. It should be a multiple of 4,
  // as the format requires, so parameters must come padded.
  r.u32(type).u32(std::uint32_t(8 + parameters.size())).raw(parameters.data());
  records_.insert(records_.end(), r.data().begin(), r.data().end());
  ++count_;
  return *this;
}

EmfWriter& EmfWriter::polygon16(std::initializer_list<POINT> points) {
  Bytes p;
  // The bounds start inside out, so the first point replaces all four. An empty list would leave
  // them that way.
  LONG l = 0x7FFF, t = 0x7FFF, r = -0x8000, b = -0x8000;
  for (const POINT& pt : points) {
    l = std::min(l, pt.x), t = std::min(t, pt.y), r = std::max(r, pt.x), b = std::max(b, pt.y);
  }
  p.i32(l).i32(t).i32(r).i32(b)  // bounds
      .u32(std::uint32_t(points.size()));
  for (const POINT& pt : points) p.i16(pt.x).i16(pt.y);
  while (p.size() % 4) p.u8(0);
  return record(86, p);
}

std::vector<unsigned char> EmfWriter::bytes(RECT frame, SIZE devicePixels, SIZE deviceMillimetres,
                                            int handles) const {
  Bytes end;
  end.u32(14).u32(20).u32(0).u32(16).u32(20);  // EOF: no palette, offset, size again
  // 88 bytes of header, the records, and the 20-byte end record.
  const std::uint32_t total = 88 + std::uint32_t(records_.size() + end.size());
  // Multiplies before dividing, so the fraction is dropped once at the end: 4000 * 1920 / (508 *
  // 100) gives 151.
  auto pixels = [&](LONG hundredths, LONG pixels, LONG mm) { return hundredths * pixels / (mm * 100); };
  Bytes header;
  header.u32(1).u32(88)  // EMR_HEADER and its size
      .i32(pixels(frame.left, devicePixels.cx, deviceMillimetres.cx))  // bounds, pixels
      .i32(pixels(frame.top, devicePixels.cy, deviceMillimetres.cy))
      .i32(pixels(frame.right, devicePixels.cx, deviceMillimetres.cx))
      .i32(pixels(frame.bottom, devicePixels.cy, deviceMillimetres.cy))
      .i32(frame.left).i32(frame.top).i32(frame.right).i32(frame.bottom)  // frame, 0.01 mm
      .u32(0x464D4520)  // " EMF"
      .u32(0x10000)     // version
      .u32(total)       // bytes
      .u32(count_ + 2)  // records, with the header and the end
      .u16(unsigned(handles)).u16(0)
      .u32(0).u32(0)    // no description
      .u32(0)           // no palette
      .i32(devicePixels.cx).i32(devicePixels.cy)
      .i32(deviceMillimetres.cx).i32(deviceMillimetres.cy)
      .raw(records_)
      .raw(end.data());
  return header.data();
}
