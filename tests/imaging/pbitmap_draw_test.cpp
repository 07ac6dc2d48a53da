// PBitmap beyond loading: capture, copy, the four drawings and their bookkeeping.
#include "imaging/PBitmap.h"

#include <gtest/gtest.h>

#include "ole/canvas.h"

namespace {

// A w x h picture whose pixels all differ, captured from a canvas into a PBitmap.
std::uint32_t patternPixel(int x, int y) { return rgbPixel(40 + 20 * x, 30 + 25 * y, 200 - x * y); }

// The caller owns the result. The canvas dies on return, so the PBitmap must hold pixels of its
// own. Up to 11 columns and 10 rows keep each channel within 255: red is 40 + 20 * 10 = 240 in the
// last column and green 30 + 25 * 9 = 255 in the last row.
PBitmap* capturedPattern(int w, int h) {
  Canvas source(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) source.set(x, y, patternPixel(x, y));
  return new PBitmap(source.dc(), POINT{0, 0}, SIZE{w, h});
}

// The pattern's red is never below 40, so an untouched canvas pixel cannot be mistaken for a drawn
// one.
constexpr std::uint32_t kPaper = rgbPixel(9, 9, 9);

TEST(PBitmapCapture, CopiesTheRectangleAtTheOrigin) {
  Canvas source(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) source.set(x, y, patternPixel(x, y));
  // The rectangle lies wholly inside the source and away from its corner: the capture's (0, 0) is
  // the source's (3, 2), and its last pixel (3, 4) is the source's (6, 6).
  PBitmap capture(source.dc(), POINT{3, 2}, SIZE{4, 5});
  ASSERT_NE(nullptr, capture.handle);
  EXPECT_TRUE(capture.owns);
  int w, h;
  std::vector<std::uint32_t> pixels = bitmapPixels(capture.handle, w, h);
  ASSERT_EQ(4, w);
  ASSERT_EQ(5, h);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(patternPixel(x + 3, y + 2), pixels[size_t(y) * 4 + x]);
}

TEST(PBitmapCapture, ASizeWithoutAreaGivesNoImage) {
  Canvas source(4, 4);
  const DWORD objects = gdiObjectCount();
  // Zero and negative sides are tried in each direction. The object count below also shows that a
  // refused capture leaves no DC or bitmap behind.
  for (SIZE size : {SIZE{0, 4}, SIZE{4, 0}, SIZE{-3, 4}, SIZE{0, 0}}) {
    PBitmap capture(source.dc(), POINT{0, 0}, size);
    EXPECT_EQ(nullptr, capture.handle) << size.cx << " x " << size.cy;
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

TEST(PBitmapCopy, IsADeviceBitmapWithTheSamePixelsThatOutlivesItsSource) {
  PBitmap* original = capturedPattern(6, 5);
  PBitmap copy(*original);
  // The original goes before the copy is looked at, so a copy that merely shared the handle would
  // fail here.
  delete original;
  ASSERT_NE(nullptr, copy.handle);
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION for a DIB section but only a BITMAP for a device bitmap,
  // so the returned size tells the two kinds apart.
  EXPECT_EQ(int(sizeof(BITMAP)), GetObjectW(copy.handle, sizeof section, &section));
  int w, h;
  std::vector<std::uint32_t> pixels = bitmapPixels(copy.handle, w, h);
  ASSERT_EQ(6, w);
  ASSERT_EQ(5, h);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(patternPixel(x, y), pixels[size_t(y) * 6 + x]);
}

TEST(PBitmapCopy, OfNoImageIsNoImage) {
  PBitmap none(nullptr);
  PBitmap copy(none);
  EXPECT_EQ(nullptr, copy.handle);
  EXPECT_EQ(nullptr, none.duplicate(nullptr));
  Canvas canvas(4, 4, kPaper);
  EXPECT_FALSE(copy.draw(canvas.dc(), POINT{0, 0}));
  EXPECT_EQ(kPaper, canvas.at(0, 0));
}

TEST(PBitmapCopy, DuplicatesForAReferenceDCAndLeavesItsPalette) {
  PBitmap* image = capturedPattern(3, 3);
  Canvas reference(2, 2);
  HGDIOBJ palette = GetCurrentObject(reference.dc(), OBJ_PAL);
  HBITMAP copy = image->duplicate(reference.dc());
  ASSERT_NE(nullptr, copy);
  // duplicate() may need a palette in the caller's DC while it works, but the DC must come back
  // with the one it had.
  EXPECT_EQ(palette, GetCurrentObject(reference.dc(), OBJ_PAL));
  int w, h;
  std::vector<std::uint32_t> pixels = bitmapPixels(copy, w, h);
  ASSERT_EQ(size_t(9), pixels.size());
  EXPECT_EQ(patternPixel(2, 1), pixels[1 * 3 + 2]);
  // duplicate() hands over a bare handle that the PBitmap does not track, so the caller deletes
  // it.
  DeleteObject(copy);
  delete image;
}

TEST(PBitmapOwnership, OnlyAnOwningObjectDeletesItsHandle) {
  const DWORD objects = gdiObjectCount();
  PBitmap* image = capturedPattern(2, 2);
  HBITMAP handle = image->handle;
  // With owns cleared the destructor leaves the bitmap alive. The test must then delete it by
  // hand, or the final count would be one too high.
  image->owns = false;
  delete image;
  EXPECT_EQ(DWORD(OBJ_BITMAP), GetObjectType(handle));
  DeleteObject(handle);
  image = capturedPattern(2, 2);
  handle = image->handle;
  delete image;
  // GetObjectType returns 0 for a handle that no longer names an object.
  EXPECT_EQ(0u, GetObjectType(handle));
  EXPECT_EQ(objects, gdiObjectCount());
}

class PBitmapDrawing : public testing::Test {
 protected:
  void SetUp() override {
    image.reset(capturedPattern(4, 3));
    // The count is taken after the picture is made. TearDown() runs while image still lives but
    // after the test's canvases are gone, so both counts include the picture and any difference
    // comes from the drawing.
    objects = gdiObjectCount();
  }
  void TearDown() override { EXPECT_EQ(objects, gdiObjectCount()); }

  // True when canvas holds the picture scaled by (sx, sy) at (left, top) and paper elsewhere.
  static void expectPicture(const Canvas& canvas, int left, int top, int sx, int sy) {
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x) {
        const int px = x - left, py = y - top;
        // The integer division below maps each block of sx by sy canvas pixels to one source
        // pixel: with left = 2 and sx = 2, canvas column 5 gives px = 3 and source column 1. A
        // position outside the canvas makes this a check that nothing was drawn.
        const bool inside = px >= 0 && py >= 0 && px < 4 * sx && py < 3 * sy;
        EXPECT_EQ(inside ? patternPixel(px / sx, py / sy) : kPaper, canvas.at(x, y))
            << "at " << x << "," << y;
      }
  }

  std::unique_ptr<PBitmap> image;
  DWORD objects = 0;
};

TEST_F(PBitmapDrawing, DrawCopiesTheWholeBitmapToThePoint) {
  Canvas canvas(10, 8, kPaper);
  EXPECT_TRUE(image->draw(canvas.dc(), POINT{5, 4}));
  expectPicture(canvas, 5, 4, 1, 1);
}

TEST_F(PBitmapDrawing, DrawStretchedKeepsTheDCsStretchMode) {
  Canvas canvas(12, 9, kPaper);
  // HALFTONE is not the default mode of a DC, so finding it again afterwards shows that the
  // caller's mode was kept and not merely reset.
  SetStretchBltMode(canvas.dc(), HALFTONE);
  EXPECT_TRUE(image->drawStretched(canvas.dc(), POINT{2, 1}, SIZE{8, 6}));
  expectPicture(canvas, 2, 1, 2, 2);
  EXPECT_EQ(HALFTONE, GetStretchBltMode(canvas.dc()));
  canvas.fill(kPaper);
  EXPECT_TRUE(image->drawStretched(canvas.dc(), POINT{0, 0}, SIZE{4, 3}));
  expectPicture(canvas, 0, 0, 1, 1);
}

TEST_F(PBitmapDrawing, DrawRectCopiesOrStretchesAPart) {
  Canvas canvas(10, 10, kPaper);
  // Both rectangles are 2 x 2, so this is a plain copy. Right and bottom edges are exclusive,
  // which is why (8, 9) stays paper.
  EXPECT_TRUE(image->drawRect(canvas.dc(), RECT{6, 7, 8, 9}, RECT{1, 1, 3, 3}));
  EXPECT_EQ(patternPixel(1, 1), canvas.at(6, 7));
  EXPECT_EQ(patternPixel(2, 2), canvas.at(7, 8));
  EXPECT_EQ(kPaper, canvas.at(8, 9));
  canvas.fill(kPaper);
  // Two source pixels, columns 1 and 2 of row 0, are spread over 6 x 3, so each fills a 3 x 3
  // block: canvas column 4 shows source column 1 + 4 / 3 = 2.
  EXPECT_TRUE(image->drawRect(canvas.dc(), RECT{0, 0, 6, 3}, RECT{1, 0, 3, 1}));
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 3; ++y) EXPECT_EQ(patternPixel(1 + x / 3, 0), canvas.at(x, y));
  EXPECT_EQ(kPaper, canvas.at(6, 0));
}

TEST_F(PBitmapDrawing, TileRepeatsFromTheCornerAndMayReachPastTheArea) {
  // A 64 x 64 bitmap whose top-left pixel is a marker.
  Canvas source(64, 64, rgbPixel(0, 128, 0));
  source.set(0, 0, rgbPixel(255, 255, 0));
  PBitmap tileImage(source.dc(), POINT{0, 0}, SIZE{64, 64});
  Canvas canvas(400, 400, kPaper);
  // Tiles start at 100, 164, 228 and 292, all below 300, which makes 4 x 4 = 16. The last one is
  // not clipped to the area and ends at 292 + 64 = 356, so column 355 is painted and 356 is not.
  EXPECT_TRUE(tileImage.tile(canvas.dc(), RECT{100, 100, 300, 300}));
  std::vector<POINT> markers;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (canvas.at(x, y) == rgbPixel(255, 255, 0)) markers.push_back(POINT{x, y});
  // The scan runs row by row, so the markers come in the order of the loops below, which index
  // them without a further check.
  ASSERT_EQ(16u, markers.size());
  size_t i = 0;
  for (int y : {100, 164, 228, 292})
    for (int x : {100, 164, 228, 292}) {
      EXPECT_EQ(x, markers[i].x);
      EXPECT_EQ(y, markers[i].y);
      ++i;
    }
  EXPECT_EQ(rgbPixel(0, 128, 0), canvas.at(355, 355));
  EXPECT_EQ(kPaper, canvas.at(356, 300));
  EXPECT_EQ(kPaper, canvas.at(300, 356));
  EXPECT_EQ(kPaper, canvas.at(99, 150));
  EXPECT_EQ(kPaper, canvas.at(150, 99));
}

TEST_F(PBitmapDrawing, TileOfAnEmptyAreaDrawsNothingAndSucceeds) {
  Canvas canvas(20, 20, kPaper);
  EXPECT_TRUE(image->tile(canvas.dc(), RECT{10, 10, 10, 20}));
  // Here right and bottom lie before left and top. Such an area counts as empty, not as an error.
  EXPECT_TRUE(image->tile(canvas.dc(), RECT{15, 15, 5, 5}));
  expectPicture(canvas, 100, 100, 1, 1);
}

TEST_F(PBitmapDrawing, TileReachingTheEndOfTheCoordinateRangeStops) {
  Canvas canvas(20, 20, kPaper);
  const LONG last = 0x7FFFFFFF;
  // The picture is 4 wide, so columns would start at last - 10, last - 6 and last - 2; one more
  // step would leave the range of LONG. The results are not compared: the point is that the calls
  // return and leave the canvas alone.
  image->tile(canvas.dc(), RECT{last - 10, last - 10, last, last});
  image->tile(canvas.dc(), RECT{last - 100, 0, last, 6});
  expectPicture(canvas, 100, 100, 1, 1);
}

TEST_F(PBitmapDrawing, WithoutAnImageEveryDrawingFails) {
  PBitmap none(nullptr);
  Canvas canvas(8, 8, kPaper);
  EXPECT_FALSE(none.draw(canvas.dc(), POINT{0, 0}));
  EXPECT_FALSE(none.drawStretched(canvas.dc(), POINT{0, 0}, SIZE{4, 4}));
  EXPECT_FALSE(none.drawRect(canvas.dc(), RECT{0, 0, 2, 2}, RECT{0, 0, 1, 1}));
  // A missing image makes tile() fail, whereas an empty area with a good image counts as success.
  EXPECT_FALSE(none.tile(canvas.dc(), RECT{0, 0, 8, 8}));
  expectPicture(canvas, 100, 100, 1, 1);
}

TEST_F(PBitmapDrawing, FailsWhenTheTargetIsNoDC) {
  HDC bogus = reinterpret_cast<HDC>(static_cast<UINT_PTR>(0x7AB0));
  // The value is not a DC, so the failure of the GDI calls has to reach the caller. TearDown()
  // also checks that these early exits release what they had created.
  EXPECT_FALSE(image->draw(bogus, POINT{0, 0}));
  EXPECT_FALSE(image->tile(bogus, RECT{0, 0, 8, 8}));
}

}  // namespace
