// The pictures that OleLoadPicture does not read on Windows, through the route their signature
// picks (the Imaging Component there, gdk-pixbuf here): the routing table, the header sizes,
// and the pixels of files made by ImageMagick, which must be the same on both products.
#include "imaging/PBitmap.h"
#include "imaging/pictureFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole/canvas.h"
#include "support/temp_folder.h"

namespace {

using pbitmap::PictureRoute;

// Taking int lets characters and values above 127 stand in one list without narrowing errors. The
// cast keeps the low eight bits.
std::vector<unsigned char> bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

// Copies the whole string, zero bytes included. A bare literal becomes a std::string only up to
// its first zero, which is why the TIFF and WebP cases pass an explicit length.
std::vector<unsigned char> ascii(const std::string& text) { return {text.begin(), text.end()}; }

// The first argument is taken by value, so a vector passed by name stays unchanged and the result
// can be assigned back to it.
std::vector<unsigned char> join(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<unsigned char> zeros(std::size_t n) { return std::vector<unsigned char>(n, 0); }

// The first bytes of each kind of file the loaders tell apart: its route, and whether it is a
// picture at all.
struct SignatureCase {
  const char* what;
  std::vector<unsigned char> data;
  // Files that are no picture have a route too: in these cases it is imagingComponent. The route
  // alone therefore does not tell whether a file can be read, and picture carries that answer.
  PictureRoute route;
  bool picture;
};

std::vector<SignatureCase> signatureCases() {
  // The signature " EMF" stands at offset 40, so 44 bytes are the least that hold it.
  std::vector<unsigned char> emf = zeros(44);
  emf[0] = 1;  // EMR_HEADER
  emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  std::vector<unsigned char> wmf = zeros(18);
  wmf[0] = 1, wmf[2] = 9;  // a memory metafile with a header of nine words
  std::vector<unsigned char> icon = join(bytes({0, 0, 1, 0, 1, 0, 16, 16, 0, 0}), zeros(12));
  // The directory is 6 bytes plus one entry of 16, which makes 22, and the offset field is at byte
  // 12 of the entry. The data ends right there, so recognition must work from the directory
  // without the image.
  icon[6 + 12] = 22;  // the image right after the directory
  std::vector<unsigned char> cursor = icon;
  // The type word is what separates the two formats: 1 is an icon, 2 a cursor.
  cursor[2] = 2;
  // An uncompressed TGA starts like a cursor but its directory does not read as one.
  std::vector<unsigned char> tga = join(bytes({0, 0, 2, 0, 0, 0, 0, 0}), zeros(14));
  // Read as a cursor, this is the reserved byte of the first entry, which should be zero. The
  // image count at offset 4 is zero as well, so the directory fails on both.
  tga[6 + 3] = 7;
  // ISO-BMFF: box size, "ftyp", major brand, minor version, compatible brands.
  auto ftyp = [](const std::string& major, const std::string& compatible) {
    // The box size covers four fields of four bytes and the compatible brands: "mif1heic" gives
    // 24. In the case of a brand past the end the box claims 16, so the "heic" after it must not
    // count.
    return join(bytes({0, 0, 0, int(16 + compatible.size())}), ascii("ftyp" + major + std::string(4, '\0') + compatible));
  };
  return {
      {"BMP", join(ascii("BM"), zeros(30)), PictureRoute::olePicture, true},
      {"ICO", icon, PictureRoute::olePicture, true},
      {"CUR", cursor, PictureRoute::olePicture, true},
      {"GIF87a", ascii("GIF87a\x10\0\x10\0"), PictureRoute::olePicture, true},
      {"GIF89a", ascii("GIF89a\x10\0\x10\0"), PictureRoute::olePicture, true},
      {"JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE0}), PictureRoute::imagingComponent, true},
      {"placeable WMF", bytes({0xD7, 0xCD, 0xC6, 0x9A, 0, 0}), PictureRoute::olePicture, true},
      {"standard WMF", wmf, PictureRoute::olePicture, true},
      {"EMF", emf, PictureRoute::olePicture, true},
      {"PNG", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), PictureRoute::imagingComponent, true},
      {"TIFF, little-endian", ascii(std::string("II*\0", 4)), PictureRoute::imagingComponent, true},
      {"TIFF, big-endian", ascii(std::string("MM\0*", 4)), PictureRoute::imagingComponent, true},
      {"WebP", ascii(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), PictureRoute::imagingComponent, true},
      {"HEIF", join(bytes({0, 0, 0, 0x18}), ascii("ftypheic")), PictureRoute::imagingComponent, true},
      {"HEIF, a brand among the compatible ones", ftyp("isom", "mif1heic"), PictureRoute::imagingComponent, true},
      {"AVIF", ftyp("avif", "mif1miaf"), PictureRoute::imagingComponent, true},
      {"AVIF sequence, compatible brand only", ftyp("msf1", "iso8avis"), PictureRoute::imagingComponent, true},
      {"MP4 video", ftyp("isom", "iso2mp41"), PictureRoute::imagingComponent, false},
      {"brand past the end of its box", join(ftyp("isom", ""), ascii("heic")), PictureRoute::imagingComponent, false},
      {"WAV", ascii(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), PictureRoute::imagingComponent, false},
      {"JPEG XR", bytes({0x49, 0x49, 0xBC, 0x01}), PictureRoute::imagingComponent, false},
      {"TGA", tga, PictureRoute::imagingComponent, false},
      {"text", ascii("not a picture"), PictureRoute::imagingComponent, false},
      {"one byte", bytes({'B'}), PictureRoute::imagingComponent, false},
      {"nothing", {}, PictureRoute::imagingComponent, false},
  };
}

// JPEG is the exception among the formats OleLoadPicture knows: it is expected to go to the
// Imaging Component. The empty case passes a size of zero, so the size has to be checked before
// any byte is read.
TEST(PictureRoute, TheFormatsOfOleLoadPictureStayWithItAndEveryOtherGoesToTheCodecs) {
  for (const SignatureCase& c : signatureCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.route, pbitmap::pictureRoute(c.data.data(), c.data.size()));
  }
}

// Several cases share their first bytes with a real picture: WAV has the RIFF of WebP, JPEG XR the
// II of TIFF, and MP4 the ftyp box of HEIF. The answer has to come from the bytes that follow.
TEST(PictureFile, IsTheSignatureOfAFormatThatALoaderReads) {
  for (const SignatureCase& c : signatureCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.picture, pbitmap::isPictureFile(c.data.data(), c.data.size()));
  }
}

TEST(PictureHeader, GivesTheSizeEachFormatClaimsBeforeAnyPixel) {
  std::vector<unsigned char> bmp = join(ascii("BM"), zeros(12 + 40));
  bmp[14] = 40;                       // BITMAPINFOHEADER
  // Little-endian: 0x4E20 is 20000.
  bmp[18] = 0x20, bmp[19] = 0x4E;     // width 20000
  // As a signed 32-bit number 0xFFFFB1E0 is -20000. The size is reported without the sign, and the
  // resulting 400 million pixels are too many to accept.
  bmp[22] = 0xE0, bmp[23] = 0xB1, bmp[24] = 0xFF, bmp[25] = 0xFF;  // height -20000: top-down
  std::vector<unsigned char> png = join(bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}),
                                        join(ascii("IHDR"), bytes({0, 0, 0x4E, 0x20, 0, 0, 0, 7, 8, 6, 0, 0, 0})));
  // JPEG: an APP0 segment, then the frame header: precision, height 300, width 400.
  std::vector<unsigned char> jpeg = join(bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0}),
                                         bytes({0xFF, 0xC2, 0, 11, 8, 0x01, 0x2C, 0x01, 0x90, 1, 1, 0x11, 0}));
  // TIFF, big-endian: one directory of two entries, ImageWidth LONG 70000, ImageLength SHORT 2.
  std::vector<unsigned char> tiff = bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 4, 0, 0, 0, 1, 0, 1,
                                           0x11, 0x70, 1, 1, 0, 3, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0});
  // An icon of two images, 16 x 16 and one whose own header claims 30000 x 2 (x 2 for its mask).
  std::vector<unsigned char> icon = bytes({0, 0, 1, 0, 2, 0});
  // The directory takes 6 + 2 x 16 = 38 bytes, so the first image of 40 bytes starts at 38 and the
  // second at 78.
  icon = join(icon, bytes({16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 38, 0, 0, 0}));
  // The entry gives 0 x 0, which in an icon directory stands for 256. The true size is found only
  // in the header of the image itself.
  icon = join(icon, bytes({0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 78, 0, 0, 0}));
  icon = join(icon, join(bytes({40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0}), zeros(28)));
  // 0x7530 is 30000, and the height of 4 counts picture and mask, which leaves 2. Width and height
  // are maximised separately: 30000 from this image and 16 from the first give the expected 30000
  // x 16.
  icon = join(icon, join(bytes({40, 0, 0, 0, 0x30, 0x75, 0, 0, 4, 0, 0, 0}), zeros(28)));
  struct Case {
    const char* what;
    std::vector<unsigned char> data;
    bool known;
    std::int64_t width, height;
    // Not the same as known: a file whose size cannot be read from its header is still acceptable
    // here, so this check does not reject it.
    bool acceptable;
  };
  const Case cases[] = {
      {"BMP, top-down", bmp, true, 20000, 20000, false},
      // Only the number of pixels is bounded: a panorama is fitted to the screen like any other.
      {"PNG", png, true, 20000, 7, true},
      {"GIF", join(ascii("GIF89a"), bytes({0x40, 0x01, 0xF0, 0x00})), true, 320, 240, true},
      {"JPEG", jpeg, true, 400, 300, true},
      {"TIFF", tiff, true, 70000, 2, true},
      {"ICO, the largest of its images", icon, true, 30000, 16, true},
      {"PNG cut short", join(bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), zeros(4)), false, 0, 0, true},
      {"JPEG without a frame header", bytes({0xFF, 0xD8, 0xFF, 0xD9}), false, 0, 0, true},
      {"text", ascii("not a picture at all"), false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t width = 0, height = 0;
    EXPECT_EQ(c.known, pbitmap::headerPictureSize(c.data.data(), c.data.size(), width, height));
    // When no size is found, the test makes no demand on what width and height hold.
    if (c.known) {
      EXPECT_EQ(c.width, width);
      EXPECT_EQ(c.height, height);
    }
    EXPECT_EQ(c.acceptable, pbitmap::headerSizeAcceptable(c.data.data(), c.data.size()));
  }
}

constexpr std::uint32_t kMagenta = rgbPixel(255, 0, 255);

// The pattern of tools/make-codec-fixtures.py as the saver must show it: transparency keyed.
std::uint32_t colourPattern(int x, int y) {
  // Must come before the test for x < 8, which would otherwise claim this corner as red.
  if (x < 4 && y < 4) return kMagenta;
  // This pixel and the next have partial alpha, 200 and 50. One must stay visible and the other
  // become the key, so the limit between them lies somewhere in that range.
  if (x == 12 && y == 9) return rgbPixel(0, 255, 0);  // alpha 200: opaque
  if (x == 13 && y == 9) return kMagenta;             // alpha 50: transparent
  if (x < 8) return rgbPixel(255, 0, 0);
  return y < 6 ? rgbPixel(0, 0, 255) : rgbPixel(255, 255, 255);
}
std::uint32_t opaquePattern(int x, int y) {
  const std::uint32_t p = colourPattern(x, y);
  // For a file without transparency. Both keyed spots turn red, including the single pixel at 13,
  // 9, which lies in the white area.
  return p == kMagenta ? rgbPixel(255, 0, 0) : p;
}
std::uint32_t greyPattern(int x, int) { return x < 8 ? 0 : rgbPixel(128, 128, 128); }
std::uint32_t greyAlphaPattern(int x, int y) { return x < 4 && y < 4 ? kMagenta : greyPattern(x, y); }

struct CodecFile {
  const WCHAR* name;
  // The expected colour is computed for a position, so files that store the same picture in
  // different ways share one function.
  std::uint32_t (*pattern)(int x, int y);
};

class CodecPictures : public testing::TestWithParam<CodecFile> {};

TEST_P(CodecPictures, ShowTheirPixelsWithTransparencyAsTheKey) {
  const CodecFile& file = GetParam();
  // Counted before loading and again after the inner block, whose end destroys the PBitmap. A
  // bitmap or other GDI object left behind by a decoder shows up as a difference.
  const DWORD objects = gdiObjectCount();
  {
    PBitmap picture(besideProgram(WString(TEXT("fixtures\\codecs\\")) + file.name).c_str());
    ASSERT_NE(nullptr, picture.handle) << "not loaded";
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = bitmapPixels(picture.handle, width, height);
    // Both sizes must hold before the loop, since the index assumes rows of 16 pixels.
    ASSERT_EQ(16, width);
    ASSERT_EQ(12, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(file.pattern(x, y), pixels[std::size_t(y) * 16 + x] & 0xFFFFFF) << "at " << x << ", " << y;
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

// The file png-named.jpg is expected to show transparency, which JPEG cannot store: it passes only
// if the loader goes by the content and not by the extension.
INSTANTIATE_TEST_SUITE_P(MadeByImageMagick, CodecPictures,
                         testing::Values(CodecFile{TEXT("palette-trns.png"), colourPattern},
                                         CodecFile{TEXT("grey.png"), greyPattern},
                                         CodecFile{TEXT("grey-alpha.png"), greyAlphaPattern},
                                         CodecFile{TEXT("rgba.png"), colourPattern},
                                         CodecFile{TEXT("rgba16.png"), colourPattern},
                                         CodecFile{TEXT("interlaced.png"), colourPattern},
                                         CodecFile{TEXT("rgb.tif"), opaquePattern},
                                         CodecFile{TEXT("png-named.jpg"), colourPattern}),
                         [](const testing::TestParamInfo<CodecFile>& info) {
                           // Test names may hold only letters, digits and underscores, so anything
                           // else is replaced: palette-trns.png becomes palette_trns_png. The
                           // names must stay distinct after that, which matters when a file is
                           // added.
                           std::string name;
                           for (const WCHAR* p = info.param.name; *p; ++p)
                             name += std::isalnum(int(*p)) ? char(*p) : '_';
                           return name;
                         });

}  // namespace
