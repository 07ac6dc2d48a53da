// The metafile player against GDI itself: each record played from a Windows metafile draws
// what the GDI call draws; enhanced metafiles fit their frame to the rectangle, converted
// Windows metafiles their picture; unknown records are skipped; malformed ones are refused.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "ole/canvas.h"
#include "ole/exported_metafiles.h"
#include "support/temp_folder.h"
#include "ole/metafile_writers.h"

namespace {

// No pen or brush here uses this colour, so a pixel that still has it was not drawn on.
constexpr std::uint32_t kPaper = rgbPixel(0xF0, 0xE0, 0xD0);

// A record and the GDI calls that must draw the same pixels.
struct RecordCase {
  // Becomes the test's name through the generator below, so it must be unique and made of letters,
  // digits or underscores.
  const char* label;
  // Runs after withPenAndBrush, so slots 0 and 1 are taken and the first object a case creates
  // lands in slot 2.
  std::function<void(WmfWriter&)> record;
  // Gets a DC with an equal pen and brush already selected. Objects it creates must be deleted
  // again, because the test compares GDI object counts.
  std::function<void(HDC)> gdi;
};

// The pen and brush every case draws with: object 0 and object 1.
void withPenAndBrush(WmfWriter& wmf) {
  // Create records in a Windows metafile carry no index: playback puts each object into the lowest
  // free slot. The order here is what makes the pen 0 and the brush 1.
  wmf.createPen(PS_SOLID, 1, RGB(0, 0, 160))
      .createBrush(BS_SOLID, RGB(250, 180, 0))
      .selectObject(0)
      .selectObject(1);
}

// A function-local static is built on first use, so the list is ready when the suite is
// instantiated during static initialisation.
const std::vector<RecordCase>& recordCases() {
  static const std::vector<RecordCase> cases = {
      {"Rectangle", [](WmfWriter& w) { w.rectangle(5, 6, 40, 30); },
       [](HDC dc) { Rectangle(dc, 5, 6, 40, 30); }},
      {"Ellipse", [](WmfWriter& w) { w.ellipse(4, 4, 44, 30); },
       [](HDC dc) { Ellipse(dc, 4, 4, 44, 30); }},
      {"RoundRect", [](WmfWriter& w) { w.roundRect(3, 5, 45, 35, 12, 8); },
       [](HDC dc) { RoundRect(dc, 3, 5, 45, 35, 12, 8); }},
      {"Polygon",
       [](WmfWriter& w) { w.polygon({{5, 5}, {45, 10}, {20, 38}, {30, 2}}); },
       [](HDC dc) {
         // Polygon closes the figure itself, from (30, 2) back to (5, 5). The edge from (20, 38)
         // to (30, 2) crosses the first edge near (28, 8), so this outline is not a simple one.
         POINT p[] = {{5, 5}, {45, 10}, {20, 38}, {30, 2}};
         Polygon(dc, p, 4);
       }},
      {"PolygonWinding",
       [](WmfWriter& w) {
         // The fill mode is DC state that is read when the polygon is drawn, so its record has to
         // come first.
         w.setPolyFillMode(WINDING).polygon({{5, 5}, {45, 10}, {20, 38}, {30, 2}});
       },
       [](HDC dc) {
         SetPolyFillMode(dc, WINDING);
         POINT p[] = {{5, 5}, {45, 10}, {20, 38}, {30, 2}};
         Polygon(dc, p, 4);
       }},
      {"Polyline",
       [](WmfWriter& w) { w.polyline({{2, 2}, {40, 2}, {40, 30}, {10, 36}}); },
       [](HDC dc) {
         // The same kind of point list as a polygon, but the figure stays open and unfilled: the
         // brush has no part in it.
         POINT p[] = {{2, 2}, {40, 2}, {40, 30}, {10, 36}};
         Polyline(dc, p, 4);
       }},
      {"MoveToLineTo", [](WmfWriter& w) { w.moveTo(3, 30).lineTo(45, 4).lineTo(45, 30); },
       [](HDC dc) {
         // LineTo leaves out its end pixel. The second line starts at (45, 4) and draws that
         // pixel, while (45, 30) stays paper on both canvases.
         MoveToEx(dc, 3, 30, nullptr);
         LineTo(dc, 45, 4);
         LineTo(dc, 45, 30);
       }},
      {"PolyPolygon",
       [](WmfWriter& w) {
         // Two squares: the counts, then all the points.
         w.record(0x0538, {2, 4, 4, 2, 2, 20, 2, 20, 20, 2, 20, 25, 10, 45, 10, 45, 35, 25, 35});
       },
       [](HDC dc) {
         // The record spells the same data as 19 words: the number of polygons, the two counts,
         // then eight points as x, y pairs. WmfWriter has no method for it, hence the raw call.
         POINT p[] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}, {25, 10}, {45, 10}, {45, 35}, {25, 35}};
         INT counts[] = {4, 4};
         PolyPolygon(dc, p, counts, 2);
       }},
      {"SaveAndRestore",
       [](WmfWriter& w) {
         // The green brush becomes object 2 and is selected after the save, so the saved state
         // still holds brush 1.
         w.saveDC().createBrush(BS_SOLID, RGB(0, 120, 0)).selectObject(2).rectangle(2, 2, 20, 20);
         // -1 pops the latest save, which brings brush 1 back without a select record. Object 2
         // has no delete record, so the player has to free it for the object count to match.
         w.restoreDC(-1).rectangle(24, 10, 44, 30);
       },
       [](HDC dc) {
         HBRUSH green = CreateSolidBrush(RGB(0, 120, 0));
         HGDIOBJ old = SelectObject(dc, green);
         Rectangle(dc, 2, 2, 20, 20);
         // Green must leave the DC before it is deleted, as GDI objects may not be deleted while
         // selected.
         SelectObject(dc, old);
         DeleteObject(green);
         Rectangle(dc, 24, 10, 44, 30);
       }},
      {"NullPenAndBrush",
       [](WmfWriter& w) {
         // The null pen becomes object 2 and the null brush object 3, so this case fills all four
         // slots of the table. The first rectangle has a fill without outline, the second an
         // outline without fill.
         w.createPen(PS_NULL, 0, 0).createBrush(BS_NULL, 0).selectObject(2).rectangle(2, 2, 30, 30);
         w.selectObject(3).selectObject(0).rectangle(10, 10, 44, 36);
       },
       [](HDC dc) {
         // With a null pen GDI fills a rectangle one pixel narrower and lower, an edge that the
         // player has to reproduce. Stock objects need no deletion.
         HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 2, 2, 30, 30);
         SelectObject(dc, pen);
         HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 10, 10, 44, 36);
         SelectObject(dc, brush);
       }},
      {"AnisotropicMapping",
       [](WmfWriter& w) {
         // The window of 200 x 100 units maps to 40 x 30 pixels at (4, 2). The left edge lands at
         // (120 - 100) * 40 / 200 + 4 = 8 and the right at 180 * 40 / 200 + 4 = 40; the top
         // becomes 5 and the bottom 29, all within the 48 x 40 canvas.
         w.setMapMode(MM_ANISOTROPIC).setWindowOrg(100, 100).setWindowExt(200, 100);
         w.setViewportOrg(4, 2).setViewportExt(40, 30).rectangle(120, 110, 280, 190);
       },
       [](HDC dc) {
         // The mode has to come before the extents, because GDI ignores extents set under a fixed
         // mode such as MM_TEXT.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowOrgEx(dc, 100, 100, nullptr);
         SetWindowExtEx(dc, 200, 100, nullptr);
         SetViewportOrgEx(dc, 4, 2, nullptr);
         SetViewportExtEx(dc, 40, 30, nullptr);
         Rectangle(dc, 120, 110, 280, 190);
       }},
  };
  return cases;
}

class RecordPlayback : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordPlayback, DrawsWhatTheGdiCallDraws) {
  const RecordCase& c = GetParam();
  WmfWriter wmf;
  withPenAndBrush(wmf);
  c.record(wmf);
  // Four slots: the common pen and brush, and up to two objects that a case creates.
  std::vector<unsigned char> bytes = wmf.metafile(4);
  Canvas played(48, 40, kPaper), drawn(48, 40, kPaper);
  // Counted once both canvases exist and before the metafile is made. The canvases still live at
  // the last check, so a difference there comes from the playing or the drawing in between.
  const DWORD objects = gdiObjectCount();
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(nullptr, metafile);
  EXPECT_TRUE(PlayMetaFile(played.dc(), metafile));
  EXPECT_TRUE(DeleteMetaFile(metafile));
  {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(250, 180, 0));
    // The save and restore pair takes pen and brush out of the DC again, so that both can be
    // deleted and the count comes out even.
    SaveDC(drawn.dc());
    SelectObject(drawn.dc(), pen);
    SelectObject(drawn.dc(), brush);
    c.gdi(drawn.dc());
    RestoreDC(drawn.dc(), -1);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  EXPECT_EQ(drawn.pixels(), played.pixels());
  // Two blank canvases would also be equal, so the comparison above needs this proof that
  // something was drawn.
  EXPECT_NE(std::vector<std::uint32_t>(48 * 40, kPaper), played.pixels()) << "nothing drawn";
  EXPECT_EQ(objects, gdiObjectCount());
}

INSTANTIATE_TEST_SUITE_P(Records, RecordPlayback, testing::ValuesIn(recordCases()),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(MetafilePlayback, SkipsRecordsItDoesNotKnow) {
  WmfWriter wmf;
  withPenAndBrush(wmf);
  // The player can step over a record by its size field alone: 3 + 3 = 6 words for the first and 3
  // + 4 = 7 for the second. The rectangle after them shows that it landed on the right boundary.
  wmf.record(0x0999, {1, 2, 3}).record(0x0626, {15, 4, 0, 0}).rectangle(5, 5, 30, 30);
  std::vector<unsigned char> bytes = wmf.metafile(2);
  Canvas canvas(40, 40, kPaper);
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(nullptr, metafile);
  EXPECT_TRUE(PlayMetaFile(canvas.dc(), metafile));
  DeleteMetaFile(metafile);
  // (15, 15) lies inside the rectangle and shows the brush; (5, 15) lies on its left edge and
  // shows the pen.
  EXPECT_EQ(rgbPixel(250, 180, 0), canvas.at(15, 15));
  EXPECT_EQ(rgbPixel(0, 0, 160), canvas.at(5, 15));
}

// A converted Windows metafile fills the rectangle with what it draws: here a green square
// from (0, 0) to (100, 100) and a red one from (100, 100) to (200, 200) of its window.
std::vector<unsigned char> diagonalSquares() {
  // The objects get slots 0 (null pen), 1 (green) and 2 (red). No viewport record is written, so
  // the size of the result is left to whoever plays it. The null pen keeps outlines from adding a
  // third colour.
  WmfWriter wmf;
  wmf.setMapMode(MM_ANISOTROPIC)
      .setWindowOrg(0, 0)
      .setWindowExt(200, 200)
      .createPen(PS_NULL, 0, 0)
      .createBrush(BS_SOLID, RGB(0, 160, 0))
      .createBrush(BS_SOLID, RGB(200, 0, 0))
      .selectObject(0)
      .selectObject(1)
      .rectangle(0, 0, 100, 100)
      .selectObject(2)
      .rectangle(100, 100, 200, 200);
  return wmf.metafile(3);
}

TEST(EnhancedMetafile, AConvertedWindowsMetafileFitsTheRectangle) {
  std::vector<unsigned char> bytes = diagonalSquares();
  Canvas canvas(120, 100, kPaper);
  const DWORD objects = gdiObjectCount();
  // Without a METAFILEPICT the conversion assumes MM_ANISOTROPIC and gets no size of its own, so
  // the two axes may scale differently.
  HENHMETAFILE metafile = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), canvas.dc(), nullptr);
  ASSERT_NE(nullptr, metafile);
  // 100 x 80 pixels for a window of 200 x 200: unit 100 lands at x = 10 + 50 = 60 and y = 10 + 40
  // = 50. (55, 45) and (70, 60) lie on either side of that corner, (95, 20) and (20, 80) in the
  // two empty quarters, and the last two points outside the target.
  RECT target{10, 10, 110, 90};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), metafile, &target));
  EXPECT_TRUE(DeleteEnhMetaFile(metafile));
  EXPECT_EQ(objects, gdiObjectCount());
  EXPECT_EQ(rgbPixel(0, 160, 0), canvas.at(20, 20));
  EXPECT_EQ(rgbPixel(0, 160, 0), canvas.at(55, 45));
  EXPECT_EQ(rgbPixel(200, 0, 0), canvas.at(70, 60));
  EXPECT_EQ(rgbPixel(200, 0, 0), canvas.at(105, 85));
  EXPECT_EQ(kPaper, canvas.at(95, 20));
  EXPECT_EQ(kPaper, canvas.at(20, 80));
  EXPECT_EQ(kPaper, canvas.at(5, 5));
  EXPECT_EQ(kPaper, canvas.at(115, 95));
}

TEST(EnhancedMetafile, APlayedMetafileLeavesTheDCAsItWas) {
  std::vector<unsigned char> bytes = diagonalSquares();
  Canvas canvas(64, 64, kPaper);
  HDC dc = canvas.dc();
  // Mode, text colour and background mode are all set away from their defaults, so a player that
  // merely resets the DC fails too.
  SetMapMode(dc, MM_HIMETRIC);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  // The handles themselves are compared afterwards: an equal brush or pen under another handle
  // would not do.
  HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  HENHMETAFILE metafile = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), dc, nullptr);
  ASSERT_NE(nullptr, metafile);
  // Y points up in MM_HIMETRIC, so the bottom is negative. 64 * 2540 / 96 = 1693.
  RECT target{0, 0, 1693, -1693};  // 64 pixels
  EXPECT_TRUE(PlayEnhMetaFile(dc, metafile, &target));
  DeleteEnhMetaFile(metafile);
  EXPECT_EQ(MM_HIMETRIC, GetMapMode(dc));
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(dc));
  EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
  EXPECT_EQ(brush, GetCurrentObject(dc, OBJ_BRUSH));
  EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN));
  // Green at the top left and red at the bottom right show that the picture is upright although
  // the y axis points up.
  EXPECT_EQ(rgbPixel(0, 160, 0), canvas.at(10, 10));
  EXPECT_EQ(rgbPixel(200, 0, 0), canvas.at(54, 54));
}

TEST(EnhancedMetafile, FitsItsFrameToTheRectangle) {
  EmfWriter emf;
  // In device pixels of a 96 dpi reference: the frame below is 100 x 50 pixels.
  emf.createBrush(1, BS_SOLID, RGB(0, 0, 200))
      .selectObject(0x80000000 | NULL_PEN)
      .selectObject(1)
      .rectangle(50, 0, 101, 26)
      .deleteObject(1);
  // Two handles for one brush, because index 0 of an enhanced metafile's table is reserved. The
  // frame's width comes to 2646 * 1920 / (508 * 100) = 100 pixels.
  std::vector<unsigned char> bytes = emf.bytes(RECT{0, 0, 2646, 1323}, SIZE{1920, 1080},
                                               SIZE{508, 286}, 2);
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(nullptr, metafile);
  Canvas canvas(220, 120, kPaper);
  RECT target{10, 10, 210, 110};  // twice the frame
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), metafile, &target));
  DeleteEnhMetaFile(metafile);
  // At twice the size from (10, 10), the rectangle's left edge at 50 lands at x = 110 and its
  // lower edge near y = 60. (90, 30) is left of it and (150, 80) below it, both within the target
  // but undrawn.
  EXPECT_EQ(rgbPixel(0, 0, 200), canvas.at(150, 30));
  EXPECT_EQ(rgbPixel(0, 0, 200), canvas.at(200, 55));
  EXPECT_EQ(kPaper, canvas.at(90, 30));
  EXPECT_EQ(kPaper, canvas.at(150, 80));
}

TEST(MetafileBytes, ThatAreNotAMetafileAreRefused) {
  std::vector<unsigned char> good = diagonalSquares();
  // Returns a copy of the good file with the bytes from offset at replaced. The length stays the
  // same, so at plus the number of new bytes must lie within the file.
  auto with = [&](size_t at, std::initializer_list<unsigned char> bytes) {
    std::vector<unsigned char> v = good;
    size_t i = at;
    for (unsigned char b : bytes) v[i++] = b;
    return v;
  };
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  // Fields are little-endian: the type is at byte 0, the header size at 2 and the version at 4, so
  // {0x00, 0x02} reads as 0x0200 where 0x0300 was. A damaged case changes a single field, which
  // ties the refusal to that field.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"a header size that is not 9 words", with(2, {7, 0})},
      {"an unknown version", with(4, {0x00, 0x02})},
      {"an unknown type", with(0, {5, 0})},
  };
  for (const Case& c : cases) {
    HMETAFILE plain = SetMetaFileBitsEx(UINT(c.bytes.size()), c.bytes.data());
    EXPECT_EQ(nullptr, plain) << c.label;
    // Reached with a handle only after the expectation has failed; the deletion keeps such a
    // failure from leaking into later cases.
    if (plain) DeleteMetaFile(plain);
    HENHMETAFILE converted =
        SetWinMetaFileBits(UINT(c.bytes.size()), c.bytes.data(), nullptr, nullptr);
    EXPECT_EQ(nullptr, converted) << c.label;
    if (converted) DeleteEnhMetaFile(converted);
  }
}

TEST(MetafileBytes, EnhancedMetafilesNeedTheirHeader) {
  EmfWriter emf;
  emf.rectangle(0, 0, 10, 10);
  std::vector<unsigned char> good = emf.bytes(RECT{0, 0, 1000, 1000}, SIZE{1920, 1080},
                                              SIZE{508, 286}, 1);
  std::vector<unsigned char> noSignature = good;
  // The signature follows the type (4 bytes), the size (4), the bounds (16) and the frame (16), so
  // it starts at byte 40.
  noSignature[40] = 'X';
  std::vector<unsigned char> notAHeader = good;
  // The first record must be of type 1, the header; this makes it a record of type 2.
  notAHeader[0] = 2;
  for (const std::vector<unsigned char>* bytes : {&noSignature, &notAHeader}) {
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes->size()), bytes->data());
    EXPECT_EQ(nullptr, metafile);
    if (metafile) DeleteEnhMetaFile(metafile);
  }
  // 20 bytes are fewer than the 88 of the header that EmfWriter writes.
  EXPECT_EQ(nullptr, SetEnhMetaFileBits(20, good.data()));
  // The undamaged bytes load, so the refusals above are due to the damage.
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(good.size()), good.data());
  EXPECT_NE(nullptr, metafile);
  DeleteEnhMetaFile(metafile);
}

// Damaged records: played or refused, but never read past the data (the sanitizer build
// checks the reads). These guard our player only: Windows' own reads damaged records blindly
// (under Wine these cases crash the program).
#ifndef _WIN32
void playEveryWay(const std::vector<unsigned char>& bytes) {
  // Nothing is expected of the pixels or the results: a refusal is as good as a picture, and the
  // test passes if no read goes wrong.
  Canvas canvas(32, 32, kPaper);
  if (HMETAFILE plain = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data())) {
    PlayMetaFile(canvas.dc(), plain);
    DeleteMetaFile(plain);
  }
  if (HENHMETAFILE converted =
          SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), canvas.dc(), nullptr)) {
    RECT all{0, 0, 32, 32};
    PlayEnhMetaFile(canvas.dc(), converted, &all);
    DeleteEnhMetaFile(converted);
  }
}

TEST(MetafileBytes, DamagedRecordsAreNeverReadPastTheirEnd) {
  // The pen and brush come first, so a damaged record is met with slots 0 and 1 filled. Two is
  // also the table size by default, which leaves no room for further objects.
  auto metafileWith = [](const std::function<void(WmfWriter&)>& records, int objects = 2) {
    WmfWriter wmf;
    withPenAndBrush(wmf);
    records(wmf);
    return wmf.metafile(objects);
  };
  const std::vector<std::vector<unsigned char>> cases = {
      // A polygon that claims more points than its record holds.
      metafileWith([](WmfWriter& w) { w.record(0x0324, {40, 1, 1, 5, 5}); }),
      // A polyline with a negative count.
      metafileWith([](WmfWriter& w) { w.record(0x0325, {-3, 1, 1, 5, 5}); }),
      // Text longer than its record.
      metafileWith([](WmfWriter& w) { w.record(0x0521, {300, 0x4141}); }),
      // ExtTextOut with a rectangle flag but no rectangle.
      metafileWith([](WmfWriter& w) { w.record(0x0A32, {1, 1, 4, ETO_OPAQUE}); }),
      // A poly-polygon whose counts add up to more than it has.
      metafileWith([](WmfWriter& w) { w.record(0x0538, {2, 30, 30, 1, 1, 2, 2}); }),
      // Objects that do not exist.
      metafileWith([](WmfWriter& w) { w.selectObject(70).deleteObject(-1).selectObject(1); }),
      // More objects than the header allows.
      metafileWith([](WmfWriter& w) { w.createBrush(BS_SOLID, 0).createBrush(BS_SOLID, 0); }),
      // RestoreDC far below what was saved.
      metafileWith([](WmfWriter& w) { w.restoreDC(-20).restoreDC(5).saveDC().restoreDC(0); }),
      // A StretchDIB whose bitmap header claims a huge picture.
      metafileWith([](WmfWriter& w) {
        // Eleven words of raster operation, usage and rectangles come before the bitmap header.
        // That claims 40 bytes, a width and height of 0x7FFF7FFF and 32 bits a pixel, yet the
        // record ends 20 bytes into it.
        w.record(0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0x7FFF, 0x7FFF,
                          0x7FFF, 1, 32, 0, 0});
      }),
      // A font with a face name that is not terminated.
      metafileWith([](WmfWriter& w) {
        // Nine words of numeric fields, then 16 words that hold the 32 characters of the face
        // name, all 'A' with no zero among them.
        std::vector<int> font(9 + 16, 0x4141);
        font[0] = 12;
        // Selecting the font and drawing text makes the player use it. It takes slot 2, hence the
        // table size of 3.
        w.record(0x02FB, font).selectObject(2).textOut(1, 1, "x");
      }, 3),
  };
  for (const std::vector<unsigned char>& bytes : cases) playEveryWay(bytes);

  // A record whose size runs past the end, or is zero.
  std::vector<unsigned char> good = diagonalSquares();
  // Sizes are in words. Zero would not advance at all, 2 is less than a record's own 3-word
  // header, 1000 runs past the data, and 0x7FFFFFFF doubles to 0xFFFFFFFE bytes, where adding an
  // offset can wrap in 32 bits.
  for (std::uint32_t size : {0u, 2u, 1000u, 0x7FFFFFFFu}) {
    std::vector<unsigned char> bytes = good;
    const size_t first = 18;  // the first record, after the header
    // Low byte first: 1000 is 0x3E8 and is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes[first + i] = static_cast<unsigned char>(size >> (8 * i));
    playEveryWay(bytes);
  }
  // The whole metafile cut at every length.
  for (size_t keep = 0; keep < good.size(); keep += 3)
    playEveryWay(std::vector<unsigned char>(good.begin(), good.begin() + keep));
}

TEST(MetafileBytes, RandomDamageIsSurvived) {
  std::vector<unsigned char> good = diagonalSquares();
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 400; ++round) {
    std::vector<unsigned char> bytes = good;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      size_t at = 18 + random() % (bytes.size() - 18);  // keep the header, damage the records
      // Zero and 0xFF get a third of the draws each, because they turn counts and sizes into
      // empty, negative or huge ones more often than random bytes would.
      unsigned choice = random() % 3;
      bytes[at] = choice == 0 ? 0x00 : choice == 1 ? 0xFF : static_cast<unsigned char>(random());
    }
    playEveryWay(bytes);
  }
}

// The exported metafiles exercise paths, curves, clip regions and transforms: damaged at
// random, each still plays within its bytes (the header is kept, so the records are played).
TEST(MetafileBytes, DamagedExportsAreSurvived) {
  std::mt19937 random(20261218);
  for (const ExportedMetafile& metafile : exportedMetafiles()) {
    if (metafile.kind != "emf") continue;
    SCOPED_TRACE(metafile.label());
    const std::vector<unsigned char> good = readWholeFile(metafile.path());
    // The damage starts at byte 108, so the file must be longer than that for the modulo below to
    // have a range.
    ASSERT_GT(good.size(), 200u);
    for (int round = 0; round < 60; ++round) {
      std::vector<unsigned char> bytes = good;
      const int changes = 1 + int(random() % 6);
      for (int i = 0; i < changes; ++i) {
        const size_t at = 108 + random() % (bytes.size() - 108);
        const unsigned choice = random() % 3;
        bytes[at] = choice == 0 ? 0x00 : choice == 1 ? 0xFF : static_cast<unsigned char>(random());
      }
      // Null is a valid outcome here, since damage may make the loader refuse the file.
      if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data())) {
        Canvas canvas(64, 48, kPaper);
        RECT all{0, 0, 64, 48};
        PlayEnhMetaFile(canvas.dc(), emf, &all);
        DeleteEnhMetaFile(emf);
      }
    }
  }
}
#endif

}  // namespace
