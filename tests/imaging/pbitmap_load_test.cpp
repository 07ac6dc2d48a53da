// Loading images with PBitmap: every sample format, placeable metafiles with good and bad
// headers, the ".wmf" name rule, files that are missing or not images, and what loading leaves
// behind (GDI objects, COM).
#include "imaging/PBitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/buttonFace.h"
#include "ole/canvas.h"
#include "ole/metafile_writers.h"
#include "support/temp_folder.h"

namespace {

// The default key colour: samples() names another key for moon.jpg alone, and pixels of this
// colour are compared exactly there.
constexpr std::uint32_t kMagenta = rgbPixel(255, 0, 255);
// The JPEG's key is white, a grey: its flat blocks decode to exactly that colour everywhere.
constexpr std::uint32_t kJpegKey = rgbPixel(255, 255, 255);

// Wine's IPicture::Render places a metafile in a DC under MM_HIMETRIC as if the destination
// were in device units, so the picture lands outside the bitmap; our layer honours the DC's
// mapping. Only the background can be compared there.
#ifdef _WIN32
constexpr bool kRenderHonoursMapping = false;
#else
// With true, the wrong-checksum pass of APlaceableMetafileLiesOnTheButtonFace checks the blue
// squares as well as the background.
constexpr bool kRenderHonoursMapping = true;
#endif

// One pixel to check, counted from the image's top-left corner.
struct Point {
  int x, y;
  std::uint32_t pixel;
};

struct SampleCase {
  const WCHAR* name;
  int tolerance;  // per channel: JPEG is lossy
  // Replaces key by the current button-face colour in the corner check, because the icon's
  // transparent pixels take the background they are drawn on.
  bool icon;
  std::vector<Point> figure;
  std::uint32_t key = kMagenta;  // in both left corners
};

// Compares the three colour bytes one at a time and ignores the top byte. The casts to int keep a
// negative difference from wrapping round. With a tolerance of 4, 0xFA against 0xF6 passes and
// 0xFA against 0xF5 fails.
bool closeTo(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// Used on both sides of a comparison so that a failure prints colours as RRGGBB instead of decimal
// numbers. Even a pixel with its top byte set needs eight digits and a terminator, which fit in
// the buffer.
std::string hex(std::uint32_t pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x", unsigned(pixel));
  return text;
}

// A distinctive button-face colour while a test runs, so that the metafile background is
// recognisable; the process value comes back afterwards.
class ButtonFace {
 public:
  // The initialiser saves the old colour before the body overwrites it. The object has to be
  // declared before the image is loaded and live until the last read of buttonFaceColor.
  explicit ButtonFace(COLORREF colour) : saved_(buttonFaceColor) { buttonFaceColor = colour; }
  ~ButtonFace() { buttonFaceColor = saved_; }

 private:
  COLORREF saved_;
};

// Points were chosen inside the 128 x 128 picture, so the test can index with them unchecked. Some
// lie on the key colour away from the left corners, such as 64,4 in heart.png, to show that the
// background is even there too.
const std::vector<SampleCase>& samples() {
  static const std::vector<SampleCase> cases = {
      {TEXT("ball.bmp"), 0, false,
       {{64, 64, rgbPixel(0x1e, 0x54, 0xb0)},
        {40, 40, rgbPixel(0xc5, 0xff, 0xff)},
        {64, 110, rgbPixel(0x0a, 0x1b, 0x39)}}},
      {TEXT("star.bmp"), 0, false,
       {{64, 68, rgbPixel(255, 210, 0)},
        {110, 52, rgbPixel(240, 120, 0)},
        {56, 56, rgbPixel(255, 255, 255)}}},
      {TEXT("heart.png"), 0, false,
       {{64, 70, rgbPixel(220, 30, 60)}, {40, 38, rgbPixel(255, 200, 210)}, {64, 4, kMagenta}}},
      {TEXT("moon.jpg"), 4, false,
       {{30, 90, rgbPixel(250, 230, 140)}, {32, 66, rgbPixel(215, 195, 110)}, {64, 64, kJpegKey}},
       kJpegKey},
      {TEXT("flower.gif"), 0, false,
       {{64, 56, rgbPixel(255, 215, 0)},
        {94, 56, rgbPixel(255, 110, 180)},
        {64, 100, rgbPixel(40, 160, 60)}}},
      {TEXT("gem.ico"), 0, true,
       {{64, 30, rgbPixel(140, 235, 255)},
        {30, 60, rgbPixel(30, 120, 220)},
        {64, 90, rgbPixel(70, 170, 240)}}},
      {TEXT("fish.wmf"), 0, false,
       {{60, 80, rgbPixel(255, 140, 0)},
        {110, 64, rgbPixel(255, 140, 0)},
        {32, 56, rgbPixel(255, 255, 255)},
        {38, 56, rgbPixel(0, 0, 0)},
        {124, 4, kMagenta}}},
  };
  return cases;
}

class SampleLoading : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleLoading, HasItsSizeItsFigureAndTheKeyColourInBothLeftCorners) {
  const SampleCase& sample = GetParam();
  // Set before the load, since the background is painted while loading, and still in force when
  // the expected icon key is read below.
  ButtonFace face(RGB(10, 200, 30));
  // Counted outside the inner block, so that the image is destroyed before the second count and
  // anything still alive is a leak.
  const DWORD objects = gdiObjectCount();
  {
    PBitmap image(besideProgram(WString(TEXT("samples\\")) + sample.name).c_str());
    ASSERT_NE(nullptr, image.handle);
    EXPECT_TRUE(image.owns);
    SIZE size = image.getSize();
    EXPECT_EQ(128, size.cx);
    EXPECT_EQ(128, size.cy);
    int w, h;
    std::vector<std::uint32_t> pixels = bitmapPixels(image.handle, w, h);
    // Stops the test on a wrong size, because the indexing below relies on 128 full rows of 128
    // pixels.
    ASSERT_EQ(size_t(128 * 128), pixels.size());
    for (const Point& p : sample.figure) {
      // Rows follow each other from the top: the point 64,110 is element 110 * 128 + 64 = 14144.
      std::uint32_t got = pixels[size_t(p.y) * w + p.x];
      EXPECT_TRUE(closeTo(p.pixel, got, sample.tolerance))
          << "at " << p.x << "," << p.y << ": " << hex(got) << " instead of " << hex(p.pixel);
    }
    // An icon is drawn on the button face: its transparent pixels show that colour.
    const std::uint32_t key = sample.icon ? pixelOf(buttonFaceColor) : sample.key;
    EXPECT_EQ(hex(key), hex(pixels[0]));
    // The first pixel of the last row, element 127 * 128 = 16256.
    EXPECT_EQ(hex(key), hex(pixels[size_t(127) * w]));
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

INSTANTIATE_TEST_SUITE_P(EverySample, SampleLoading, testing::ValuesIn(samples()),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                           // Test names may hold only letters, digits and underscores, so ball.bmp
                           // becomes ball_bmp.
                           std::string name = toUtf8(info.param.name);
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

TEST(PBitmapLoading, AWindowsBitmapBecomesADibSection) {
  PBitmap image(besideProgram(TEXT("samples\\ball.bmp")).c_str());
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION for a DIB section; for a device-dependent bitmap it would
  // return the smaller size of a BITMAP and leave the rest zero.
  EXPECT_EQ(int(sizeof section), GetObjectW(image.handle, sizeof section, &section));
  EXPECT_NE(nullptr, section.dsBm.bmBits);
}

TEST(PBitmapLoading, LeavesComUninitialisedAsItFoundIt) {
  for (const WCHAR* name : {TEXT("samples\\moon.jpg"), TEXT("samples\\fish.wmf")}) {
    // The image is still alive when COM is probed below, so the result shows what the load itself
    // left, not what the destructor tidied.
    PBitmap image(besideProgram(name).c_str());
    EXPECT_NE(nullptr, image.handle);
    // S_OK, not S_FALSE: the load left no initialisation behind on this thread.
    EXPECT_EQ(S_OK, CoInitialize(nullptr)) << toUtf8(name);
    // Balances the probe; without it the second file would get S_FALSE even after a clean load.
    CoUninitialize();
  }
}

TEST(PBitmapLoading, LeavesTheCallersComInitialisationInPlace) {
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  PBitmap image(besideProgram(TEXT("samples\\moon.jpg")).c_str());
  EXPECT_NE(nullptr, image.handle);
  // Still initialised once: the load undid only its own initialisation.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  // Two calls, because an initialisation that returns S_FALSE counts as well and needs its own
  // CoUninitialize. The S_OK that follows proves that the count had come down to zero.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  CoUninitialize();
}

TEST(PBitmapLoading, FilesThatAreNotImagesGiveNoImage) {
  TempFolder folder;
  struct Case {
    const WCHAR* label;
    WString path;
  };
  const std::vector<Case> cases = {
      {TEXT("a missing file"), folder.file(TEXT("missing.png"))},
      {TEXT("an empty file"), folder.write(TEXT("empty.jpg"), std::string())},
      {TEXT("a text file"), folder.write(TEXT("notes.bmp"), std::string("just some words\r\n"))},
      {TEXT("a missing metafile"), folder.file(TEXT("gone.wmf"))},
  };
  const DWORD objects = gdiObjectCount();
  // A failed load must leave an object that can still be used: no handle, a size of 0 x 0, and a
  // draw that reports false.
  for (const Case& c : cases) {
    PBitmap image(c.path.c_str());
    EXPECT_EQ(nullptr, image.handle) << toUtf8(c.label);
    SIZE size = image.getSize();
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
    EXPECT_FALSE(image.draw(nullptr, POINT{0, 0}));
  }
  // Still in scope at the count below, so an object made from a null path must hold no GDI object
  // either.
  PBitmap none(nullptr);
  EXPECT_EQ(nullptr, none.handle);
  EXPECT_EQ(objects, gdiObjectCount());
}

// A 1280 x 1280 unit metafile that paints a blue square into its top-left and its
// bottom-right quarter and nothing else. The squares reach the window's corners, so the
// picture's bounds are its window whichever way it is played.
std::vector<unsigned char> cornerSquares(bool rightChecksum) {
  // Ten units make one pixel: 1280 units at 960 to the inch are 4/3 inch, or 128 pixels at 96 dpi.
  // The null pen is object 0 and the brush object 1, in order of creation. A rectangle without an
  // outline falls short at its right and bottom edges, so the second one runs on to 1290, one
  // pixel past the window.
  WmfWriter wmf;
  wmf.setMapMode(MM_ANISOTROPIC)
      .setWindowOrg(0, 0)
      .setWindowExt(1280, 1280)
      .createPen(PS_NULL, 0, 0)
      .createBrush(BS_SOLID, RGB(0, 0, 255))
      .selectObject(0)
      .selectObject(1)
      .rectangle(0, 0, 640, 640)
      .rectangle(640, 640, 1290, 1290);
  return wmf.placeable(2, RECT{0, 0, 1280, 1280}, 960, rightChecksum);  // 128 x 128 pixels
}

TEST(PBitmapLoading, APlaceableMetafileLiesOnTheButtonFace) {
  ButtonFace face(RGB(10, 200, 30));
  TempFolder folder;
  const DWORD objects = gdiObjectCount();
  // The same records are loaded by two routes: the good header lets them be played directly, the
  // bad checksum makes the load fall back on the picture object. Size and background must agree in
  // both.
  for (bool rightChecksum : {true, false}) {
    SCOPED_TRACE(rightChecksum ? "right checksum: played from its records"
                               : "wrong checksum: drawn by the picture");
    PBitmap image(folder.write(TEXT("squares.wmf"), cornerSquares(rightChecksum)).c_str());
    ASSERT_NE(nullptr, image.handle);
    SIZE size = image.getSize();
    EXPECT_EQ(128, size.cx);
    EXPECT_EQ(128, size.cy);
    int w, h;
    std::vector<std::uint32_t> pixels = bitmapPixels(image.handle, w, h);
    ASSERT_EQ(size_t(128 * 128), pixels.size());
    // Hides the ButtonFace object of the same name inside the loop; that object still restores the
    // colour at the end of the test.
    const std::uint32_t face = pixelOf(buttonFaceColor);
    // Points in the top-right and bottom-left quarters, which the records leave unpainted. A
    // picture turned upside down would put blue here and fail.
    for (POINT p : {POINT{100, 20}, POINT{20, 100}, POINT{120, 8}, POINT{8, 120}})
      EXPECT_EQ(hex(face), hex(pixels[size_t(p.y) * w + p.x])) << p.x << "," << p.y;
    if (rightChecksum || kRenderHonoursMapping) {
      // The squares meet at pixel 64 (640 units). The points 4,4 and 123,123 lie near the outer
      // corners, so a shrunken or shifted picture is noticed too.
      for (POINT p : {POINT{20, 20}, POINT{100, 100}, POINT{4, 4}, POINT{123, 123}})
        EXPECT_EQ(hex(rgbPixel(0, 0, 255)), hex(pixels[size_t(p.y) * w + p.x])) << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

TEST(PBitmapLoading, AMetafileNamedInCapitalsTakesThePlaceablePath) {
  TempFolder folder;
  std::vector<unsigned char> fish = readWholeFile(besideProgram(TEXT("samples\\fish.wmf")));
  PBitmap image(folder.write(TEXT("FISH.WMF"), fish).c_str());
  ASSERT_NE(nullptr, image.handle);
  int w, h;
  std::vector<std::uint32_t> pixels = bitmapPixels(image.handle, w, h);
  ASSERT_EQ(size_t(128 * 128), pixels.size());
  // The same orange and black points as for fish.wmf in samples(), so the capitals may change
  // nothing in the result.
  EXPECT_EQ(hex(rgbPixel(255, 140, 0)), hex(pixels[size_t(80) * w + 60]));
  EXPECT_EQ(hex(rgbPixel(0, 0, 0)), hex(pixels[size_t(56) * w + 38]));
}

TEST(PBitmapLoading, NamesOfThreeCharactersOrFewerLoadWithoutTheMetafilePath) {
  TempFolder folder;
  std::vector<unsigned char> fish = readWholeFile(besideProgram(TEXT("samples\\fish.wmf")));
  std::vector<unsigned char> star = readWholeFile(besideProgram(TEXT("samples\\star.bmp")));
  // None of these names ends in .wmf, not even "wmf", which lacks the dot. The fish must then load
  // by its contents, with its size intact.
  for (const WCHAR* name : {TEXT("wmf"), TEXT("f"), TEXT("a.w")}) {
    PBitmap image(folder.write(name, fish).c_str());
    SIZE size = image.getSize();
    EXPECT_EQ(128, size.cx) << toUtf8(name);
    EXPECT_EQ(128, size.cy) << toUtf8(name);
  }
  PBitmap bitmap(folder.write(TEXT("s.b"), star).c_str());
  EXPECT_EQ(128, bitmap.getSize().cx);
}

TEST(PBitmapMetafileName, EndsInWmfInAnyCaseAndNeedsFourCharacters) {
  struct Case {
    const WCHAR* name;
    bool metafile;
  };
  // The edges of the rule: ".wmf" alone is just long enough, "fishwmf" has no dot, and in
  // "fish.wmf.bmp" the ending that counts is the last one.
  const Case cases[] = {
      {TEXT("fish.wmf"), true},       {TEXT("FISH.WMF"), true},    {TEXT("x.WmF"), true},
      {TEXT(".wmf"), true},           {TEXT("c:\\a\\b.wmf"), true}, {TEXT("wmf"), false},
      {TEXT("mf"), false},            {TEXT(""), false},           {TEXT("fish.wmf.bmp"), false},
      {TEXT("fish.emf"), false},      {TEXT("fishwmf"), false},     {TEXT("a.wm"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.metafile, pbitmap::hasMetafileExtension(c.name)) << toUtf8(c.name);
  EXPECT_FALSE(pbitmap::hasMetafileExtension(nullptr));
}

TEST(PBitmapPlaceableMetafile, NeedsTheKeyAndTheChecksum) {
  TempFolder folder;
  std::vector<unsigned char> good = cornerSquares(true);
  std::vector<unsigned char> wrongKey = good;
  // The checksum is the exclusive or of the header's first ten 16-bit words and sits in bytes 20
  // and 21. Byte 3 is the high half of a key word, so flipping a bit there flips the same bit in
  // byte 21.
  wrongKey[3] ^= 0x10;
  // The key is part of the checksum: mend it so that only the key is wrong.
  wrongKey[21] ^= 0x10;
  std::vector<unsigned char> badRecords = good;
  // The placeable header takes 22 bytes; the standard header's size field starts two bytes after
  // it. Key and checksum stay right, so the refusal has to come from converting the records.
  badRecords[22 + 2] = 0x77;  // header size in words: not 9
  badRecords[22 + 3] = 0x77;
  struct Case {
    const WCHAR* label;
    std::vector<unsigned char> bytes;
    bool played;
  };
  const std::vector<Case> cases = {
      {TEXT("a good header"), good, true},
      {TEXT("a wrong checksum"), cornerSquares(false), false},
      {TEXT("a wrong key"), wrongKey, false},
      {TEXT("shorter than its header"), std::vector<unsigned char>(good.begin(), good.begin() + 21),
       false},
      {TEXT("records that do not convert"), badRecords, false},
  };
  Canvas canvas(128, 128, rgbPixel(1, 2, 3));
  SetMapMode(canvas.dc(), MM_HIMETRIC);
  // 128 pixels at 96 dpi are 128 / 96 * 2540 = 3386.67 hundredths of a millimetre, rounded to
  // 3387. The bottom is negative because y grows upwards under MM_HIMETRIC.
  const RECT frame{0, 0, 3387, -3387};
  for (const Case& c : cases) {
    WString path = folder.write(TEXT("case.wmf"), c.bytes);
    // Repainted for each case, so that blue from an earlier success cannot pass for this one's.
    canvas.fill(rgbPixel(1, 2, 3));
    EXPECT_EQ(c.played, pbitmap::playPlaceableMetafile(path.c_str(), canvas.dc(), frame))
        << toUtf8(c.label);
    // The point 32,32 is in the middle of the top-left square. After a refusal it must keep the
    // fill: a failed play may not have drawn there, since the caller goes on to another way of
    // drawing.
    EXPECT_EQ(c.played ? rgbPixel(0, 0, 255) : rgbPixel(1, 2, 3), canvas.at(32, 32))
        << toUtf8(c.label);
  }
  EXPECT_FALSE(pbitmap::playPlaceableMetafile(folder.file(TEXT("none.wmf")).c_str(),
                                              canvas.dc(), frame));
}

TEST(PBitmapPictureFile, LoadsWhatThePictureLoaderAccepts) {
  TempFolder folder;
  const DWORD objects = gdiObjectCount();
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  // A non-null dummy, which must never be dereferenced; it shows whether the function really
  // writes its output.
  IPicture* picture = reinterpret_cast<IPicture*>(1);
  EXPECT_TRUE(pbitmap::loadPictureFile(besideProgram(TEXT("samples\\moon.jpg")).c_str(), &picture));
  ASSERT_NE(nullptr, picture);
  SHORT type = 0;
  EXPECT_EQ(S_OK, picture->get_Type(&type));
  EXPECT_EQ(PICTYPE_BITMAP, type);
  // The caller owns the returned reference, and has to let it go before COM is closed and the GDI
  // objects are counted.
  picture->Release();
  for (const WString& path : {folder.file(TEXT("missing.jpg")),
                              folder.write(TEXT("empty.jpg"), std::string()),
                              folder.write(TEXT("words.jpg"), std::string("not a picture"))}) {
    // Set again for each file, so that the null expected below can come only from this failed
    // call.
    picture = reinterpret_cast<IPicture*>(1);
    EXPECT_FALSE(pbitmap::loadPictureFile(path.c_str(), &picture)) << toUtf8(path);
    EXPECT_EQ(nullptr, picture);
  }
  CoUninitialize();
  EXPECT_EQ(objects, gdiObjectCount());
}

}  // namespace
