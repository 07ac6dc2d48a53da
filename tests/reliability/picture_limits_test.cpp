// The largest image our layer decodes: 2^26 pixels (64 megapixels, 256 MiB at 32 bits), for
// bitmap files as for OLE pictures. A file that claims more is refused before any pixel memory
// is taken, however small the file. Windows has no such limit, so these run on Linux only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/temp_folder.h"

#ifndef _WIN32
#include "posix/testing.h"

namespace {

// A bottom-up 8-bit RLE bitmap of the given size whose data ends at once (a few bytes).
std::string rleBitmap(std::int32_t width, std::int32_t height) {
  std::string file;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file += char((v >> (8 * i)) & 0xFF);
  };
  const std::uint32_t offset = 14 + 40 + 8;
  file += "BM";
  put(offset + 2, 4);  // bfSize
  put(0, 4);           // bfReserved1, bfReserved2
  put(offset, 4);      // bfOffBits
  put(40, 4);          // biSize
  put(std::uint32_t(width), 4);
  put(std::uint32_t(height), 4);
  put(1, 2);           // biPlanes
  put(8, 2);           // biBitCount
  put(1, 4);           // biCompression: BI_RLE8
  put(2, 4);           // biSizeImage
  put(2835, 4);        // biXPelsPerMeter
  put(2835, 4);        // biYPelsPerMeter
  put(2, 4);           // biClrUsed
  put(0, 4);           // biClrImportant
  put(0x000000, 4);    // colour 0: black
  put(0xFFFFFF, 4);    // colour 1: white
  file += std::string("\x00\x01", 2);  // end of bitmap
  return file;
}

TEST(PictureLimits, BitmapFilesAboveSixtyFourMegapixelsAreRefused) {
  struct Case {
    std::int32_t width, height;
    bool loads;
  };
  const Case cases[] = {
      {20000, 20000, false},  // 400 megapixels
      {8193, 8192, false},    // just above 2^26
      {67108865, 1, false},   // above 2^26 in one row
      {8192, -8193, false},   // top-down counts the same
      {4096, 4096, true},     // 16 megapixels
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const WString path = folder.write(TEXT("big.bmp"), rleBitmap(c.width, c.height));
    HANDLE image = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    EXPECT_EQ(c.loads, image != nullptr);
    if (image) DeleteObject(image);
    else EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError());
  }
}

// The fuzzers' budget (posix/testing.h) lowers the limit of the loaders and bounds GDI's bitmaps
// until it is cleared; without it their harnesses would decode pictures of up to the limit.
TEST(PictureLimits, ATestBudgetRefusesLargerPicturesAndBitmapsUntilCleared) {
  TempFolder folder;
  const WString fits = folder.write(TEXT("fits.bmp"), rleBitmap(10, 10));
  const WString over = folder.write(TEXT("over.bmp"), rleBitmap(11, 10));
  auto loads = [](const WString& path) {
    HANDLE image = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (image) DeleteObject(image);
    return image != nullptr;
  };
  auto makes = [](int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const DWORD error = GetLastError();
    ReleaseDC(nullptr, screen);
    if (bitmap) DeleteObject(bitmap);
    return bitmap ? DWORD(ERROR_SUCCESS) : error;
  };
  qvtest::setImagePixelBudget(100);
  EXPECT_TRUE(loads(fits));
  EXPECT_FALSE(loads(over));
  EXPECT_EQ(DWORD(ERROR_SUCCESS), makes(10, 10));
  EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), makes(11, 10));
  qvtest::setImagePixelBudget(0);
  EXPECT_TRUE(loads(over));
  EXPECT_EQ(DWORD(ERROR_SUCCESS), makes(11, 10));
}

}  // namespace
#endif
