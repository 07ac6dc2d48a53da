// OleLoadPicture and IPicture: what every sample format loads as, selecting a bitmap picture
// into a DC, rendering at natural size, stretched, in part and under MM_HIMETRIC, metafile
// pictures, the stream's position, and malformed data of every format.
#include <gtest/gtest.h>

#include <functional>

#include "ole/canvas.h"
#include "ole/image_files.h"
#include "ole/metafile_writers.h"
#include "support/temp_folder.h"

namespace {

// The background of star.bmp and fish.wmf. In those files it is an ordinary colour that has to be
// drawn, not a transparent one.
constexpr std::uint32_t kMagenta = rgbPixel(255, 0, 255);
// The canvas before drawing; a pixel that still has this colour was not touched by Render.
constexpr std::uint32_t kPaper = rgbPixel(0x12, 0x34, 0x56);
// One inch is 2540 HIMETRIC units: 128 * 2540 / 96 = 3386.67.
constexpr LONG kSampleHimetric = 3387;  // 128 pixels at 96 dpi, rounded

std::vector<unsigned char> sample(const WCHAR* name) {
  return readWholeFile(besideProgram(WString(TEXT("samples\\")) + name));
}

// The bytes in a stream over a new block, positioned at skip.
IStream* streamOver(const std::vector<unsigned char>& bytes, LONGLONG skip = 0) {
  // CreateStreamOnHGlobal needs a movable block, which has to be locked to get at its memory.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  // A movable block of size 0 has no memory to lock, so an empty input skips the copy.
  if (!bytes.empty()) {
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  // TRUE hands the block over to the stream: the last Release frees it, and nothing here may free
  // it as well. The caller owns the stream.
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  LARGE_INTEGER at;
  at.QuadPart = skip;
  stream->Seek(at, STREAM_SEEK_SET, nullptr);
  return stream;
}

// A negative size means the length of bytes. The out pointer is first set to a non-null junk
// value, so a null after a failed load proves that OleLoadPicture wrote it.
HRESULT loadPicture(const std::vector<unsigned char>& bytes, IPicture** picture, LONG size = -1) {
  IStream* stream = streamOver(bytes);
  *picture = reinterpret_cast<IPicture*>(1);
  HRESULT hr = OleLoadPicture(stream, size < 0 ? LONG(bytes.size()) : size, FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture));
  // The test's reference goes before the picture is used, so the tests also show that a picture
  // does not need its caller to keep the stream.
  stream->Release();
  return hr;
}

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The count is taken before the test body and compared after it, so a test must have released
    // its pictures, DCs and canvases by the end of its body.
    objects = gdiObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(objects, gdiObjectCount());
    CoUninitialize();
  }
  DWORD objects = 0;
};

struct FormatCase {
  const WCHAR* name;
  SHORT type;
  // The whole mask, compared for equality: an extra flag fails as well as an absent one.
  DWORD attributes;
};

TEST_F(Pictures, EverySampleLoadsAsItsKindAtItsSize) {
  // One expected size serves all formats, because the samples are all 128 x 128 pixels or, for the
  // metafile, as large as that in HIMETRIC.
  const FormatCase cases[] = {
      {TEXT("ball.bmp"), PICTYPE_BITMAP, 0},
      {TEXT("star.bmp"), PICTYPE_BITMAP, 0},
      {TEXT("heart.png"), PICTYPE_BITMAP, PICTURE_TRANSPARENT},
      {TEXT("moon.jpg"), PICTYPE_BITMAP, 0},
      {TEXT("flower.gif"), PICTYPE_BITMAP, PICTURE_TRANSPARENT},
      {TEXT("gem.ico"), PICTYPE_ICON, PICTURE_TRANSPARENT},
      {TEXT("fish.wmf"), PICTYPE_METAFILE, PICTURE_SCALABLE | PICTURE_TRANSPARENT},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(toUtf8(c.name));
    IPicture* picture = nullptr;
    ASSERT_EQ(S_OK, loadPicture(sample(c.name), &picture));
    ASSERT_NE(nullptr, picture);
    // Starting values that are no valid answer, so a getter that returns S_OK without writing is
    // noticed.
    SHORT type = -2;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    DWORD attributes = 99;
    EXPECT_EQ(S_OK, picture->get_Type(&type));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(S_OK, picture->get_Width(&width));
    EXPECT_EQ(S_OK, picture->get_Height(&height));
    EXPECT_EQ(kSampleHimetric, width);
    EXPECT_EQ(kSampleHimetric, height);
    EXPECT_EQ(S_OK, picture->get_Attributes(&attributes));
    EXPECT_EQ(c.attributes, attributes);
    OLE_HANDLE handle = 0;
    EXPECT_EQ(S_OK, picture->get_Handle(&handle));
    EXPECT_NE(0u, handle);
    if (type == PICTYPE_BITMAP) {
      BITMAP description{};
      // OLE_HANDLE is 32 bits wide. Going through UINT_PTR widens it to pointer size before it
      // becomes a handle.
      HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
      EXPECT_EQ(int(sizeof description), GetObjectW(bitmap, sizeof description, &description));
      EXPECT_EQ(128, description.bmWidth);
      EXPECT_EQ(128, description.bmHeight);
    }
    void* same = nullptr;
    EXPECT_EQ(S_OK, picture->QueryInterface(IID_IUnknown, &same));
    // Both interfaces are expected at one address, so the picture's pointer also serves as its COM
    // identity.
    EXPECT_EQ(static_cast<void*>(picture), same);
    // Gives back the reference that QueryInterface added. The next Release must then be the last,
    // and its 0 shows that no reference was left behind.
    picture->Release();
    EXPECT_EQ(0u, picture->Release());
  }
}

TEST_F(Pictures, ABitmapPictureSelectsIntoADCAndBack) {
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(sample(TEXT("star.bmp")), &picture));
  OLE_HANDLE handle = 0;
  picture->get_Handle(&handle);
  HDC dc = CreateCompatibleDC(nullptr);
  // Not null, so the check for null below proves that SelectPicture wrote it: the picture was in
  // no DC before.
  HDC previous = reinterpret_cast<HDC>(1);
  OLE_HANDLE selected = 0;
  EXPECT_EQ(S_OK, picture->SelectPicture(dc, &previous, &selected));
  EXPECT_EQ(nullptr, previous);
  EXPECT_EQ(handle, selected);
  HDC current = nullptr;
  EXPECT_EQ(S_OK, picture->get_CurDC(&current));
  EXPECT_EQ(dc, current);
  // A yellow point of the star and a corner of the background show that the right bitmap is
  // selected, not merely one of the right size.
  EXPECT_EQ(pixelOf(GetPixel(dc, 64, 68)), rgbPixel(255, 210, 0));
  EXPECT_EQ(pixelOf(GetPixel(dc, 0, 0)), kMagenta);
  // A null DC takes the bitmap out again and reports the DC it was in. This comes before DeleteDC,
  // so the DC is not destroyed with the picture's bitmap still selected.
  EXPECT_EQ(S_OK, picture->SelectPicture(nullptr, &previous, nullptr));
  EXPECT_EQ(dc, previous);
  DeleteDC(dc);
  EXPECT_EQ(0u, picture->Release());
  // The handle value was kept from before the release. GetObjectType gives 0 for it now, so the
  // picture has deleted its bitmap.
  EXPECT_EQ(0u, GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle))));
}

// Only bitmaps select: metafiles and icons are drawn by Render (a caller that loads a picture
// tells the kinds apart by this).
TEST_F(Pictures, MetafileAndIconPicturesDoNotSelectIntoADC) {
  for (const WCHAR* name : {TEXT("fish.wmf"), TEXT("gem.ico")}) {
    SCOPED_TRACE(toUtf8(name));
    IPicture* picture = nullptr;
    ASSERT_EQ(S_OK, loadPicture(sample(name), &picture));
    HDC dc = CreateCompatibleDC(nullptr);
    HDC previous = nullptr;
    OLE_HANDLE selected = 0;
    // Any failure code will do; the kind of error is left open.
    EXPECT_TRUE(FAILED(picture->SelectPicture(dc, &previous, &selected)));
    DeleteDC(dc);
    picture->Release();
  }
}

// Renders the picture into a canvas of paper and hands the canvas to check.
void render(IPicture* picture, int canvasSize, const std::function<void(HDC, LONG, LONG)>& draw,
            const std::function<void(const Canvas&)>& check) {
  Canvas canvas(canvasSize, canvasSize, kPaper);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  // Draw gets the picture's size in HIMETRIC, the unit in which Render takes its source rectangle.
  // The check runs afterwards on the same canvas.
  draw(canvas.dc(), w, h);
  check(canvas);
}

TEST_F(Pictures, RenderPlacesAndScalesTheSourceRectangle) {
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(sample(TEXT("star.bmp")), &picture));
  // The source is in HIMETRIC with y up: (0, h) is the top-left corner.
  render(
      picture, 256,
      [&](HDC dc, LONG w, LONG h) {
        // Starting at h with a height of -h walks the source from top to bottom, in step with the
        // destination, where y grows downwards. That is what puts the picture upright.
        EXPECT_EQ(S_OK, picture->Render(dc, 0, 0, 128, 128, 0, h, w, -h, nullptr));
      },
      [](const Canvas& c) {
        EXPECT_EQ(kMagenta, c.at(0, 0));
        EXPECT_EQ(rgbPixel(255, 255, 255), c.at(56, 56));
        EXPECT_EQ(rgbPixel(255, 210, 0), c.at(64, 68));
        EXPECT_EQ(rgbPixel(240, 120, 0), c.at(110, 52));
        // (127, 127) is the last pixel of the destination; (128, 64) and (64, 128) are the first
        // ones beyond its right and lower edges.
        EXPECT_EQ(kMagenta, c.at(127, 127));
        EXPECT_EQ(kPaper, c.at(128, 64));
        EXPECT_EQ(kPaper, c.at(64, 128));
      });
  render(
      picture, 256,
      [&](HDC dc, LONG w, LONG h) {
        EXPECT_EQ(S_OK, picture->Render(dc, 0, 0, 256, 256, 0, h, w, -h, nullptr));
      },
      [](const Canvas& c) {
        // At twice the size source pixel (56, 56) covers 112 and 113 on both axes. Both ends have
        // the exact colour, so neighbours are not blended in.
        EXPECT_EQ(rgbPixel(255, 255, 255), c.at(112, 112));
        EXPECT_EQ(rgbPixel(255, 255, 255), c.at(113, 113));
        // Source pixel (64, 68) again, at twice its coordinates.
        EXPECT_EQ(rgbPixel(255, 210, 0), c.at(128, 136));
        EXPECT_EQ(kMagenta, c.at(255, 255));
      });
  render(
      picture, 256,
      [&](HDC dc, LONG w, LONG h) {
        // The top-left quarter of the picture into 64 x 64 pixels at (10, 20).
        EXPECT_EQ(S_OK, picture->Render(dc, 10, 20, 64, 64, 0, h, w / 2, -h / 2, nullptr));
      },
      [](const Canvas& c) {
        // Half the picture is 64 pixels, so this part is drawn at natural size: source (0, 0)
        // lands at (10, 20) and source (56, 56) at (66, 76). The paper points lie just left of,
        // just above and just past the far corner of the destination.
        EXPECT_EQ(kMagenta, c.at(10, 20));
        EXPECT_EQ(rgbPixel(255, 255, 255), c.at(10 + 56, 20 + 56));
        EXPECT_EQ(kPaper, c.at(9, 20));
        EXPECT_EQ(kPaper, c.at(10, 19));
        EXPECT_EQ(kPaper, c.at(74, 84));
      });
  picture->Release();
}

TEST_F(Pictures, RenderUnderHimetricDrawsThePictureUpright) {
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(sample(TEXT("star.bmp")), &picture));
  render(
      picture, 160,
      [&](HDC dc, LONG w, LONG h) {
        SetMapMode(dc, MM_HIMETRIC);
        // Here y points up in the destination as in the source, so neither height is negated. The
        // rectangle starts at its lower edge, -h, and reaches up to 0, the top of the canvas. It
        // covers 3387 units, or 128 pixels, and the colours are those of the natural size test.
        EXPECT_EQ(S_OK, picture->Render(dc, 0, -h, w, h, 0, 0, w, h, nullptr));
      },
      [](const Canvas& c) {
        EXPECT_EQ(rgbPixel(255, 255, 255), c.at(56, 56));
        EXPECT_EQ(rgbPixel(255, 210, 0), c.at(64, 68));
        EXPECT_EQ(rgbPixel(240, 120, 0), c.at(110, 52));
        // Near the lower left corner of the picture: the background reaches down to there. The two
        // paper points lie beyond 128 pixels.
        EXPECT_EQ(kMagenta, c.at(4, 124));
        EXPECT_EQ(kPaper, c.at(140, 64));
        EXPECT_EQ(kPaper, c.at(64, 140));
      });
  picture->Release();
}

TEST_F(Pictures, RenderLeavesTransparentPixelsAlone) {
  for (const WCHAR* name : {TEXT("heart.png"), TEXT("flower.gif"), TEXT("gem.ico")}) {
    SCOPED_TRACE(toUtf8(name));
    IPicture* picture = nullptr;
    ASSERT_EQ(S_OK, loadPicture(sample(name), &picture));
    render(
        picture, 128,
        [&](HDC dc, LONG w, LONG h) {
          EXPECT_EQ(S_OK, picture->Render(dc, 0, 0, 128, 128, 0, h, w, -h, nullptr));
        },
        [&](const Canvas& c) {
          // Two corners are transparent in all three samples and must keep the paper, while the
          // point near the middle must not.
          EXPECT_EQ(kPaper, c.at(4, 4));
          EXPECT_EQ(kPaper, c.at(4, 123));
          EXPECT_NE(kPaper, c.at(64, 56));
        });
    picture->Release();
  }
}

TEST_F(Pictures, AWindowsMetafileRendersIntoTheDestination) {
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(sample(TEXT("fish.wmf")), &picture));
  render(
      picture, 200,
      [&](HDC dc, LONG w, LONG h) {
        EXPECT_EQ(S_OK, picture->Render(dc, 0, 0, 128, 128, 0, h, w, -h, nullptr));
      },
      [](const Canvas& c) {
        // The metafile paints its own background, so the corners of the destination are magenta
        // and not paper, even though the picture reports itself as transparent.
        EXPECT_EQ(kMagenta, c.at(2, 2));
        EXPECT_EQ(kMagenta, c.at(2, 125));
        EXPECT_EQ(rgbPixel(255, 140, 0), c.at(60, 80));
        EXPECT_EQ(rgbPixel(255, 140, 0), c.at(110, 64));
        EXPECT_EQ(rgbPixel(0, 0, 0), c.at(38, 56));
        // Outside the 128 x 128 destination: playing the metafile must not spill over the rest of
        // the canvas.
        EXPECT_EQ(kPaper, c.at(150, 150));
      });
  picture->Release();
}

// An enhanced metafile whose frame is 40 x 20 mm on a 96 dpi device: green on its left half,
// red on its right.
std::vector<unsigned char> halvesEmf() {
  // With a null pen a rectangle ends one pixel short, so green covers columns 0 to 75 and red
  // starts at 76, without gap or overlap. The frame is 4000 * 1920 / 50800 = 151 pixels wide,
  // which puts the seam at its middle. Three handles are two brushes and the reserved index 0.
  EmfWriter emf;
  emf.createBrush(1, BS_SOLID, RGB(0, 160, 0))
      .createBrush(2, BS_SOLID, RGB(200, 0, 0))
      .selectObject(0x80000000 | NULL_PEN)
      .selectObject(1)
      .rectangle(0, 0, 77, 77)
      .selectObject(2)
      .rectangle(76, 0, 152, 77)
      .deleteObject(1)
      .deleteObject(2);
  // 96 dpi: 1920 pixels are 508 mm.
  return emf.bytes(RECT{0, 0, 4000, 2000}, SIZE{1920, 1080}, SIZE{508, 286}, 3);
}

TEST_F(Pictures, AnEnhancedMetafileIsSizedByItsFrame) {
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(halvesEmf(), &picture));
  SHORT type = 0;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  EXPECT_EQ(S_OK, picture->get_Type(&type));
  EXPECT_EQ(PICTYPE_ENHMETAFILE, type);
  picture->get_Width(&w);
  picture->get_Height(&h);
  // The frame is in 0.01 mm, which is the HIMETRIC unit, so it is the picture's size without
  // conversion.
  EXPECT_EQ(4000, w);
  EXPECT_EQ(2000, h);
  render(
      picture, 120,
      [&](HDC dc, LONG pw, LONG ph) {
        EXPECT_EQ(S_OK, picture->Render(dc, 10, 10, 100, 50, 0, ph, pw, -ph, nullptr));
      },
      [](const Canvas& c) {
        // The destination runs from x = 10 to 110, so the halves meet at 60, between the two
        // coloured points.
        EXPECT_EQ(rgbPixel(0, 160, 0), c.at(30, 35));
        EXPECT_EQ(rgbPixel(200, 0, 0), c.at(90, 35));
        EXPECT_EQ(kPaper, c.at(5, 35));
        EXPECT_EQ(kPaper, c.at(60, 100));
      });
  picture->Release();
}

TEST_F(Pictures, LoadingStartsAtTheStreamsPositionAndLeavesItAfterThePicture) {
  // Ten junk bytes come first. A loader that went back to the start of the stream would find these
  // instead of a bitmap.
  std::vector<unsigned char> bytes(10, 0xEE);
  std::vector<unsigned char> bmp = sample(TEXT("ball.bmp"));
  bytes.insert(bytes.end(), bmp.begin(), bmp.end());
  IStream* stream = streamOver(bytes, 10);
  IPicture* picture = nullptr;
  // A size of 0 reads the rest of the stream.
  ASSERT_EQ(S_OK, OleLoadPicture(stream, 0, FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(&picture)));
  ULARGE_INTEGER at;
  LARGE_INTEGER none;
  none.QuadPart = 0;
  // Moving by 0 from the current position reports where the load stopped: at the end, which is 10
  // bytes plus the bitmap.
  stream->Seek(none, STREAM_SEEK_CUR, &at);
  EXPECT_EQ(bytes.size(), at.QuadPart);
  OLE_XSIZE_HIMETRIC w = 0;
  picture->get_Width(&w);
  EXPECT_EQ(kSampleHimetric, w);
  picture->Release();
  stream->Release();
}

// A sample cut short, or damaged at one byte.
std::vector<unsigned char> cut(const WCHAR* name, size_t keep) {
  std::vector<unsigned char> bytes = sample(name);
  // Without the minimum, a keep beyond the end would lengthen the sample with zeros.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

std::vector<unsigned char> damaged(const WCHAR* name, size_t at, unsigned char value) {
  std::vector<unsigned char> bytes = sample(name);
  // An offset past the end leaves the sample as it is.
  if (at < bytes.size()) bytes[at] = value;
  return bytes;
}

TEST_F(Pictures, MalformedDataOfEveryFormatGivesNoPicture) {
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  // Several cuts fall on the boundaries of the format. A PNG has 8 bytes of signature and a
  // 25-byte header chunk, so 30 ends inside that chunk's CRC. A GIF has 6 bytes of signature and 7
  // of screen description, together 13. An icon file with one entry has 6 + 16 = 22 bytes of
  // directory, and a placeable header is also 22 bytes.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
      {"zeros", std::vector<unsigned char>(300, 0)},
      {"PNG signature only", cut(TEXT("heart.png"), 8)},
      {"PNG header cut", cut(TEXT("heart.png"), 30)},
      {"PNG data cut", cut(TEXT("heart.png"), 100)},
      {"PNG without its end", cut(TEXT("heart.png"), 600)},
      {"JPEG start only", cut(TEXT("moon.jpg"), 2)},
      {"JPEG tables only", cut(TEXT("moon.jpg"), 200)},
      {"JPEG data cut", cut(TEXT("moon.jpg"), 2000)},
      {"GIF signature only", cut(TEXT("flower.gif"), 6)},
      {"GIF screen cut", cut(TEXT("flower.gif"), 13)},
      {"GIF data cut", cut(TEXT("flower.gif"), 100)},
      {"GIF with a bad signature", damaged(TEXT("flower.gif"), 0, 'X')},
      {"ICO directory only", cut(TEXT("gem.ico"), 22)},
      {"placeable WMF header only", cut(TEXT("fish.wmf"), 22)},
  };
  for (const Case& c : cases) {
    IPicture* picture = nullptr;
    EXPECT_TRUE(FAILED(loadPicture(c.bytes, &picture))) << c.label;
    // loadPicture has put a non-null value here before the call, so null means that the failed
    // load cleared it.
    EXPECT_EQ(nullptr, picture) << c.label;
  }
}

// Files that once made a decoder ask for gigabytes, kept in tests/fixtures/<format>/malformed/.
// Wine's loaders read past their end (the program crashes under Wine): our layer only.
#ifndef _WIN32
TEST_F(Pictures, FilesThatOnceBrokeADecoderGiveNoPicture) {
  for (const WCHAR* name : {TEXT("fixtures\\bmp\\malformed\\huge-colour-count.bmp"),
                            TEXT("fixtures\\bmp\\malformed\\huge-header-size.bmp")}) {
    std::vector<unsigned char> bytes = readWholeFile(besideProgram(name));
    // Empty input is refused as well, so without this check the case could pass without any of the
    // file's data.
    ASSERT_FALSE(bytes.empty()) << toUtf8(name);
    IPicture* picture = nullptr;
    EXPECT_TRUE(FAILED(loadPicture(bytes, &picture))) << toUtf8(name);
    EXPECT_EQ(nullptr, picture);
  }
}
#endif

TEST_F(Pictures, PicturesClaimingHugeSizesAreRefused) {
  // 100000 is 0x000186A0. At four bytes a pixel the claimed picture would take 40 GB.
  Bytes header;
  // Big-endian: width 100000, height 100000, 8 bits, RGBA, deflate, filter 0, no interlace.
  header.u8(0).u8(0x01).u8(0x86).u8(0xA0).u8(0).u8(0x01).u8(0x86).u8(0xA0).u8(8).u8(6).u8(0).u8(0).u8(0);
  std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The chunks are well formed, with their CRCs and a proper zlib stream, so the file is not
  // refused for a broken container. The four data bytes are far fewer than a single row would
  // need.
  for (const auto& chunk : {pngChunk("IHDR", header.data()), pngChunk("IDAT", zlibStored({0, 1, 2, 3})),
                            pngChunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  IPicture* picture = nullptr;
  EXPECT_TRUE(FAILED(loadPicture(png, &picture)));
  EXPECT_EQ(nullptr, picture);
}

#ifndef _WIN32
// Our layer turns transparency into a key colour that no opaque pixel has; Windows keeps the
// colour a transparent pixel stores, so these hold for our layer only.
TEST_F(Pictures, TransparentPixelsTakeAColourThatNoOpaquePixelHas) {
  // 0xAARRGGBB, two rows of four.
  const std::vector<std::uint32_t> rgba = {
      0xFFFF00FF,  // opaque magenta: the usual key is taken
      0xFFFFFFFF,  // opaque white: so is the first one counting down
      0x7F102030,  // alpha 127: transparent
      0x80405060,  // alpha 128: opaque, keeps its colour
      0x00000000,  // transparent black
      0xFFFF0000,  // opaque red
      0x00ABCDEF,  // transparent, whatever colour it stores
      0xFFFFFFFD,  // opaque, two below white
  };
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(rgbaPng(4, 2, rgba), &picture));
  DWORD attributes = 0;
  picture->get_Attributes(&attributes);
  EXPECT_EQ(DWORD(PICTURE_TRANSPARENT), attributes);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(S_OK, picture->SelectPicture(dc, nullptr, nullptr));
  // Magenta and white are taken by opaque pixels. Counting down from 0xFFFFFF, the next colour is
  // 0xFFFFFE, which no opaque pixel uses; the opaque 0xFFFFFD is not reached.
  const std::uint32_t key = rgbPixel(255, 255, 254);
  // The pixels at index 2, 4 and 6 of the list. Their stored colours differ, yet all three must
  // come out as the one key.
  EXPECT_EQ(key, pixelOf(GetPixel(dc, 2, 0)));
  EXPECT_EQ(key, pixelOf(GetPixel(dc, 0, 1)));
  EXPECT_EQ(key, pixelOf(GetPixel(dc, 2, 1)));
  EXPECT_EQ(rgbPixel(255, 0, 255), pixelOf(GetPixel(dc, 0, 0)));
  EXPECT_EQ(rgbPixel(255, 255, 255), pixelOf(GetPixel(dc, 1, 0)));
  // Alpha 128 is the first value that counts as opaque, and the colour is kept as stored, not
  // blended with a background.
  EXPECT_EQ(rgbPixel(0x40, 0x50, 0x60), pixelOf(GetPixel(dc, 3, 0)));
  EXPECT_EQ(rgbPixel(255, 255, 253), pixelOf(GetPixel(dc, 3, 1)));
  // The bitmap has to leave the DC before DeleteDC, as in the select test above.
  picture->SelectPicture(nullptr, nullptr, nullptr);
  DeleteDC(dc);
  picture->Release();
}

// Windows' loader does not read PNM; ours reads every format gdk-pixbuf has a decoder for.
// This decoder announces the size again for every row, which must not lose the rows decoded.
TEST_F(Pictures, OtherFormatsOfTheDecoderLoadToo) {
  const char header[] = "P6\n2 2\n255\n";  // binary RGB, 2 x 2, 8 bits
  // One less than the array's size leaves out the string's terminating zero, which would otherwise
  // be read as the first colour byte.
  std::vector<unsigned char> pnm(header, header + sizeof header - 1);
  pnm.insert(pnm.end(), {255, 0, 0, 0, 255, 0,  // red, green
                         0, 0, 255, 9, 8, 7});  // blue, nearly black
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(pnm, &picture));
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(S_OK, picture->SelectPicture(dc, nullptr, nullptr));
  // One pixel from the first row and one from the last: both rows must survive the repeated size
  // announcements.
  EXPECT_EQ(rgbPixel(0, 255, 0), pixelOf(GetPixel(dc, 1, 0)));
  EXPECT_EQ(rgbPixel(9, 8, 7), pixelOf(GetPixel(dc, 1, 1)));
  picture->SelectPicture(nullptr, nullptr, nullptr);
  DeleteDC(dc);
  picture->Release();
}

TEST_F(Pictures, AnImageWithoutTransparentPixelsKeepsEveryColour) {
  // The lowest alpha is 0x80, which is just opaque, so no pixel needs a key colour and the
  // transparent flag must stay off.
  const std::vector<std::uint32_t> rgba = {0xFFFF00FF, 0x80123456, 0xC0000000, 0xFFFFFFFF};
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, loadPicture(rgbaPng(2, 2, rgba), &picture));
  DWORD attributes = 99;
  picture->get_Attributes(&attributes);
  EXPECT_EQ(0u, attributes);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(S_OK, picture->SelectPicture(dc, nullptr, nullptr));
  // Magenta is kept because no key is chosen. The pixels with alpha 0x80 and 0xC0 also show their
  // stored colours unchanged.
  EXPECT_EQ(rgbPixel(255, 0, 255), pixelOf(GetPixel(dc, 0, 0)));
  EXPECT_EQ(rgbPixel(0x12, 0x34, 0x56), pixelOf(GetPixel(dc, 1, 0)));
  EXPECT_EQ(rgbPixel(0, 0, 0), pixelOf(GetPixel(dc, 0, 1)));
  picture->SelectPicture(nullptr, nullptr, nullptr);
  DeleteDC(dc);
  picture->Release();
}
#endif

TEST_F(Pictures, OnlyIPictureAndIUnknownAreAskedFor) {
  IStream* stream = streamOver(sample(TEXT("ball.bmp")));
  void* out = nullptr;
  // The stream holds a bitmap that loads in other tests, so the refusal is about the interface
  // asked for and not the data.
  EXPECT_EQ(E_NOINTERFACE, OleLoadPicture(stream, 0, FALSE, IID_IStream, &out));
  stream->Release();
}

}  // namespace
