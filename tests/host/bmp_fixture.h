// Small 24-bit Windows bitmap files built in the test: each pixel given as 0xRRGGBB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A bottom-up BI_RGB file of width x height whose pixel (x, y) is colour(x, y).
inline std::string bmpFile(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  const int rowBytes = (width * 3 + 3) & ~3;  // rows are padded to 4 bytes
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * height);
  std::string file;
  auto put16 = [&](std::uint32_t v) { file += char(v & 0xFF); file += char((v >> 8) & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  file += "BM";                 // bfType
  put32(14 + 40 + pixelBytes);  // bfSize
  put32(0);                     // bfReserved1, bfReserved2
  put32(14 + 40);               // bfOffBits
  put32(40);                    // biSize
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));  // positive: bottom-up
  put16(1);                                   // biPlanes
  put16(24);                                  // biBitCount
  put32(0);                                   // biCompression: BI_RGB
  put32(pixelBytes);                          // biSizeImage
  put32(2835);                                // biXPelsPerMeter (72 dpi)
  put32(2835);                                // biYPelsPerMeter
  put32(0);                                   // biClrUsed
  put32(0);                                   // biClrImportant
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = colour(x, row);
      file += char(c & 0xFF);          // blue
      file += char((c >> 8) & 0xFF);   // green
      file += char((c >> 16) & 0xFF);  // red
    }
    file.append(static_cast<size_t>(rowBytes - width * 3), '\0');
  }
  return file;
}
