// LoadImageW for bitmap files: the file header, then the DIB reader; sizes are checked against
// the file before anything is allocated for the pixels.
#include "dib.h"
#include "objects.h"
#include "../image_limits.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <vector>

namespace qvwin::gdi {

namespace {

// A file bigger than the largest bitmap plus its headers cannot be a bitmap we accept.
constexpr std::int64_t kMaxFileBytes = kMaxBitmapBytes + (std::int64_t(1) << 20);

bool readFile(LPCWSTR name, std::vector<std::uint8_t>& out) {
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart <= kMaxFileBytes;
  if (ok) {
    out.resize(std::size_t(size.QuadPart));
    std::size_t done = 0;
    while (ok && done < out.size()) {
      DWORD chunk = DWORD(std::min<std::size_t>(out.size() - done, 1u << 30));
      DWORD got = 0;
      ok = ReadFile(h, out.data() + done, chunk, &got, nullptr) && got > 0;
      done += got;
    }
  }
  CloseHandle(h);
  return ok;
}

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// The decoded image, top row first, width words per row.
struct Decoded {
  DibFormat format;
  std::vector<std::uint32_t> pixels;
  const std::uint8_t* bits = nullptr;  // the file's pixel data
  std::size_t bitsSize = 0;
};

bool parseBmp(const std::vector<std::uint8_t>& file, Decoded& d) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 12 || file[0] != 'B' || file[1] != 'M') return false;
  const std::uint8_t* info = file.data() + kFileHeader;
  if (!readDibFormat(info, file.size() - kFileHeader, DIB_RGB_COLORS, nullptr, d.format))
    return false;
  const DibFormat& f = d.format;
  // Decoding goes through a 32-bit copy of the whole image before the bitmap is made: pictures
  // above the OLE loader's limit (64 megapixels) are refused before either is allocated.
  if (std::int64_t(f.width) * std::llabs(std::int64_t(f.height)) > maxDecodedPixels()) return false;
  std::size_t offset = u32(file.data() + 10);
  if (offset == 0) offset = kFileHeader + f.headerBytes;
  if (offset < kFileHeader + u32(info) || offset >= file.size()) return false;
  d.bits = file.data() + offset;
  d.bitsSize = file.size() - offset;
  if (f.compression == BI_RLE4 || f.compression == BI_RLE8) {
    if (f.imageBytes && f.imageBytes < d.bitsSize) d.bitsSize = f.imageBytes;
  } else if (uncompressedBytes(f) > std::int64_t(d.bitsSize)) {
    return false;  // the rows the header claims are not in the file
  }
  return true;
}

// Pixels that RLE data skips: colour 0 in a DIB section (index 0 of its table, as a paletted
// section would hold), black in a new device bitmap.
bool decodeAll(Decoded& d, std::uint32_t skipped) {
  const DibFormat& f = d.format;
  try {
    d.pixels.resize(std::size_t(f.width) * std::size_t(f.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return decodeDib(f, d.bits, d.bitsSize, d.pixels.data(), f.width, skipped);
}

Surface surfaceOver(Decoded& d) {
  Surface s;
  s.top = reinterpret_cast<std::uint8_t*>(d.pixels.data());
  s.pitch = std::ptrdiff_t(d.format.width) * 4;
  s.width = d.format.width;
  s.height = d.format.height;
  s.format = Format::rgb32;
  return s;
}

std::unique_ptr<Bitmap> build(Decoded& d, int cx, int cy, UINT fuLoad) {
  const DibFormat& f = d.format;
  const int width = cx > 0 ? cx : f.width;
  const int height = cy > 0 ? cy : f.height;
  const bool dib = fuLoad & LR_CREATEDIBSECTION;
  const bool monochrome = fuLoad & LR_MONOCHROME;

  // A 1-bit file at its own size stays 1-bit with its colours: copy the rows as they are.
  if (dib && !monochrome && f.bitCount == 1 && width == f.width && height == f.height) {
    std::uint32_t colours[2] = {f.colours[0], f.colours[1]};
    std::unique_ptr<Bitmap> b =
        makeDibSection(width, height, Format::twoColour, f.topDown, colours);
    if (!b) return nullptr;
    for (int r = 0; r < height; ++r)
      std::memcpy(b->bits + std::size_t(r) * b->stride, d.bits + std::size_t(r) * f.rowBytes,
                  std::min<std::size_t>(f.rowBytes, std::size_t(b->stride)));
    return b;
  }

  if (!decodeAll(d, dib ? f.colours[0] : 0)) return nullptr;
  Format format = monochrome ? Format::mono : Format::rgb32;
  std::unique_ptr<Bitmap> b;
  if (dib && !monochrome) {
    b = makeDibSection(width, height, format, f.topDown, nullptr);
  } else if (dib) {
    std::uint32_t bw[2] = {0x000000, 0xFFFFFF};
    b = makeDibSection(width, height, Format::twoColour, f.topDown, bw);
  } else {
    b = makeBitmap(width, height, format);
  }
  if (!b) return nullptr;
  Surface src = surfaceOver(d);
  BlitJob job;
  job.dst = &b->surface;
  job.clip = RECT{0, 0, width, height};
  job.dw = width;
  job.dh = height;
  job.src = &src;
  job.sw = f.width;
  job.sh = f.height;
  job.stretchMode = COLORONCOLOR;
  // Colours go to a monochrome result by nearness, not by a background colour.
  if (b->surface.oneBit()) {
    for (int y = 0; y < height; ++y) {
      std::int64_t sy = stretchIndex(y, f.height, height, true);
      for (int x = 0; x < width; ++x) {
        std::int64_t sx = stretchIndex(x, f.width, width, false);
        std::uint32_t p = d.pixels[std::size_t(sy) * std::size_t(f.width) + std::size_t(sx)];
        writeValue(b->surface, x, y, valueForColour(b->surface, colourFromPixel(p & 0xFFFFFF)));
      }
    }
  } else {
    runBlit(job);
  }
  return b;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  (void)hInst;  // the file is named in full; no module is searched
  if (!(fuLoad & LR_LOADFROMFILE)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::uint8_t> file;
  if (!readFile(name, file)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  Decoded decoded;
  if (!parseBmp(file, decoded)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  Guard guard(gdiMutex());
  std::unique_ptr<Bitmap> b = build(decoded, cx, cy, fuLoad);
  if (!b) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HGDIOBJ h = registerObject(std::move(b));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}
