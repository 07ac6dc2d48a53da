// PTraspBitmap: both ways of drawing give the same, exact transparency for a table of images,
// leave no GDI object behind, and the object keeps to its ownership and rectangle rules.
#include "imaging/PTraspBitmap.h"

#include <gtest/gtest.h>

#include <map>

#include "ole/canvas.h"

namespace {

// Images as rows of letters.
const std::map<char, std::uint32_t> kColours = {
    {'M', rgbPixel(255, 0, 255)}, {'R', rgbPixel(200, 0, 0)},   {'G', rgbPixel(0, 160, 0)},
    {'B', rgbPixel(0, 0, 180)},   {'W', rgbPixel(255, 255, 255)}, {'K', rgbPixel(0, 0, 0)},
};

// A sprite drawn as text and the place where it goes on the 16 x 12 canvas. All rows must be as
// long as the first, which gives the width, and the first letter of the first row is the key
// colour.
struct ImageCase {
  const char* label;
  std::vector<const char*> rows;
  POINT at;
};

// The sprite as the saver holds it: a device-dependent copy of the loaded image.
std::unique_ptr<PBitmap> spriteFrom(const std::vector<const char*>& rows) {
  // At least one row is needed. A letter that kColours lacks makes at() throw below.
  const int w = int(strlen(rows[0])), h = int(rows.size());
  Canvas source(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) source.set(x, y, kColours.at(rows[y][x]));
  // The letters are painted on a canvas, captured from its DC, and then copied through PBitmap's
  // copy constructor; that copy is what the tests draw.
  PBitmap loaded(source.dc(), POINT{0, 0}, SIZE{w, h});
  return std::make_unique<PBitmap>(loaded);
}

// Gives each canvas pixel a colour of its own, so a shifted or smeared background shows up. Blue
// is 50 throughout, which no colour in kColours has, so background and sprite cannot be confused.
std::uint32_t backgroundPixel(int x, int y) { return rgbPixel(10 * x, 100 + 7 * y, 50); }

void paintBackground(Canvas& canvas) {
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) canvas.set(x, y, backgroundPixel(x, y));
}

const std::vector<ImageCase>& imageCases() {
  // In the second case green is the key, and its magenta pixel must be drawn like any other. With
  // one colour only, nothing is drawn. At -2,-3 four columns and two rows of the sprite remain
  // visible; at 13,10 three columns and two rows.
  static const std::vector<ImageCase> cases = {
      {"KeyColourInsideTheFigure",
       {"MMMMMM",
        "MRRRRM",
        "MRMMRM",
        "MRRRRM",
        "MMMMMM"},
       {3, 2}},
      {"ACornerThatIsNotMagenta",
       {"GGGG",
        "GBWG",
        "GMKG"},
       {5, 4}},
      {"OneColourOnly", {"RRR", "RRR", "RRR"}, {2, 2}},
      {"NoKeyPixelButTheCorner",
       {"WRRRR",
        "RRRRR",
        "RRRRB"},
       {8, 6}},
      {"PartlyOffTheTopLeft",
       {"MMMMMM",
        "MRRRRM",
        "MRMMRM",
        "MRRRRM",
        "MMMMMM"},
       {-2, -3}},
      {"PartlyOffTheBottomRight",
       {"BBBBB",
        "BRRRB",
        "BBBBB"},
       {13, 10}},
  };
  return cases;
}

class TransparentDrawing : public testing::TestWithParam<ImageCase> {};

// Draws the sprite along both paths on equal backgrounds and compares every pixel with a value
// worked out from the letters, so the two paths cannot agree on the same mistake.
TEST_P(TransparentDrawing, BothPathsLeaveOutExactlyTheTopLeftColour) {
  const ImageCase& c = GetParam();
  std::unique_ptr<PBitmap> sprite = spriteFrom(c.rows);
  const int w = int(strlen(c.rows[0])), h = int(c.rows.size());
  Canvas byTransparentBlt(16, 12), byMask(16, 12);
  paintBackground(byTransparentBlt);
  paintBackground(byMask);
  const DWORD objects = gdiObjectCount();
  // The last argument is false because the unique_ptr keeps ownership of the sprite.
  PTraspBitmap drawing(sprite.get(), c.at, false);
  drawing.drawWithTransparentBlt(byTransparentBlt.dc(), *sprite);
  drawing.drawWithMask(byMask.dc(), *sprite);
  EXPECT_EQ(objects, gdiObjectCount());
  const char key = c.rows[0][0];
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Maps the canvas pixel back into the sprite. With the sprite at 3,2, pixel 4,3 is letter
      // 1,1, an R to be drawn, while 5,4 is letter 2,2, an M inside the figure where the
      // background must show.
      const int sx = x - c.at.x, sy = y - c.at.y;
      std::uint32_t expected = backgroundPixel(x, y);
      // The bounds are tested first, as the rows may be indexed only inside the sprite.
      if (sx >= 0 && sy >= 0 && sx < w && sy < h && c.rows[sy][sx] != key)
        expected = kColours.at(c.rows[sy][sx]);
      EXPECT_EQ(expected, byTransparentBlt.at(x, y)) << "TransparentBlt at " << x << "," << y;
      EXPECT_EQ(expected, byMask.at(x, y)) << "mask at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, TransparentDrawing, testing::ValuesIn(imageCases()),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                           // Labels become test names, so they may hold only letters, digits and
                           // underscores.
                           return std::string(info.param.label);
                         });

TEST(PTraspBitmap, DrawUsesThePathOfTheSystemWithTheSameResult) {
  std::unique_ptr<PBitmap> sprite = spriteFrom(imageCases()[0].rows);
  Canvas viaDraw(16, 12), viaTransparentBlt(16, 12);
  paintBackground(viaDraw);
  paintBackground(viaTransparentBlt);
  PTraspBitmap drawing(sprite.get(), POINT{4, 3}, false);
  drawing.draw(viaDraw.dc());
  drawing.drawWithTransparentBlt(viaTransparentBlt.dc(), *sprite);
  EXPECT_EQ(viaTransparentBlt.pixels(), viaDraw.pixels());
  // Equal canvases alone would also pass if neither call drew anything. With the sprite at 4,3,
  // pixel 5,4 is its first red one, and the background there is a different colour.
  EXPECT_NE(rgbPixel(200, 0, 0), backgroundPixel(5, 4));
  EXPECT_EQ(rgbPixel(200, 0, 0), viaDraw.at(5, 4));
}

TEST(PTraspBitmap, WithoutAnImageDrawsNothingAndCoversNothing) {
  PBitmap none(nullptr);
  struct Case {
    const char* label;
    PBitmap* bitmap;
  };
  for (Case c : {Case{"null bitmap", nullptr}, Case{"bitmap without image", &none}}) {
    Canvas canvas(8, 8);
    paintBackground(canvas);
    std::vector<std::uint32_t> before = canvas.pixels();
    PTraspBitmap drawing(c.bitmap, POINT{1, 1}, false);
    drawing.draw(canvas.dc());
    EXPECT_EQ(before, canvas.pixels()) << c.label;
    // Starts from values that are neither zero nor the position, so the zeros below must have been
    // written by getRect.
    RECT r{9, 9, 9, 9};
    RECT& returned = drawing.getRect(r);
    EXPECT_EQ(&r, &returned);
    EXPECT_EQ(0, r.left) << c.label;
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(0, r.right);
    EXPECT_EQ(0, r.bottom);
  }
}

// Right and bottom are exclusive: the 3 x 2 sprite at -5,7 ends at -5 + 3 = -2 and 7 + 2 = 9. A
// negative position is kept, not cut off at zero.
TEST(PTraspBitmap, GetRectIsThePositionAndTheImageSize) {
  std::unique_ptr<PBitmap> sprite = spriteFrom({"MRR", "RRR"});
  PTraspBitmap drawing(sprite.get(), POINT{-5, 7}, false);
  RECT r{};
  drawing.getRect(r);
  EXPECT_EQ(-5, r.left);
  EXPECT_EQ(7, r.top);
  EXPECT_EQ(-2, r.right);
  EXPECT_EQ(9, r.bottom);
}

// GetObjectType tells a live bitmap handle from a deleted one, for which it returns 0.
TEST(PTraspBitmap, DeletesItsBitmapOnlyWhenItOwnsIt) {
  const DWORD objects = gdiObjectCount();
  std::unique_ptr<PBitmap> kept = spriteFrom({"MR"});
  { PTraspBitmap borrowing(kept.get(), POINT{0, 0}, false); }
  EXPECT_EQ(DWORD(OBJ_BITMAP), GetObjectType(kept->handle));
  PBitmap* owned = spriteFrom({"MR"}).release();
  // The handle is noted now, because the PBitmap is gone once the owning object ends.
  HBITMAP ownedHandle = owned->handle;
  { PTraspBitmap owning(owned, POINT{0, 0}, true); }
  // Checked before any new GDI object is made, since Windows may give a freed handle value out
  // again.
  EXPECT_EQ(0u, GetObjectType(ownedHandle));
  // The kept sprite must be freed as well before the count can return to its starting value.
  kept.reset();
  EXPECT_EQ(objects, gdiObjectCount());
}

}  // namespace
