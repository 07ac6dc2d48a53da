// Fitting pictures to the screen: the size rule, the key-aware area average and orientation,
// then through PBitmap with files as cameras and other programs write them.
#include "imaging/fitting.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/PBitmap.h"
#include "ole/canvas.h"
#include "support/temp_folder.h"
#include "support/wine.h"

namespace {

using fitting::Pixels;

// The factor is the smaller of bound over picture on the two axes, capped at one. For 4000 x 3000
// in 1280 x 720 the candidates are 0.32 and 0.24, and 0.24 gives 960 x 720. Sides round to the
// nearest pixel: 800 x 0.096 = 76.8 becomes 77, and 800 x 0.054 = 43.2 becomes 43.
TEST(FittedSize, ScalesDownByTheOneFactorThatFitsAndNeverUp) {
  struct Case {
    SIZE picture, bound, expected;
  };
  const Case cases[] = {
      {{4000, 3000}, {1280, 720}, {960, 720}},     // height decides
      {{8000, 6000}, {1920, 1080}, {1440, 1080}},
      {{20000, 800}, {1920, 1080}, {1920, 77}},    // a panorama: width decides
      {{800, 20000}, {1920, 1080}, {43, 1080}},
      {{1920, 1080}, {1920, 1080}, {1920, 1080}},  // exactly the screen
      {{640, 480}, {1920, 1080}, {640, 480}},      // smaller: never enlarged
      {{100000, 1}, {1920, 1080}, {1920, 1}},      // at least one pixel a side
      {{3000, 3000}, {1920, 1080}, {1080, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.cx << " x " << c.picture.cy << " in " << c.bound.cx << " x "
                                    << c.bound.cy);
    const SIZE fitted = fitting::fittedSize(c.picture, c.bound);
    EXPECT_EQ(c.expected.cx, fitted.cx);
    EXPECT_EQ(c.expected.cy, fitted.cy);
  }
}

// Calls pixel in row order from the top, so the value for (x, y) ends up at data[y * width + x].
// The parameter is a plain function pointer: a lambda passed here must capture nothing.
Pixels filled(LONG width, LONG height, std::uint32_t (*pixel)(LONG, LONG)) {
  Pixels p;
  p.width = width;
  p.height = height;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) p.data.push_back(pixel(x, y));
  return p;
}

// areaAverage takes no key argument, so the key can reach it only through the picture itself.
// keyedDisc therefore has to leave this colour in the corners.
constexpr std::uint32_t kKey = 0xFF00FF;

// Red inside a circle, a blue ring around it, the key outside.
std::uint32_t keyedDisc(LONG x, LONG y) {
  // Squared distances from the centre spare a square root: 90 and 120 become 8100 and 14400. A
  // corner lies at 45000 and the middle of an edge at 22500, so the key surrounds the whole disc.
  const long dx = x - 150, dy = y - 150, r2 = dx * dx + dy * dy;
  if (r2 < 90 * 90) return 0xFF0000;
  if (r2 < 120 * 120) return 0x0000FF;
  return kKey;
}

// A third of the size makes every result pixel stand for a 3 x 3 block, and blocks on the outer
// circle hold both ring and key. Each must come out as exactly the key or as a mix without any of
// it.
TEST(AreaAverage, AKeyedSpriteScaledByAThirdHasNoKeyColouredFringe) {
  const Pixels source = filled(300, 300, keyedDisc);
  const Pixels small = fitting::areaAverage(source, SIZE{100, 100});
  ASSERT_EQ(100, small.width);
  ASSERT_EQ(100, small.height);
  // keyed should be near 4973 of the 10000 pixels. The slack of 150 is for blocks on the circle,
  // which may fall to either side.
  int keyed = 0, blended = 0;
  for (std::uint32_t p : small.data) {
    if (p == kKey) {
      ++keyed;
      continue;
    }
    // Every other pixel mixes red and blue only: a share of the key would lift red + blue
    // above 255 or bring in its own mix.
    const int red = int(p >> 16), green = int(p >> 8 & 0xFF), blue = int(p & 0xFF);
    // The key has no green either, so this catches foreign colours but not a share of the key. The
    // sum below does that.
    EXPECT_EQ(0, green);
    // Five red and four blue pixels of nine give 142 + 113 = 255, and rounding may cost one. One
    // key pixel among eight blue ones would give about 28 + 255 = 283.
    if (std::abs(red + blue - 255) > 1) ++blended;
  }
  EXPECT_EQ(0, blended);
  // The key keeps about the area it had: 1 - pi 120^2 / 300^2 of the pixels.
  EXPECT_NEAR(10000 * (1 - 3.14159 * 120 * 120 / (300.0 * 300.0)), keyed, 150);
}

TEST(AreaAverage, MeansBlocksKeepsCornersAndMovesMeansOffTheKeys) {
  // 2 x 2 blocks of two greys halve into their mean.
  const Pixels checks = filled(8, 4, [](LONG x, LONG y) -> std::uint32_t {
    // The two left corners hold different colours, and both must survive exactly. The right
    // corners are plain greys, and the top right block is still expected to be averaged like its
    // neighbours.
    if (x < 2) return y < 2 ? 0x102030 : 0x302010;  // the corners' blocks: the keys
    // Any 2 x 2 block of this chequer has two pixels of each grey, so the mean is (0x40 + 0x80) /
    // 2 = 0x60 in every channel.
    return (x + y) % 2 ? 0x404040 : 0x808080;
  });
  const Pixels half = fitting::areaAverage(checks, SIZE{4, 2});
  EXPECT_EQ(0x102030u, half.at(0, 0));
  for (LONG x = 1; x < 4; ++x) EXPECT_EQ(0x606060u, half.at(x, 0)) << x;
  EXPECT_EQ(0x302010u, half.at(0, 1));
  // A mean that lands on a key is moved one step off it.
  const Pixels stripes = filled(6, 2, [](LONG x, LONG) -> std::uint32_t {
    if (x < 2) return 0x646464;                       // the key, both corners
    // Red and green equal the key's already, and blue averages (0x63 + 0x65) / 2 = 0x64. Left
    // there, an ordinary pixel would turn transparent.
    return x % 2 ? 0x646465 : 0x646463;               // means exactly the key
  });
  const Pixels moved = fitting::areaAverage(stripes, SIZE{3, 1});
  EXPECT_EQ(0x646464u, moved.at(0, 0));
  // Which way the mean moves is left open: the test asks only that it differs from the key.
  for (LONG x = 1; x < 3; ++x) EXPECT_NE(0x646464u, moved.at(x, 0)) << x;
}

// Orientations 5 to 8 are stored 2 wide and 3 high. Number 6, for instance, has the rows c f / b e
// / a d, and a quarter turn clockwise makes its left column, read upwards, the top row a b c.
TEST(Orientation, EachOfTheEightMakesTheSamePictureUpright) {
  // The upright picture, 3 x 2: a b c / d e f.
  const std::uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
  struct Case {
    int orientation;
    LONG width, height;
    std::vector<std::uint32_t> stored;
  };
  const Case cases[] = {
      {1, 3, 2, {a, b, c, d, e, f}},
      {2, 3, 2, {c, b, a, f, e, d}},
      {3, 3, 2, {f, e, d, c, b, a}},
      {4, 3, 2, {d, e, f, a, b, c}},
      {5, 2, 3, {a, d, b, e, c, f}},
      {6, 2, 3, {c, f, b, e, a, d}},
      {7, 2, 3, {f, c, e, b, d, a}},
      {8, 2, 3, {d, a, e, b, f, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.orientation);
    Pixels p;
    p.width = k.width;
    p.height = k.height;
    p.data = k.stored;
    fitting::orient(p, k.orientation);
    // data is one flat sequence, so comparing it alone would miss a width and height that were not
    // exchanged.
    EXPECT_EQ(3, p.width);
    EXPECT_EQ(2, p.height);
    EXPECT_EQ((std::vector<std::uint32_t>{a, b, c, d, e, f}), p.data);
  }
}

// Compares the three colour bytes one by one and ignores the top byte. Comparing whole numbers
// would mislead: 0x0000FF and 0x000100 differ by one, yet their blues differ by 255.
bool closeTo(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// The fixtures of tools/make-photo-fixtures.py: the same upright picture stored for each
// orientation, with the orientation in its EXIF block.
TEST(PhotoLoading, TheEightExifOrientationsOfOneJpegGiveTheSameUprightPixels) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    WCHAR name[64];
    wsprintfW(name, TEXT("fixtures\\photos\\orient-%d.jpg"), orientation);
    PBitmap photo(besideProgram(name).c_str());
    ASSERT_NE(nullptr, photo.handle);
    // Orientation 1 is checked in full even under Wine. The skip leaves the whole test, so the
    // later orientations are not tried after it.
    if (runningUnderWine() && orientation > 1 && photo.report.orientation == 1)
      GTEST_SKIP() << "Wine's JPEG decoder gives no EXIF metadata: the orientation is not read";
    EXPECT_EQ(orientation, photo.report.orientation);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = bitmapPixels(photo.handle, width, height);
    // Without the turn, orientations 5 to 8 would arrive as 24 x 32. The lookup below also relies
    // on rows of 32 pixels.
    ASSERT_EQ(32, width);
    ASSERT_EQ(24, height);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * 32 + std::size_t(x)]; };
    // The samples lie in different quarters, plus the mark near the top left corner, so a wrong
    // turn or mirroring shows as a wrong colour. The wide tolerance allows for JPEG being lossy.
    EXPECT_TRUE(closeTo(0x000000, at(3, 3), 40)) << std::hex << at(3, 3);  // the mark
    EXPECT_TRUE(closeTo(0xFF0000, at(10, 8), 40)) << std::hex << at(10, 8);
    EXPECT_TRUE(closeTo(0x00FF00, at(24, 4), 40)) << std::hex << at(24, 4);
    EXPECT_TRUE(closeTo(0x0000FF, at(6, 19), 40)) << std::hex << at(6, 19);
    EXPECT_TRUE(closeTo(0xFFFFFF, at(24, 19), 40)) << std::hex << at(24, 19);
  }
}

TEST(PhotoLoading, APanoramaWiderThan16384PixelsLoadsFittedToTheScreen) {
  PBitmap panorama(besideProgram(TEXT("fixtures\\photos\\panorama.png")).c_str());
  ASSERT_NE(nullptr, panorama.handle) << (panorama.report.failure ? toUtf8(panorama.report.failure) : "");
  // The bound comes from the machine running the test, so the expected size is computed: a bound
  // of 1920 x 1080 gives 1920 x 77.
  const SIZE expected = fitting::fittedSize(SIZE{20000, 800}, fitting::screenBound());
  const SIZE size = panorama.getSize();
  EXPECT_EQ(expected.cx, size.cx);
  EXPECT_EQ(expected.cy, size.cy);
  EXPECT_EQ(20000, panorama.report.stored.cx);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = bitmapPixels(panorama.handle, width, height);
  ASSERT_EQ(std::size_t(width) * std::size_t(height), pixels.size());
  // PNG is lossless, so the corner can be compared exactly. The sample inside the picture may be
  // off by 2 a channel.
  EXPECT_EQ(0x203040u, pixels[0]);
  EXPECT_TRUE(closeTo(0xE0C020, pixels[std::size_t(height / 2) * std::size_t(width) + std::size_t(width / 4)], 2));
}

TEST(PhotoLoading, AJpegLargerThanTheScreenIsFittedToIt) {
  PBitmap photo(besideProgram(TEXT("fixtures\\photos\\large.jpg")).c_str());
  ASSERT_NE(nullptr, photo.handle) << (photo.report.failure ? toUtf8(photo.report.failure) : "");
  const SIZE expected = fitting::fittedSize(SIZE{3200, 2400}, fitting::screenBound());
  const SIZE size = photo.getSize();
  ASSERT_EQ(expected.cx, size.cx);
  ASSERT_EQ(expected.cy, size.cy);
  EXPECT_EQ(3200, photo.report.stored.cx);
  EXPECT_EQ(2400, photo.report.stored.cy);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = bitmapPixels(photo.handle, width, height);
  auto at = [&](int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
  // The four samples sit in the middle of the quarters, away from the borders where scaling and
  // compression mix neighbouring colours.
  EXPECT_TRUE(closeTo(0xFF0000, at(width / 4, height / 4), 8)) << std::hex << at(width / 4, height / 4);
  EXPECT_TRUE(closeTo(0x00FF00, at(3 * width / 4, height / 4), 8));
  EXPECT_TRUE(closeTo(0x0000FF, at(width / 4, 3 * height / 4), 8));
  EXPECT_TRUE(closeTo(0xFFFFFF, at(3 * width / 4, 3 * height / 4), 8));
}

// A BMP twice the screen's size each way: through LoadImageW, then fitted.
TEST(PhotoLoading, ABitmapLargerThanTheScreenIsFittedAndOneThatFitsIsUnchanged) {
  const SIZE screen = fitting::screenBound();
  ASSERT_GT(screen.cx, 0);
  TempFolder folder;
  auto writeBmp = [&](const WString& name, LONG width, LONG height) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16, while 64 pixels fill 192 without padding.
    const std::uint32_t row = (std::uint32_t(width) * 3 + 3) & ~3u;
    Bytes file;
    file.u8('B').u8('M').u32(54 + row * std::uint32_t(height)).u32(0).u32(54);
    file.u32(40).i32(width).i32(height).u16(1).u16(24).u32(0).u32(row * std::uint32_t(height)).u32(0).u32(0).u32(0).u32(0);
    std::vector<unsigned char>& bytes = file.data();
    // resize fills with zeros, so the padding at the end of a row needs no writing of its own.
    bytes.resize(54 + std::size_t(row) * std::size_t(height));
    for (LONG y = 0; y < height; ++y)  // bottom-up: the first row is the bottom one
      for (LONG x = 0; x < width; ++x) {
        unsigned char* p = bytes.data() + 54 + std::size_t(y) * row + std::size_t(x) * 3;
        const bool left = x < width / 2;
        // BMP stores blue first, then green, then red. The colour depends on x alone, so these
        // pictures do not test the order of the rows.
        p[0] = left ? 0x00 : 0xFF, p[1] = 0x00, p[2] = left ? 0xFF : 0x00;  // red left, blue right
      }
    return folder.write(name, bytes);
  };
  PBitmap large(writeBmp(TEXT("large.bmp"), screen.cx * 2, screen.cy * 2).c_str());
  ASSERT_NE(nullptr, large.handle);
  const SIZE size = large.getSize();
  EXPECT_EQ(screen.cx, size.cx);
  EXPECT_EQ(screen.cy, size.cy);
  EXPECT_EQ(screen.cx * 2, large.report.stored.cx);
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels = bitmapPixels(large.handle, width, height);
  // Ten pixels in from either side the averaged blocks have a single colour, so the result must be
  // exact. With an odd screen width the middle column could mix red and blue.
  EXPECT_EQ(0xFF0000u, pixels[std::size_t(height / 2) * std::size_t(width) + 10]);
  EXPECT_EQ(0x0000FFu, pixels[std::size_t(height / 2) * std::size_t(width) + std::size_t(width) - 10]);

  PBitmap fits(writeBmp(TEXT("fits.bmp"), 64, 32).c_str());
  ASSERT_NE(nullptr, fits.handle);
  EXPECT_EQ(64, fits.getSize().cx);
  pixels = bitmapPixels(fits.handle, width, height);
  // Nothing is scaled here, so every pixel is compared, including both sides of the seam at column
  // 32.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(x < 32 ? 0xFF0000u : 0x0000FFu, pixels[std::size_t(y) * 64 + std::size_t(x)]) << x << "," << y;
}

// A JPEG that fits takes the Imaging Component now: the same pixels as OleLoadPicture gave.
TEST(PhotoLoading, AJpegThatFitsHasThePixelsOfThePictureLoader) {
  const WString path = besideProgram(TEXT("samples\\moon.jpg"));
  PBitmap photo(path.c_str());
  ASSERT_NE(nullptr, photo.handle);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IPicture* picture = nullptr;
  ASSERT_TRUE(pbitmap::loadPictureFile(path.c_str(), &picture));
  OLE_HANDLE handle = 0;
  ASSERT_TRUE(SUCCEEDED(picture->get_Handle(&handle)));
  int width = 0, height = 0, oleWidth = 0, oleHeight = 0;
  const std::vector<std::uint32_t> ours = bitmapPixels(photo.handle, width, height);
  // OLE_HANDLE is a 32-bit integer and goes through UINT_PTR to reach the width of a handle. The
  // bitmap belongs to the picture, so its pixels are copied out before Release, and Release comes
  // before CoUninitialize.
  std::vector<std::uint32_t> ole = bitmapPixels(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), oleWidth, oleHeight);
  picture->Release();
  CoUninitialize();
  ASSERT_EQ(oleWidth, width);
  ASSERT_EQ(oleHeight, height);
  // Only the picture loader's pixels lose their top byte. Ours are compared as they are, so that
  // byte must be zero in them.
  for (std::uint32_t& p : ole) p &= 0xFFFFFF;
  int differing = 0;
  // Counting gives one failure with the number of wrong pixels instead of a message for each. The
  // size checks above keep ole[i] in range.
  for (std::size_t i = 0; i < ours.size(); ++i) differing += ours[i] != ole[i];
  EXPECT_EQ(0, differing) << "of " << ours.size();
}

}  // namespace
