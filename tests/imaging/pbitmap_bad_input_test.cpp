// Truncated, corrupt and hostile image files of every format the saver reads: PBitmap gives no
// image, crashes nowhere and reads nothing outside the file (the sanitizer build checks the
// reads and refuses any allocation of more than 2 GB, see ole/allocation_limit.cpp).
#include "imaging/PBitmap.h"

#include <gtest/gtest.h>

#include "ole/canvas.h"
#include "ole/image_files.h"
#include "ole/metafile_writers.h"
#include "support/temp_folder.h"

namespace {

std::vector<unsigned char> sample(const WCHAR* name) {
  return readWholeFile(besideProgram(WString(TEXT("samples\\")) + name));
}

std::vector<unsigned char> cut(std::vector<unsigned char> bytes, size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// A BMP file: the 14-byte file header, then an info header and what follows it.
Bytes bmpHeader(std::uint32_t fileSize, std::uint32_t pixelOffset) {
  Bytes b;
  b.u8('B').u8('M')     // type
      .u32(fileSize)    // size of the file
      .u16(0).u16(0)    // reserved
      .u32(pixelOffset);  // where the pixels start
  return b;
}

Bytes& infoHeader(Bytes& b, std::int32_t width, std::int32_t height, unsigned bits,
                  std::uint32_t compression = BI_RGB, std::uint32_t colours = 0,
                  std::uint32_t imageSize = 0) {
  return b.u32(40)          // header size
      .i32(width)
      .i32(height)
      .u16(1)               // planes
      .u16(bits)
      .u32(compression)
      .u32(imageSize)       // may be 0 for BI_RGB
      .i32(2835).i32(2835)  // pixels per metre
      .u32(colours)         // colours used
      .u32(0);              // colours important
}

std::vector<unsigned char> bmp(std::int32_t width, std::int32_t height, unsigned bits,
                               size_t pixelBytes, std::uint32_t compression = BI_RGB,
                               std::uint32_t colours = 0, std::uint32_t offset = 54) {
  Bytes b = bmpHeader(std::uint32_t(54 + pixelBytes), offset);
  infoHeader(b, width, height, bits, compression, colours);
  for (size_t i = 0; i < pixelBytes; ++i) b.u8(0x5A);
  return b.data();
}

std::vector<unsigned char> png(const std::vector<unsigned char>& ihdr,
                               const std::vector<unsigned char>& pixels, bool rightCrc = true) {
  std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header = pngChunk("IHDR", ihdr);
  if (!rightCrc) header.back() ^= 0xFF;
  for (const auto& chunk : {header, pngChunk("IDAT", zlibStored(pixels)), pngChunk("IEND", {})})
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

std::vector<unsigned char> ihdr(std::uint32_t width, std::uint32_t height) {
  Bytes b;
  for (std::uint32_t v : {width, height})  // big-endian
    b.u8(v >> 24).u8(v >> 16 & 0xFF).u8(v >> 8 & 0xFF).u8(v & 0xFF);
  b.u8(8).u8(2).u8(0).u8(0).u8(0);  // 8 bits, RGB, deflate, filter 0, no interlace
  return b.data();
}

std::vector<unsigned char> jpegClaiming(unsigned width, unsigned height) {
  Bytes b;
  b.u8(0xFF).u8(0xD8)                          // start of image
      .u8(0xFF).u8(0xC0).u8(0).u8(11)          // baseline frame, 11 bytes
      .u8(8)                                   // precision
      .u8(height >> 8).u8(height & 0xFF)       // height, big-endian
      .u8(width >> 8).u8(width & 0xFF)         // width
      .u8(1).u8(1).u8(0x11).u8(0)              // one component, 1 x 1, table 0
      .u8(0xFF).u8(0xD9);                      // end of image
  return b.data();
}

std::vector<unsigned char> gifClaiming(unsigned width, unsigned height) {
  Bytes b;
  b.u8('G').u8('I').u8('F').u8('8').u8('9').u8('a')
      .u16(width).u16(height)   // logical screen
      .u8(0x80).u8(0).u8(0)     // a global table of 2 colours, background 0, no aspect
      .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)
      .u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0)  // one image as large
      .u8(2)                    // LZW minimum code size
      .u8(2).u8(0x4C).u8(0x01)  // two bytes of data: clear, 0, end
      .u8(0).u8(0x3B);          // end of data, trailer
  return b.data();
}

std::vector<unsigned char> icoWith(std::uint32_t imageSize, std::uint32_t offset, unsigned count = 1) {
  Bytes b;
  b.u16(0).u16(1).u16(count);  // reserved, icon, number of images
  if (count)
    b.u8(16).u8(16).u8(0).u8(0)  // 16 x 16, no palette, reserved
        .u16(1).u16(32)          // planes, bits
        .u32(imageSize)          // bytes of the image
        .u32(offset);            // where it starts
  return b.data();
}

std::vector<unsigned char> icoWithHugeBitmap() {
  std::vector<unsigned char> dir = icoWith(40 + 64, 22);
  Bytes image;
  infoHeader(image, 100000, 200000, 32);  // the height counts the mask too
  for (int i = 0; i < 64; ++i) image.u8(0);
  dir.insert(dir.end(), image.data().begin(), image.data().end());
  return dir;
}

std::vector<unsigned char> hugePlaceableMetafile() {
  WmfWriter wmf;
  wmf.setWindowExt(32767, 32767).rectangle(0, 0, 32767, 32767);
  // One unit per inch: a picture of 32767 inches, three million pixels a side.
  return wmf.placeable(0, RECT{0, 0, 32767, 32767}, 1);
}

std::vector<unsigned char> placeableWith(std::vector<unsigned char> records) {
  WmfWriter none;
  std::vector<unsigned char> bytes = none.placeable(0, RECT{0, 0, 100, 100}, 96);
  bytes.resize(22);
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

// What the real loaders do with the same file, where it is not what our layer does: Windows
// takes some damaged files as pictures, and Wine's loaders read past the end of a few (those
// crash the program under Wine, so they run against our layer only).
enum class OnWindows { noImage, loads, crashes };

struct BadFile {
  const char* label;
  const WCHAR* name;
  std::vector<unsigned char> bytes;
  OnWindows windows = OnWindows::noImage;
};

std::vector<BadFile> badFiles() {
  std::vector<unsigned char> ball = sample(TEXT("ball.bmp"));
  std::vector<unsigned char> corruptLzw = sample(TEXT("flower.gif"));
  for (size_t i = corruptLzw.size() / 2; i < corruptLzw.size() - 4; ++i) corruptLzw[i] = 0xFF;
  WmfWriter overrun;
  overrun.rectangle(0, 0, 10, 10);
  std::vector<unsigned char> overrunRecords = overrun.metafile(0);
  overrunRecords[18] = 0x40;  // the first record claims 64 words
  return {
      {"BMP: the file header only", TEXT("a.bmp"), cut(ball, 14)},
      {"BMP: the info header cut", TEXT("b.bmp"), cut(ball, 30), OnWindows::crashes},
      {"BMP: the pixels cut", TEXT("c.bmp"), cut(ball, 54 + 500), OnWindows::crashes},
      {"BMP: 100000 x 100000 pixels claimed", TEXT("d.bmp"), bmp(100000, 100000, 24, 64)},
      {"BMP: a negative width", TEXT("e.bmp"), bmp(-4, 4, 24, 48)},
      {"BMP: 7 bits per pixel", TEXT("f.bmp"), bmp(4, 4, 7, 64)},
      // Wine's LoadImageW reads the pixels past the end of the mapped file: whether that
      // faults depends on what lies beyond the mapping.
      {"BMP: pixels beyond the end of the file", TEXT("g.bmp"),
       bmp(4, 4, 24, 48, BI_RGB, 0, 100000), OnWindows::crashes},
      {"BMP: a colour table past the end", TEXT("h.bmp"), bmp(4, 4, 8, 0, BI_RGB, 256),
       OnWindows::loads},
      {"PNG: the signature only", TEXT("a.png"), cut(sample(TEXT("heart.png")), 8)},
      {"PNG: a header with a wrong CRC", TEXT("b.png"),
       png(ihdr(4, 4), std::vector<unsigned char>(52), false), OnWindows::loads},
      {"PNG: 100000 x 100000 pixels claimed", TEXT("c.png"), png(ihdr(100000, 100000), {0, 1, 2})},
      {"PNG: the pixel data cut", TEXT("d.png"), cut(sample(TEXT("heart.png")), 120)},
      {"JPEG: the start marker only", TEXT("a.jpg"), cut(sample(TEXT("moon.jpg")), 2)},
      {"JPEG: 65000 x 65000 pixels claimed", TEXT("b.jpg"), jpegClaiming(65000, 65000)},
      {"JPEG: the scan cut", TEXT("c.jpg"), cut(sample(TEXT("moon.jpg")), 3000)},
      {"GIF: a 65535 x 65535 picture claimed", TEXT("a.gif"), gifClaiming(65535, 65535)},
      {"GIF: corrupt LZW data", TEXT("b.gif"), corruptLzw},
      {"GIF: cut after the colour table", TEXT("c.gif"), cut(sample(TEXT("flower.gif")), 40)},
      {"ICO: no images", TEXT("a.ico"), icoWith(0, 0, 0)},
      {"ICO: an image beyond the end of the file", TEXT("b.ico"), icoWith(1000, 5000)},
      {"ICO: an image bitmap claiming 100000 x 100000", TEXT("c.ico"), icoWithHugeBitmap()},
      {"ICO: the directory cut", TEXT("d.ico"), cut(sample(TEXT("gem.ico")), 12)},
      {"WMF: a picture of 32767 inches", TEXT("a.wmf"), hugePlaceableMetafile()},
      {"WMF: the placeable header only", TEXT("b.wmf"), cut(sample(TEXT("fish.wmf")), 22)},
      {"WMF: a garbage metafile header", TEXT("c.wmf"), placeableWith(std::vector<unsigned char>(40, 0xEE))},
      {"WMF: records past the end", TEXT("d.wmf"), placeableWith(overrunRecords),
       OnWindows::loads},
  };
}

// Files in tests/fixtures/<format>/malformed/ that once made a decoder ask for gigabytes.
// Wine's loaders read past their end (the program crashes under Wine): our layer only.
#ifndef _WIN32
TEST(PBitmapBadInput, FilesThatOnceBrokeADecoderGiveNoImage) {
  const DWORD objects = gdiObjectCount();
  for (const WCHAR* name : {TEXT("fixtures\\bmp\\malformed\\huge-colour-count.bmp"),
                            TEXT("fixtures\\bmp\\malformed\\huge-header-size.bmp")}) {
    PBitmap image(besideProgram(name).c_str());
    EXPECT_EQ(nullptr, image.handle) << toUtf8(name);
  }
  EXPECT_EQ(objects, gdiObjectCount());
}
#endif

TEST(PBitmapBadInput, GivesNoImageForEveryDamagedFile) {
  TempFolder folder;
  const DWORD objects = gdiObjectCount();
  for (const BadFile& f : badFiles()) {
#ifdef _WIN32
    if (f.windows == OnWindows::crashes) continue;
    const bool noImage = f.windows == OnWindows::noImage;
#else
    const bool noImage = true;
#endif
    PBitmap image(folder.write(f.name, f.bytes).c_str());
    if (noImage && image.handle) {
      SIZE size = image.getSize();
      ADD_FAILURE() << f.label << " loaded as " << size.cx << " x " << size.cy;
    }
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

}  // namespace
