// Enhanced metafile records that drawing programs write: paths filled, stroked and used as
// clip regions, Bezier curves, clip rectangles kept and dropped with the saved state, and world
// transforms that turn the drawing. Played with PlayEnhMetaFile into a 100 x 100 canvas whose
// pixels are the metafile's logical units; each case names pixels inside and outside.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "ole/canvas.h"
#include "ole/metafile_writers.h"

namespace {

constexpr std::uint32_t kPaper = rgbPixel(0xF0, 0xE0, 0xD0);
constexpr std::uint32_t kInk = rgbPixel(0, 96, 200);
constexpr std::uint32_t kPenInk = rgbPixel(200, 40, 0);

// Record types and modes as the documentation numbers them.
enum : std::uint32_t {
  kPolyBezierTo16 = 88,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokePath = 64,
  kSelectClipPath = 67,
  kIntersectClipRect = 30,
  kExtSelectClipRgn = 75,
  kSetWorldTransform = 35,
  kRegionCopy = 5,
};

Bytes noBounds() { return Bytes().i32(0).i32(0).i32(-1).i32(-1); }

Bytes floats(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    b.u32(bits);
  }
  return b;
}

// Object 1 the ink brush, object 2 a 5-pixel pen, the null pen selected.
void withInk(EmfWriter& emf) {
  emf.createBrush(1, BS_SOLID, RGB(0, 96, 200))
      .createPen(2, PS_SOLID, 5, RGB(200, 40, 0))
      .selectObject(1)
      .selectObject(0x80000000 | NULL_PEN);
}

// A rectangular figure of the current path.
void rectangleFigure(EmfWriter& emf, int l, int t, int r, int b) {
  emf.moveTo(l, t).lineTo(r, t).lineTo(r, b).lineTo(l, b).record(kCloseFigure, Bytes());
}

struct RecordCase {
  const char* label;
  std::function<void(EmfWriter&)> records;
  std::vector<POINT> inked, paper;
  std::uint32_t ink = kInk;
};

const std::vector<RecordCase>& cases() {
  static const std::vector<RecordCase> all = {
      {"FillPath fills the figures of the path",
       [](EmfWriter& e) {
         e.record(kBeginPath, Bytes());
         rectangleFigure(e, 10, 10, 60, 60);
         e.record(kEndPath, Bytes()).record(kFillPath, noBounds());
       },
       {{15, 15}, {55, 55}},
       {{70, 30}, {30, 70}}},
      {"A Bezier curve bounds the filled path",
       [](EmfWriter& e) {
         // A dome: a curve from (10, 80) up and over to (90, 80), closed along the bottom.
         e.record(kBeginPath, Bytes()).moveTo(10, 80);
         e.record(kPolyBezierTo16,
                  noBounds().u32(3).i16(10).i16(0).i16(90).i16(0).i16(90).i16(80));
         e.record(kCloseFigure, Bytes()).record(kEndPath, Bytes()).record(kFillPath, noBounds());
       },
       {{50, 40}, {20, 75}, {80, 75}},
       {{50, 10}, {12, 30}, {50, 90}}},
      {"StrokePath draws the outline only",
       [](EmfWriter& e) {
         e.selectObject(2).record(kBeginPath, Bytes());
         rectangleFigure(e, 20, 20, 80, 80);
         e.record(kEndPath, Bytes()).record(kStrokePath, noBounds());
       },
       {{20, 50}, {50, 80}},
       {{50, 50}, {10, 10}},
       kPenInk},
      {"A clip path keeps drawing inside it",
       [](EmfWriter& e) {
         e.record(kBeginPath, Bytes());
         rectangleFigure(e, 30, 30, 70, 70);
         e.record(kEndPath, Bytes()).record(kSelectClipPath, Bytes().u32(kRegionCopy));
         e.rectangle(0, 0, 100, 100);
       },
       {{35, 35}, {65, 65}},
       {{20, 50}, {80, 50}, {50, 20}}},
      {"RestoreDC drops a clip rectangle set after SaveDC",
       [](EmfWriter& e) {
         e.saveDC().record(kIntersectClipRect, Bytes().i32(0).i32(0).i32(50).i32(50));
         e.rectangle(0, 0, 100, 40);  // clipped to the left half
         e.restoreDC(-1).rectangle(0, 60, 100, 100);  // not clipped
       },
       {{20, 20}, {20, 80}, {80, 80}},
       {{80, 20}}},
      {"An empty region lifts the clip",
       [](EmfWriter& e) {
         e.record(kIntersectClipRect, Bytes().i32(0).i32(0).i32(50).i32(50));
         e.record(kExtSelectClipRgn, Bytes().u32(0).u32(kRegionCopy));
         e.rectangle(0, 0, 100, 100);
       },
       {{20, 20}, {80, 80}},
       {}},
      {"A world transform turns the drawing",
       [](EmfWriter& e) {
         // A quarter turn: x' = 100 - y, y' = x. A flat bar becomes an upright one.
         e.record(kSetWorldTransform, floats({0, 1, -1, 0, 100, 0}));
         e.rectangle(10, 40, 90, 60);
       },
       {{50, 15}, {50, 85}},
       {{15, 50}, {85, 50}}},
  };
  return all;
}

class EmfRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(EmfRecords, DrawWhereGdiWould) {
  const RecordCase& c = GetParam();
  EmfWriter emf;
  withInk(emf);
  c.records(emf);
  // 100 pixels of a 96 dpi device are 26.46 mm.
  const std::vector<unsigned char> bytes =
      emf.bytes(RECT{0, 0, 2646, 2646}, SIZE{1920, 1080}, SIZE{508, 286}, 3);
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(nullptr, metafile);
  Canvas canvas(100, 100, kPaper);
  RECT all{0, 0, 100, 100};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), metafile, &all));
  DeleteEnhMetaFile(metafile);
  for (POINT p : c.inked) EXPECT_EQ(c.ink, canvas.at(p.x, p.y)) << "inked at " << p.x << "," << p.y;
  for (POINT p : c.paper) EXPECT_EQ(kPaper, canvas.at(p.x, p.y)) << "paper at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Records, EmfRecords, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
