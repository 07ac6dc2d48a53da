// LoadImageW on bitmap files built here byte by byte: every depth, compression, row order and
// header the layer reads, and a table of malformed files that must give no bitmap.
#include "gdi_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void append(Bytes& b, std::initializer_list<unsigned> bytes) {
  for (unsigned v : bytes) b.push_back(static_cast<unsigned char>(v));
}

// The 14-byte file header, with bfSize and bfOffBits filled in by finish().
Bytes fileHeader() {
  Bytes b;
  append(b, {'B', 'M'});  // bfType
  put32(b, 0);            // bfSize, patched
  put16(b, 0);            // bfReserved1
  put16(b, 0);            // bfReserved2
  put32(b, 0);            // bfOffBits, patched
  return b;
}

void infoHeader(Bytes& b, std::int32_t width, std::int32_t height, unsigned bits,
                std::uint32_t compression, std::uint32_t colours = 0, std::uint32_t size = 40) {
  put32(b, size);                   // biSize
  put32(b, std::uint32_t(width));   // biWidth
  put32(b, std::uint32_t(height));  // biHeight: positive is bottom-up
  put16(b, 1);                      // biPlanes
  put16(b, bits);                   // biBitCount
  put32(b, compression);            // biCompression
  put32(b, 0);                      // biSizeImage, patched for RLE by finish()
  put32(b, 2835);                   // biXPelsPerMeter
  put32(b, 2835);                   // biYPelsPerMeter
  put32(b, colours);                // biClrUsed
  put32(b, 0);                      // biClrImportant
}

// Sets bfSize, bfOffBits (the pixels start at `pixels`) and, for RLE, biSizeImage.
Bytes finish(Bytes b, std::size_t pixels, bool rle = false) {
  auto patch = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  patch(2, std::uint32_t(b.size()));
  patch(10, std::uint32_t(pixels));
  if (rle) patch(14 + 20, std::uint32_t(b.size() - pixels));
  return b;
}

struct Good {
  const char* name;
  Bytes file;
  int width, height;
  std::vector<std::vector<std::uint32_t>> pixels;  // 0x00RRGGBB, top row first
  bool wineReadsIt = true;                         // Wine loads top-down files as black
};

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

std::vector<Good> goodFiles() {
  std::vector<Good> all;
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 2, 1, BI_RGB, 2);
    append(f, {0x00, 0x00, 0xFF, 0});  // colour 0: red (blue, green, red, reserved)
    append(f, {0xFF, 0x00, 0x00, 0});  // colour 1: blue
    std::size_t px = f.size();
    append(f, {0x80, 0, 0, 0});  // bottom row: 1 0, padded to 32 bits
    append(f, {0x40, 0, 0, 0});  // top row: 0 1
    all.push_back({"1 bit", finish(f, px), 2, 2, {{R, B}, {B, R}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 3, 1, 4, BI_RGB, 3);
    append(f, {0, 0, 0, 0});     // colour 0: black
    append(f, {0, 0xFF, 0, 0});  // colour 1: green
    append(f, {0xFF, 0, 0, 0});  // colour 2: blue
    std::size_t px = f.size();
    append(f, {0x12, 0x00, 0, 0});  // pixels 1, 2, 0 and a pad nibble
    all.push_back({"4 bit", finish(f, px), 3, 1, {{G, B, K}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 8, BI_RGB, 0);
    for (int i = 0; i < 256; ++i) append(f, {unsigned(i), 0, unsigned(255 - i), 0});  // i-th
    std::size_t px = f.size();
    append(f, {0x00, 0xFF, 0, 0});  // indices 0 and 255
    all.push_back({"8 bit, full table", finish(f, px), 2, 1, {{0xFF0000, 0x0000FF}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 16, BI_RGB);
    std::size_t px = f.size();
    put16(f, 0x7C00);  // 5-5-5 red
    put16(f, 0x03E0);  // 5-5-5 green
    all.push_back({"16 bit 5-5-5", finish(f, px), 2, 1, {{R, G}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 16, BI_BITFIELDS);
    put32(f, 0xF800);  // red mask
    put32(f, 0x07E0);  // green mask
    put32(f, 0x001F);  // blue mask
    std::size_t px = f.size();
    put16(f, 0x07E0);  // 5-6-5 green
    put16(f, 0x001F);  // 5-6-5 blue
    all.push_back({"16 bit 5-6-5 bit fields", finish(f, px), 2, 1, {{G, B}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 2, 24, BI_RGB);
    std::size_t px = f.size();
    append(f, {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0});  // bottom row, padded to 8 bytes
    append(f, {0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A, 0, 0});  // top row
    all.push_back({"24 bit", finish(f, px), 2, 2, {{0x070809, 0x0A0B0C}, {0x010203, 0x040506}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, -2, 24, BI_RGB);
    std::size_t px = f.size();
    append(f, {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0});  // top row first
    append(f, {0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A, 0, 0});  // bottom row
    all.push_back({"24 bit top-down",
                   finish(f, px),
                   2,
                   2,
                   {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}},
                   false});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 1, 2, 32, BI_RGB);
    std::size_t px = f.size();
    put32(f, 0x00112233);  // bottom row
    put32(f, 0x00445566);  // top row
    all.push_back({"32 bit", finish(f, px), 1, 2, {{0x445566}, {0x112233}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 32, BI_BITFIELDS);
    put32(f, 0x000000FF);  // red in the low byte
    put32(f, 0x0000FF00);  // green
    put32(f, 0x00FF0000);  // blue in the third byte
    std::size_t px = f.size();
    put32(f, 0x000000FF);  // red
    put32(f, 0x00FF0000);  // blue
    all.push_back({"32 bit bit fields", finish(f, px), 2, 1, {{R, B}}});
  }
  {
    Bytes f = fileHeader();
    put32(f, 12);  // bcSize: the OS/2 core header
    put16(f, 2);   // bcWidth
    put16(f, 1);   // bcHeight
    put16(f, 1);   // bcPlanes
    put16(f, 8);   // bcBitCount; a core table has all 256 three-byte entries
    for (int i = 0; i < 256; ++i) append(f, {0, unsigned(i), 0});  // green ramp
    std::size_t px = f.size();
    append(f, {0x80, 0xFF, 0, 0});  // indices 128 and 255
    all.push_back({"core header, 8 bit", finish(f, px), 2, 1, {{0x008000, 0x00FF00}}});
  }
  {
    Bytes f = fileHeader();
    put32(f, 12);  // bcSize
    put16(f, 1);   // bcWidth
    put16(f, 1);   // bcHeight
    put16(f, 1);   // bcPlanes
    put16(f, 24);  // bcBitCount
    std::size_t px = f.size();
    append(f, {0x30, 0x20, 0x10, 0});  // one pixel, padded
    all.push_back({"core header, 24 bit", finish(f, px), 1, 1, {{0x102030}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 4, 2, 8, BI_RLE8, 2);
    append(f, {0, 0, 0xFF, 0});  // colour 0: red
    append(f, {0xFF, 0, 0, 0});  // colour 1: blue
    std::size_t px = f.size();
    append(f, {4, 1});              // bottom row: four of colour 1
    append(f, {0, 0});              // end of line
    append(f, {0, 3, 0, 1, 0, 0});  // absolute run of 3: 0 1 0, padded to 16 bits
    append(f, {1, 1});              // one more of colour 1
    append(f, {0, 1});              // end of bitmap
    all.push_back({"RLE8", finish(f, px, true), 4, 2, {{R, B, R, B}, {B, B, B, B}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 4, 1, 4, BI_RLE4, 2);
    append(f, {0, 0xFF, 0, 0});  // colour 0: green
    append(f, {0xFF, 0, 0, 0});  // colour 1: blue
    std::size_t px = f.size();
    append(f, {3, 0x10});     // three pixels alternating 1, 0, 1
    append(f, {0, 2, 1, 0});  // delta: one to the right, no rows: the fourth pixel skipped
    append(f, {0, 1});        // end of bitmap
    all.push_back({"RLE4 with a delta", finish(f, px, true), 4, 1, {{B, G, B, G}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 32, BI_BITFIELDS, 0, 108);
    // The V4 header goes on after the 40 bytes: the masks, the colour space and endpoints.
    f.resize(14 + 40);
    put32(f, 0x00FF0000);   // bV4RedMask
    put32(f, 0x0000FF00);   // bV4GreenMask
    put32(f, 0x000000FF);   // bV4BlueMask
    put32(f, 0xFF000000);   // bV4AlphaMask
    put32(f, 0x73524742);   // bV4CSType: sRGB
    f.resize(14 + 108, 0);  // endpoints and gamma: unused
    std::size_t px = f.size();
    put32(f, 0xFF00FF00);  // opaque green
    put32(f, 0x800000FF);  // half-transparent blue
    all.push_back({"V4 header", finish(f, px), 2, 1, {{G, B}}});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 1, 1, 24, BI_RGB, 0, 124);
    f.resize(14 + 124, 0);  // the V5 fields after the first 40 bytes: unused for BI_RGB
    std::size_t px = f.size();
    append(f, {0xFF, 0xFF, 0xFF, 0});  // white, padded
    all.push_back({"V5 header", finish(f, px), 1, 1, {{W}}});
  }
  return all;
}

std::vector<std::vector<std::uint32_t>> readPixels(HBITMAP b, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> words(std::size_t(width) * height);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, b, 0, UINT(height), words.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  std::vector<std::vector<std::uint32_t>> rows(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[y].push_back(words[std::size_t(y) * width + x] & 0xFFFFFF);
  return rows;
}

HBITMAP load(const WString& path, UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION) {
  return static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags));
}

TEST(GdiLoadImage, ReadsEveryDepthCompressionAndHeader) {
  TempFolder folder;
  for (const Good& g : goodFiles()) {
    if (!g.wineReadsIt && runningUnderWine()) continue;
    for (UINT flags : {UINT(LR_LOADFROMFILE | LR_CREATEDIBSECTION), UINT(LR_LOADFROMFILE)}) {
      HBITMAP b = load(folder.write(TEXT("image.bmp"), g.file), flags);
      ASSERT_NE(b, nullptr) << g.name << " flags " << flags;
      BITMAP bm{};
      ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), int(sizeof bm));
      EXPECT_EQ(bm.bmWidth, g.width) << g.name;
      EXPECT_EQ(bm.bmHeight, g.height) << g.name;
      auto want = g.pixels;
      // Pixels that RLE skips: colour 0 of a DIB section's table, black in a device bitmap.
      if (std::string(g.name) == "RLE4 with a delta" && !(flags & LR_CREATEDIBSECTION))
        want[0][3] = K;
      EXPECT_EQ(readPixels(b, g.width, g.height), want) << g.name << " flags " << flags;
      if (flags & LR_CREATEDIBSECTION) {
        DIBSECTION ds{};
        EXPECT_EQ(GetObjectW(b, sizeof ds, &ds), int(sizeof ds)) << g.name << " is a DIB section";
      }
      EXPECT_TRUE(DeleteObject(b));
    }
  }
}

TEST(GdiLoadImage, StretchesToTheSizeAsked) {
  TempFolder folder;
  const Good g = goodFiles()[5];  // 24 bit, 2x2
  WString path = folder.write(TEXT("image.bmp"), g.file);
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 4, 4, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 4);
  auto px = readPixels(b, 4, 4);
  EXPECT_EQ(px[0][0], g.pixels[0][0]);
  EXPECT_EQ(px[3][3], g.pixels[1][1]);
  DeleteObject(b);
}

// Our layer's loader refuses all of these. Windows' own loader (and Wine's) accepts many of
// them, and Wine's crashes on some, so the table runs against our layer only.
#ifndef _WIN32
// The process's high-water mark of resident memory: a loader that decoded what these headers
// claim would raise it by far more than the bound, whatever the machine's speed.
long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Bad {
  const char* name;
  Bytes file;
};

std::vector<Bad> badFiles() {
  const Bytes good24 = goodFiles()[5].file;  // 2x2, 24 bit: header at 14, pixels at 54
  auto with = [&](std::size_t at, std::initializer_list<unsigned> bytes) {
    Bytes b = good24;
    for (unsigned v : bytes) b[at++] = static_cast<unsigned char>(v);
    return b;
  };
  auto truncated = [&](std::size_t size) { return Bytes(good24.begin(), good24.begin() + size); };
  std::vector<Bad> all = {
      {"empty", {}},
      {"only the magic", {'B', 'M'}},
      {"file header only", truncated(14)},
      {"header cut short", truncated(30)},
      {"pixels cut short", truncated(good24.size() - 1)},
      {"wrong magic", with(0, {'X', 'M'})},
      {"header size 7", with(14, {7, 0, 0, 0})},
      {"header size 200", with(14, {200, 0, 0, 0})},
      {"zero width", with(18, {0, 0, 0, 0})},
      {"negative width", with(18, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"zero height", with(22, {0, 0, 0, 0})},
      {"no planes", with(26, {0, 0})},
      {"seven bits", with(28, {7, 0})},
      {"JPEG inside", with(30, {BI_JPEG, 0, 0, 0})},
      {"unknown compression", with(30, {99, 0, 0, 0})},
      {"RLE8 at 24 bits", with(30, {BI_RLE8, 0, 0, 0})},
      {"bit fields at 24 bits", with(30, {BI_BITFIELDS, 0, 0, 0})},
      {"pixels past the end", with(10, {0xFF, 0xFF, 0, 0})},
      {"100000 x 100000", with(18, {0xA0, 0x86, 0x01, 0x00, 0xA0, 0x86, 0x01, 0x00})},
      {"sides whose byte count overflows 64 bits",
       with(18, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  {
    Bytes f = fileHeader();
    infoHeader(f, 4, -2, 8, BI_RLE8, 1);  // RLE cannot be top-down
    append(f, {0, 0, 0, 0});
    std::size_t px = f.size();
    append(f, {4, 0, 0, 1});
    all.push_back({"top-down RLE", finish(f, px, true)});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 4, 1, 8, BI_RLE8, 1);
    append(f, {0, 0, 0, 0});
    std::size_t px = f.size();
    append(f, {4, 0});  // a run and no end-of-bitmap mark
    all.push_back({"RLE without its end", finish(f, px, true)});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 4, 1, 8, BI_RLE8, 1);
    append(f, {0, 0, 0, 0});
    std::size_t px = f.size();
    append(f, {0, 200, 1, 2});  // an absolute run of 200 that the file does not hold
    all.push_back({"RLE run past the end", finish(f, px, true)});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 32, BI_BITFIELDS);
    put32(f, 0x00FFFF00);  // red overlapping green
    put32(f, 0x0000FF00);
    put32(f, 0x000000FF);
    std::size_t px = f.size();
    put32(f, 0);
    put32(f, 0);
    all.push_back({"overlapping bit fields", finish(f, px)});
  }
  {
    Bytes f = fileHeader();
    infoHeader(f, 2, 1, 8, BI_RGB, 16);
    append(f, {0, 0, 0, 0});  // one of the sixteen colours the header claims
    all.push_back({"colour table cut short", finish(f, f.size())});
  }
  return all;
}

TEST(GdiLoadImage, GivesNothingForMalformedFiles) {
  TempFolder folder;
  const DWORD before = gdiObjects();
  for (const Bad& bad : badFiles()) {
    WString path = folder.write(TEXT("bad.bmp"), bad.file);
    const long peakBefore = peakResidentKiB();
    EXPECT_EQ(load(path), nullptr) << bad.name;
    EXPECT_EQ(load(path, LR_LOADFROMFILE), nullptr) << bad.name;
    EXPECT_LT(peakResidentKiB() - peakBefore, 64L * 1024)
        << bad.name << ": refused without decoding what the header claims";
  }
  EXPECT_EQ(gdiObjects(), before);
}
#endif

TEST(GdiLoadImage, GivesNothingForAMissingFileOrAnotherType) {
  TempFolder folder;
  EXPECT_EQ(load(folder.file(TEXT("missing.bmp"))), nullptr);
  WString path = folder.write(TEXT("image.bmp"), goodFiles()[0].file);
  EXPECT_EQ(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
