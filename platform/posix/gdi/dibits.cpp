// Moving pixels between bitmaps or DCs and caller-owned DIB memory: GetDIBits, SetDIBits,
// StretchDIBits and SetDIBitsToDevice. Scan lines are numbered from the bottom of the image.
#include "dib.h"
#include "objects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace qvwin::gdi {

namespace {

// The caller's header is trusted to be as long as it says, as Windows trusts it.
constexpr std::size_t kTrustedHeader = 4096;

// The surface points into the storage of pixels, so the vector must not be resized or replaced
// while the surface is in use. format describes the whole DIB, whereas pixels and surface may hold
// only a band of it.
struct DecodedDib {
  DibFormat format;
  std::vector<std::uint32_t> pixels;  // top row first
  Surface surface;
};

// Decodes `lines` scan lines of the DIB (all when lines covers the image).
bool decodeLines(const BITMAPINFO* bmi, UINT usage, const Palette* palette, const void* bits,
                 int lines, DecodedDib& out) {
  if (!bmi || !bits) return false;
  // The size passed is an upper limit, not a measured length. The largest header with a full table
  // takes 124 + 256 * 4 = 1148 bytes, well inside it.
  if (!readDibFormat(bmi, kTrustedHeader, usage, palette, out.format)) return false;
  // Only the copy gets the reduced height; callers still need the full height in out.format to
  // place the band.
  DibFormat chunk = out.format;
  std::size_t size;
  if (chunk.compression == BI_RLE4 || chunk.compression == BI_RLE8) {
    // A band of an RLE image can't be sized without decoding it, so only the whole image is
    // accepted. biSizeImage is the sole bound on the stream and therefore may not be 0.
    if (lines < chunk.height || chunk.imageBytes == 0) return false;
    size = chunk.imageBytes;
  } else {
    chunk.height = std::min(lines, chunk.height);
    if (chunk.height <= 0) return false;
    size = std::size_t(uncompressedBytes(chunk));
  }
  try {
    // Running out of memory becomes an ordinary false, so the exception does not escape through
    // the API functions that call this.
    out.pixels.resize(std::size_t(chunk.width) * std::size_t(chunk.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!decodeDib(chunk, bits, size, out.pixels.data(), chunk.width)) return false;
  Surface& s = out.surface;
  s.top = reinterpret_cast<std::uint8_t*>(out.pixels.data());
  // The surface counts its pitch in bytes, while decodeDib() above was given the same distance in
  // words.
  s.pitch = std::ptrdiff_t(chunk.width) * 4;
  s.width = chunk.width;
  s.height = chunk.height;
  s.format = Format::rgb32;
  return true;
}

// Draws a decoded DIB (its top row at display row `top` of the whole image) into a DC.
int drawDib(DeviceContext* dc, const DecodedDib& dib, std::int64_t top, int xDest, int yDest,
            int wDest, int hDest, int xSrc, std::int64_t ySrcTop, int wSrc, int hSrc, DWORD rop) {
  Surface* target = dc->target();
  if (!target) return 0;
  BlitJob job;
  job.dst = target;
  job.clip = dc->clipBox();
  // Only the destination goes through the DC's mapping; the source rectangle stays in image
  // pixels.
  dc->state.toDeviceRect(xDest, yDest, wDest, hDest, job.dx, job.dy, job.dw, job.dh);
  job.src = &dib.surface;
  job.sx = xSrc;
  // The source row is rebased from the whole image to the decoded band: source top 4 with a band
  // starting at row 6 gives -2. The difference is taken in 64 bits and clamped to fit an int.
  job.sy = int(std::clamp<std::int64_t>(ySrcTop - top, -0x7FFFFFFF, 0x7FFFFFFF));
  job.sw = wSrc;
  job.sh = hSrc;
  // The ternary operation's index is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  job.rop = std::uint8_t(rop >> 16);
  job.dstText = dc->state.textColour;
  job.dstBk = dc->state.bkColour;
  job.srcBk = dc->state.bkColour;
  job.stretchMode = dc->state.stretchMode;
  job.dibSource = true;
  const Brush* brush = dc->state.brush;
  bool nullBrush = !brush || brush->log.lbStyle == BS_NULL;
  if (!nullBrush) job.pattern = valueForColour(*target, brush->log.lbColor);
  // An operation that needs a pattern has nothing to work with under a null brush. The call draws
  // nothing and still counts as a success.
  if (ropUsesPattern(job.rop) && nullBrush) return 1;
  dc->notify(runBlit(job));
  return 1;
}

std::uint32_t colourValue(const Surface& s, int x, int y) {
  // A one-bit surface stores an index that must go through its colour pair; other surfaces give
  // the stored value unchanged, top byte included.
  std::uint32_t v = readValue(s, x, y);
  return s.oneBit() ? s.colours[v & 1] : v;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  // The lock is taken before the handles are looked up and held to the end, so the object pointers
  // are used under the same lock that found them.
  Guard guard(gdiMutex());
  Bitmap* b = lookupAs<Bitmap>(hbm, Kind::bitmap);
  if (!lookupDC(hdc) || !b || !lpbmi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  // Fields up to biClrImportant are read or written below, so the shorter core header is refused.
  if (h.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Surface& s = b->surface;
  settleZero(s);
  if (!lpvBits) {
    // Describe the bitmap (no depth asked) or the size of the depth asked for.
    if (h.biBitCount == 0) {
      h.biWidth = s.width;
      h.biHeight = s.height;
      h.biPlanes = 1;
      h.biBitCount = WORD(s.oneBit() ? 1 : 32);
      h.biCompression = BI_RGB;
      h.biClrUsed = 0;
      h.biClrImportant = 0;
    }
    // Dimensions given in the header win over those of the bitmap. For 5 x 3 at 24 bits the size
    // is 4 words, or 16 bytes, times 3 rows: 48.
    std::int64_t width = h.biWidth > 0 ? h.biWidth : s.width;
    std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (rows == 0) rows = s.height;
    h.biSizeImage = DWORD(((width * h.biBitCount + 31) / 32) * 4 * rows);
    return s.height;
  }
  const int bits = h.biBitCount;
  if ((bits != 1 && bits != 24 && bits != 32) || h.biWidth <= 0 ||
      (h.biCompression != BI_RGB && !(bits == 32 && h.biCompression == BI_BITFIELDS)) ||
      (bits == 1 && usage != DIB_RGB_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The DIB the header describes covers the bitmap from its top row; scan lines count from
  // the DIB's bottom row.
  const std::int64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  // A start beyond the image copies nothing and returns 0 without setting an error.
  if (height == 0 || start >= height) return 0;
  const int n = int(std::min<std::int64_t>(cLines, height - std::int64_t(start)));
  if (n <= 0) return 0;
  const bool topDown = h.biHeight < 0;
  const int outWidth = h.biWidth;
  const int cols = std::min(outWidth, s.width);
  const std::size_t rowBytes = std::size_t((std::int64_t(outWidth) * bits + 31) / 32 * 4);
  // The first image row of the copied band; the buffer's first row is its top or its bottom.
  const int bandTop = int(height - start - n);

  // The table is black and white unless the bitmap has one bit itself; then its own two colours
  // are used and its indices can be copied as they are.
  std::uint32_t table[2] = {0x000000, 0xFFFFFF};
  if (bits == 1) {
    if (s.oneBit()) {
      table[0] = s.colours[0];
      table[1] = s.colours[1];
    }
    // The table is written back through lpbmi, so for one bit the caller's memory needs room for
    // two entries after the header.
    for (int i = 0; i < 2; ++i) {
      RGBQUAD& q = lpbmi->bmiColors[i];
      q.rgbRed = BYTE(table[i] >> 16);
      q.rgbGreen = BYTE(table[i] >> 8);
      q.rgbBlue = BYTE(table[i]);
      q.rgbReserved = 0;
    }
  }
  // This surface has no pixels. It only carries the two colours against which valueForColour()
  // matches the pixels of a deeper bitmap.
  Surface tableSurface;
  tableSurface.format = Format::twoColour;
  tableSurface.colours[0] = table[0];
  tableSurface.colours[1] = table[1];

  auto* out = static_cast<std::uint8_t*>(lpvBits);
  for (int i = 0; i < n; ++i) {
    // With height 10, start 2 and n 3 the band is image rows 5 to 7: a top-down buffer receives 5,
    // 6, 7 and a bottom-up one 7, 6, 5.
    const int imageRow = topDown ? bandTop + i : int(height - 1 - start) - i;
    std::uint8_t* row = out + std::size_t(i) * rowBytes;
    // Clearing the row first gives zeros for the padding and for columns beyond the bitmap, and
    // the one-bit case relies on it because it only ever sets bits.
    std::memset(row, 0, rowBytes);
    // A DIB may be taller than the bitmap. Such rows stay zero but still count in the returned n.
    if (imageRow >= s.height) continue;
    for (int x = 0; x < cols; ++x) {
      switch (bits) {
        case 32: {
          std::uint32_t v = colourValue(s, x, imageRow);
          std::memcpy(row + 4 * x, &v, 4);
          break;
        }
        case 24: {
          std::uint32_t v = colourValue(s, x, imageRow);
          row[3 * x] = BYTE(v);
          row[3 * x + 1] = BYTE(v >> 8);
          row[3 * x + 2] = BYTE(v >> 16);
          break;
        }
        case 1: {
          std::uint32_t bit;
          if (s.oneBit())
            bit = readValue(s, x, imageRow) & 1;
          else
            bit = valueForColour(tableSurface,
                                 colourFromPixel(readValue(s, x, imageRow) & 0xFFFFFF)) &
                  1;
          // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
          if (bit) row[x >> 3] |= std::uint8_t(0x80u >> (x & 7));
          break;
        }
      }
    }
  }
  return n;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse) {
  Guard guard(gdiMutex());
  DeviceContext* dc = hdc ? lookupDC(hdc) : nullptr;
  Bitmap* b = lookupAs<Bitmap>(hbm, Kind::bitmap);
  if (!b || (hdc && !dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!lpbmi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // As for GetDIBits: the DIB covers the bitmap from its top row, scan lines count from the
  // DIB's bottom row.
  const LONG dibHeight = lpbmi->bmiHeader.biSize == sizeof(BITMAPCOREHEADER)
                             ? reinterpret_cast<const BITMAPCOREHEADER*>(lpbmi)->bcHeight
                             : lpbmi->bmiHeader.biHeight;
  const std::int64_t height = dibHeight < 0 ? -std::int64_t(dibHeight) : dibHeight;
  if (height == 0 || start >= height || cLines == 0) return 0;
  const int lines = int(std::min<std::int64_t>(cLines, height - std::int64_t(start)));
  DecodedDib dib;
  const Palette* palette = dc ? dc->state.palette : nullptr;
  if (!decodeLines(lpbmi, ColorUse, palette, lpBits, lines, dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int copied = dib.surface.height;
  BlitJob job;
  job.dst = &b->surface;
  job.clip = RECT{0, 0, b->surface.width, b->surface.height};
  job.dx = 0;
  job.dy = int(height - start) - copied;
  job.dw = dib.surface.width;
  job.dh = copied;
  job.src = &dib.surface;
  job.sw = dib.surface.width;
  job.sh = copied;
  job.dibSource = true;
  runBlit(job);
  // The caller's pixels are nothing the record can describe.
  b->damage.forget();
  if (b->selectedIn) b->selectedIn->tellOwner(job.clip);
  return copied;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                         int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                         const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DecodedDib dib;
  // The largest int asks for all lines, which decodeLines() cuts to the image height and which RLE
  // data requires.
  if (!decodeLines(lpbmi, iUsage, dc->state.palette, lpBits, std::numeric_limits<int>::max(),
                   dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int height = dib.format.height;
  // For a bottom-up DIB ySrc counts from the bottom row, for a top-down one from the top.
  const std::int64_t top =
      dib.format.topDown ? ySrc : std::int64_t(height) - ySrc - std::int64_t(SrcHeight);
  // The band is the whole image, so its top is 0. For a bottom-up DIB of height 100, ySrc 10 and
  // SrcHeight 20 select rows from 70 down.
  if (!drawDib(dc, dib, 0, xDest, yDest, DestWidth, DestHeight, xSrc, top, SrcWidth, SrcHeight,
               rop))
    return 0;
  return height;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const void* lpvBits,
                             const BITMAPINFO* lpbmi, UINT ColorUse) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The header is read once ahead of decoding because the line count has to be limited by the
  // image height first.
  DibFormat whole;
  if (!lpbmi || !readDibFormat(lpbmi, kTrustedHeader, ColorUse, dc->state.palette, whole)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int height = whole.height;
  if (StartScan >= UINT(height) || cLines == 0) return 0;
  const int lines = int(std::min<std::int64_t>(cLines, height - std::int64_t(StartScan)));
  DecodedDib dib;
  if (!decodeLines(lpbmi, ColorUse, dc->state.palette, lpvBits, lines, dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source origin is the image's lower-left corner, whatever the row order in memory; the
  // band holds scan lines StartScan and up.
  const int bandTop = height - int(StartScan) - dib.surface.height;
  // Sizes above the int range are capped, since a plain conversion would make them negative.
  const int width = int(std::min<DWORD>(w, 0x7FFFFFFF));
  const int rows = int(std::min<DWORD>(h, 0x7FFFFFFF));
  // Height 100, ySrc 10 and 40 rows give top 50. If StartScan is 30 with 20 lines, the band also
  // starts at row 50, and drawDib() reads from its first row.
  const std::int64_t top = std::int64_t(height) - ySrc - rows;
  if (!drawDib(dc, dib, bandTop, xDest, yDest, width, rows, xSrc, top, width, rows, SRCCOPY))
    return 0;
  // The result is the number of scan lines decoded, however few of them the clip let through.
  return dib.surface.height;
}
