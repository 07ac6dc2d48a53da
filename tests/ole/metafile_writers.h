// Metafiles written record by record in the tests: Windows metafiles, plain or behind the
// 22-byte placeable header, and enhanced metafiles. Each call appends one record; the record
// numbers are the documented ones.
#pragma once

#include "ole/canvas.h"

#include <initializer_list>
#include <vector>

class WmfWriter {
 public:
  // Any record: its function number and its 16-bit parameters in file order.
  WmfWriter& record(unsigned function, std::initializer_list<int> words);
  WmfWriter& record(unsigned function, const std::vector<int>& words);

  WmfWriter& setMapMode(int mode) { return record(0x0103, {mode}); }
  WmfWriter& setWindowOrg(int x, int y) { return record(0x020B, {y, x}); }
  WmfWriter& setWindowExt(int cx, int cy) { return record(0x020C, {cy, cx}); }
  WmfWriter& setViewportOrg(int x, int y) { return record(0x020D, {y, x}); }
  WmfWriter& setViewportExt(int cx, int cy) { return record(0x020E, {cy, cx}); }
  WmfWriter& setBkMode(int mode) { return record(0x0102, {mode}); }
  WmfWriter& setBkColor(COLORREF c) { return record(0x0201, {int(c & 0xFFFF), int(c >> 16)}); }
  WmfWriter& setTextColor(COLORREF c) { return record(0x0209, {int(c & 0xFFFF), int(c >> 16)}); }
  WmfWriter& setPolyFillMode(int mode) { return record(0x0106, {mode}); }
  WmfWriter& saveDC() { return record(0x001E, {}); }
  WmfWriter& restoreDC(int which) { return record(0x0127, {which}); }
  // LOGBRUSH16: style, colour, hatch.
  WmfWriter& createBrush(int style, COLORREF c, int hatch = 0) {
    return record(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), hatch});
  }
  // LOGPEN16: style, width as a point (x used), colour.
  WmfWriter& createPen(int style, int width, COLORREF c) {
    return record(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
  }
  WmfWriter& selectObject(int index) { return record(0x012D, {index}); }
  WmfWriter& deleteObject(int index) { return record(0x01F0, {index}); }
  WmfWriter& moveTo(int x, int y) { return record(0x0214, {y, x}); }
  WmfWriter& lineTo(int x, int y) { return record(0x0213, {y, x}); }
  WmfWriter& rectangle(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }
  WmfWriter& ellipse(int l, int t, int r, int b) { return record(0x0418, {b, r, t, l}); }
  WmfWriter& roundRect(int l, int t, int r, int b, int w, int h) {
    return record(0x061C, {h, w, b, r, t, l});
  }
  WmfWriter& polygon(std::initializer_list<POINT> points) { return poly(0x0324, points); }
  WmfWriter& polyline(std::initializer_list<POINT> points) { return poly(0x0325, points); }
  WmfWriter& textOut(int x, int y, const char* text);

  // The metafile: an 18-byte header, the records and the end record.
  std::vector<unsigned char> metafile(int objects) const;
  // The same behind a placeable header with the bounding box and units per inch; a wrong
  // checksum on request.
  std::vector<unsigned char> placeable(int objects, RECT box, int unitsPerInch,
                                       bool rightChecksum = true) const;

 private:
  WmfWriter& poly(unsigned function, std::initializer_list<POINT> points);
  std::vector<unsigned char> records_;
  unsigned largest_ = 3;
};

class EmfWriter {
 public:
  // Any record: its type and its parameters after the 8-byte record header.
  EmfWriter& record(std::uint32_t type, const Bytes& parameters);

  EmfWriter& setMapMode(int mode) { return record(17, Bytes().u32(mode)); }
  EmfWriter& setWindowExt(int cx, int cy) { return record(9, Bytes().i32(cx).i32(cy)); }
  EmfWriter& setWindowOrg(int x, int y) { return record(10, Bytes().i32(x).i32(y)); }
  EmfWriter& setViewportExt(int cx, int cy) { return record(11, Bytes().i32(cx).i32(cy)); }
  EmfWriter& setViewportOrg(int x, int y) { return record(12, Bytes().i32(x).i32(y)); }
  EmfWriter& setBkMode(int mode) { return record(18, Bytes().u32(mode)); }
  EmfWriter& saveDC() { return record(33, Bytes()); }
  EmfWriter& restoreDC(int relative) { return record(34, Bytes().i32(relative)); }
  // ihBrush, then LOGBRUSH32: style, colour, hatch.
  EmfWriter& createBrush(int index, int style, COLORREF c, int hatch = 0) {
    return record(39, Bytes().u32(index).u32(style).u32(c).u32(hatch));
  }
  // ihPen, then LOGPEN: style, width as a point, colour.
  EmfWriter& createPen(int index, int style, int width, COLORREF c) {
    return record(38, Bytes().u32(index).u32(style).i32(width).i32(0).u32(c));
  }
  // Stock objects are 0x80000000 | their GetStockObject number.
  EmfWriter& selectObject(std::uint32_t index) { return record(37, Bytes().u32(index)); }
  EmfWriter& deleteObject(int index) { return record(40, Bytes().u32(index)); }
  EmfWriter& rectangle(int l, int t, int r, int b) {
    return record(43, Bytes().i32(l).i32(t).i32(r).i32(b));
  }
  EmfWriter& ellipse(int l, int t, int r, int b) {
    return record(42, Bytes().i32(l).i32(t).i32(r).i32(b));
  }
  EmfWriter& polygon16(std::initializer_list<POINT> points);
  EmfWriter& moveTo(int x, int y) { return record(27, Bytes().i32(x).i32(y)); }
  EmfWriter& lineTo(int x, int y) { return record(54, Bytes().i32(x).i32(y)); }

  // Header, records and the end record. frame is in 0.01 mm; the reference device is
  // devicePixels large and deviceMillimetres wide and high.
  std::vector<unsigned char> bytes(RECT frame, SIZE devicePixels, SIZE deviceMillimetres,
                                   int handles) const;

 private:
  std::vector<unsigned char> records_;
  std::uint32_t count_ = 0;
};
