// Bitmap creation: device-dependent bitmaps (1 and 32 bits, rows padded to 16 bits as
// documented) and DIB sections (rows padded to 32 bits, bottom-up or top-down).
#include "gdi_internal.h"
#include "objects.h"
#include "../image_limits.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qvwin::gdi {

namespace {

// `clearLater`: recycled memory is cleared on first use instead of now (see Surface).
std::unique_ptr<Bitmap> allocate(int width, int height, Format format, int stride,
                                 bool clearLater) {
  // The product is taken in 64 bits because it can pass the int range: 65536 colour pixels make a
  // stride of 262144, and 16384 such rows are 4294967296 bytes.
  if (width <= 0 || height <= 0 || std::int64_t(stride) * height > kMaxBitmapBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!bitmapWithinTestBudget(std::int64_t(width) * height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_ptr<Bitmap> b = newBitmapRecord();
  bool dirty = false;
  // The one-argument call leaves dirty false, so zeroPending below is set only when the clear was
  // put off and the memory needs it.
  b->memory = clearLater ? takePixelMemory(std::size_t(stride) * height, dirty)
                         : takePixelMemory(std::size_t(stride) * height);
  if (!b->memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->bits = b->memory.get();
  b->stride = stride;
  b->surface.width = width;
  b->surface.height = height;
  b->surface.format = format;
  // Starts as a top-down layout with a positive pitch; makeDibSection turns top and pitch round
  // for bottom-up sections, while bits stays the lowest address.
  b->surface.top = b->bits;
  b->surface.pitch = stride;
  b->surface.zeroPending = dirty;
  b->damage.forget();
  b->damageOwned = false;
  return b;
}

// A 1-bit row of 17 pixels gives (17 + 15) / 16 * 2 = 4 bytes. The bit count is 64-bit because
// width * 32 overflows an int from 67108864 pixels on.
int ddbStride(int width, Format format) {
  std::int64_t bits = format == Format::rgb32 ? std::int64_t(width) * 32 : width;
  return int(std::min<std::int64_t>((bits + 15) / 16 * 2, kMaxBitmapBytes));
}

// Rounds up to whole 32-bit words: 33 one-bit pixels give (33 + 31) / 32 * 4 = 8 bytes, where
// ddbStride gives 6.
int dibStride(int width, Format format) {
  std::int64_t bits = format == Format::rgb32 ? std::int64_t(width) * 32 : width;
  return int(std::min<std::int64_t>((bits + 31) / 32 * 4, kMaxBitmapBytes));
}

// Moves the record into the handle table. A null bitmap passes straight through, so the error code
// that allocate set is kept.
HBITMAP publish(std::unique_ptr<Bitmap> b) {
  if (!b) return nullptr;
  HGDIOBJ h = registerObject(std::move(b));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HBITMAP>(h);
}

// Negative sizes stand for their absolute values, as the reference GDI takes them.
int magnitude(int v) { return v == INT_MIN ? INT_MAX : (v < 0 ? -v : v); }

HBITMAP createDdb(int width, int height, UINT planes, UINT bitCount, const void* bits,
                  int sourceStride) {
  width = magnitude(width);
  height = magnitude(height);
  if (planes != 1 || (bitCount != 1 && bitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty bitmap is answered with the shared stock bitmap, not a new object. The check follows
  // the one on planes and bit count, so a bad format fails even at size zero.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stockBitmap()->handle);
  Format format = bitCount == 1 ? Format::mono : Format::rgb32;
  // Without bits nobody sees the pixels before a call of ours: they may be cleared later.
  std::unique_ptr<Bitmap> b = makeBitmap(width, height, format, !bits);
  if (!b) return nullptr;
  if (bits) {
    // A row copies no more than the shorter of the two strides, while step still walks the
    // caller's full rows. With a source stride of 8 and an own stride of 4, it copies 4 bytes and
    // moves on 8. A stride of 0 means the rows are packed as ours are.
    int copy = std::min(sourceStride > 0 ? sourceStride : b->stride, b->stride);
    int step = sourceStride > 0 ? sourceStride : b->stride;
    for (int y = 0; y < height; ++y)
      std::memcpy(b->bits + std::size_t(y) * b->stride,
                  static_cast<const std::uint8_t*>(bits) + std::size_t(y) * step, copy);
  }
  return publish(std::move(b));
}

}  // namespace

// The result has no handle yet; the caller still has to pass it to publish. With clearLater set,
// the pixels may be stale until zeroPending is settled.
std::unique_ptr<Bitmap> makeBitmap(int width, int height, Format format, bool clearLater) {
  return allocate(width, height, format, ddbStride(width, format), clearLater);
}

std::unique_ptr<Bitmap> makeDibSection(int width, int height, Format format, bool topDown,
                                       const std::uint32_t* colours) {
  // Clearing is not put off here, because CreateDIBSection hands the address of the pixels to the
  // caller, who can read them without passing through a GDI call.
  std::unique_ptr<Bitmap> b = allocate(width, height, format, dibStride(width, format), false);
  if (!b) return nullptr;
  b->dibSection = true;
  if (!topDown) {
    // Row 0 of a bottom-up section is the last one in memory. With 3 rows of 8 bytes, top is bits
    // + 16 and the pitch is -8, so two steps down reach bits.
    b->surface.top = b->bits + std::ptrdiff_t(height - 1) * b->stride;
    b->surface.pitch = -b->stride;
  }
  // Without a colour table the surface keeps the two colours it already has; 32-bit sections
  // ignore the table.
  if (format != Format::rgb32 && colours) {
    b->surface.colours[0] = colours[0];
    b->surface.colours[1] = colours[1];
  }
  BITMAPINFOHEADER& h = b->dibHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  // The sign records the row order, and CreateCompatibleBitmap reads it back to give a new section
  // the same order as its model.
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  h.biBitCount = WORD(format == Format::rgb32 ? 32 : 1);
  h.biCompression = BI_RGB;
  h.biClrUsed = format == Format::rgb32 ? 0 : 2;
  return b;
}

// Marks the section's damage record as owned by the caller and returns a pointer into the bitmap
// itself, so the pointer must not be used after the bitmap is gone. Anything but a 32-bit DIB
// section gives null and changes nothing.
Damage* ownDibSectionDamage(HBITMAP section) {
  Guard guard(gdiMutex());
  auto* b = lookupAs<Bitmap>(section, Kind::bitmap);
  if (!b || !b->dibSection || b->surface.format != Format::rgb32) return nullptr;
  b->damageOwned = true;
  return &b->damage;
}

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits) {
  Guard guard(gdiMutex());
  // This call carries no row size, so 0 tells createDdb to step through the source by the new
  // bitmap's own stride.
  return createDdb(nWidth, nHeight, nPlanes, nBitCount, lpBits, 0);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(gdiMutex());
  return createDdb(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits,
                   pbm->bmWidthBytes);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  cx = magnitude(cx);
  cy = magnitude(cy);
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(stockBitmap()->handle);
  // Only a memory DC offers its selected bitmap as a model; other DCs get a 32-bit bitmap.
  const Bitmap* model = dc->type == DeviceContext::Type::memory ? dc->state.bitmap : nullptr;
  if (model && model->dibSection) {
    bool topDown = model->dibHeader.biHeight < 0;
    // A DIB section as model yields another section with its format, row order and colours, but
    // with the size asked for here.
    return publish(makeDibSection(cx, cy, model->surface.format, topDown, model->surface.colours));
  }
  Format format = model && model->surface.format == Format::mono ? Format::mono : Format::rgb32;
  return publish(makeBitmap(cx, cy, format, true));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD offset) {
  // Cleared before any check, so a failing call leaves the caller with a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  Guard guard(gdiMutex());
  (void)offset;
  if (!pbmi || hSection || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool topDown = h.biHeight < 0;
  // A height of -480 means 480 rows stored top-down; 480 means the same rows stored bottom-up.
  const int height = topDown ? -h.biHeight : h.biHeight;
  if (height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<Bitmap> b;
  if (h.biBitCount == 32) {
    if (h.biCompression == BI_BITFIELDS) {
      // The masks follow a 40-byte header and sit inside the longer ones.
      const auto* masks = reinterpret_cast<const DWORD*>(
          reinterpret_cast<const std::uint8_t*>(pbmi) + sizeof(BITMAPINFOHEADER));
      // The one accepted layout has red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
      // which is how 32-bit surfaces store pixels.
      if (masks[0] != 0xFF0000 || masks[1] != 0x00FF00 || masks[2] != 0x0000FF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    } else if (h.biCompression != BI_RGB) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    b = makeDibSection(h.biWidth, height, Format::rgb32, topDown, nullptr);
    // makeDibSection writes BI_RGB into the header, so the caller's value is put back afterwards.
    if (b) b->dibHeader.biCompression = h.biCompression;
  } else if (h.biBitCount == 1 && h.biCompression == BI_RGB) {
    // Black stands for whatever the table does not supply: the second colour when biClrUsed is 1,
    // or a palette index past the end.
    std::uint32_t colours[2] = {0, 0};
    DWORD count = h.biClrUsed == 0 || h.biClrUsed > 2 ? 2 : h.biClrUsed;
    // The table begins after biSize bytes, so the longer header versions are stepped over as well.
    const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(pbmi) + h.biSize;
    for (DWORD i = 0; i < count; ++i) {
      if (usage == DIB_RGB_COLORS) {
        const auto* q = reinterpret_cast<const RGBQUAD*>(table) + i;
        // Packs to 0xRRGGBB, the reverse of COLORREF's byte order: red 255, green 128, blue 0
        // gives 0xFF8000.
        colours[i] =
            (std::uint32_t(q->rgbRed) << 16) | (std::uint32_t(q->rgbGreen) << 8) | q->rgbBlue;
      } else {
        // Indices into the palette selected into the DC (the default one without a DC).
        WORD index = reinterpret_cast<const WORD*>(table)[i];
        DeviceContext* dc = hdc ? lookupDC(hdc) : nullptr;
        const Palette* pal = dc && dc->state.palette
                                 ? dc->state.palette
                                 : static_cast<const Palette*>(stockObject(DEFAULT_PALETTE));
        if (index < pal->entries.size()) {
          const PALETTEENTRY& e = pal->entries[index];
          colours[i] = (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
        }
      }
    }
    b = makeDibSection(h.biWidth, height, Format::twoColour, topDown, colours);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!b) return nullptr;
  // Read out now because publish takes the bitmap away; the address is handed on only once a
  // handle exists.
  void* bits = b->bits;
  HBITMAP result = publish(std::move(b));
  if (result && ppvBits) *ppvBits = bits;
  return result;
}
