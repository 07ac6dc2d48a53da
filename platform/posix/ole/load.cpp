// OleLoadPicture: reads the picture's bytes from the stream and tells the formats apart:
// placeable Windows metafiles and enhanced metafiles by their headers, everything else is
// left to the raster decoder.
#include "ole_internal.h"

#include <cstdint>
#include <new>

namespace qvwin::ole {

namespace {

std::uint32_t read32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::int16_t read16(const unsigned char* p) { return std::int16_t(p[0] | p[1] << 8); }

// lSize bytes from the stream's position, or the rest of it when lSize is not positive.
bool readPicture(IStream* stream, LONG size, std::vector<unsigned char>& out) {
  out.clear();
  if (size > 0) {
    try {
      out.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
      return false;
    }
    ULONG got = 0;
    if (FAILED(stream->Read(out.data(), ULONG(size), &got))) return false;
    out.resize(got);
    return true;
  }
  unsigned char chunk[16384];
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got))) return false;
    if (got == 0) return true;
    if (out.size() + got > std::size_t(0x7FFFFFFF)) return false;
    out.insert(out.end(), chunk, chunk + got);
  }
}

IPicture* placeableMetafile(std::vector<unsigned char>& bytes) {
  // The 22-byte header: key, handle, bounds (four 16-bit values), units per inch, reserved,
  // checksum. The checksum is not needed to show the picture, so it is not checked.
  const unsigned char* h = bytes.data();
  RECT bounds{read16(h + 6), read16(h + 8), read16(h + 10), read16(h + 12)};
  const int unitsPerInch = std::uint16_t(read16(h + 14));
  if (unitsPerInch == 0 || bounds.right <= bounds.left || bounds.bottom <= bounds.top)
    return nullptr;
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.size() - 22), h + 22);
  if (!metafile) return nullptr;
  IPicture* picture = newMetafilePicture(metafile, bounds, unitsPerInch, std::move(bytes));
  if (!picture) DeleteMetaFile(metafile);
  return picture;
}

IPicture* enhancedMetafile(std::vector<unsigned char>& bytes) {
  const unsigned char* h = bytes.data();
  RECT frame{LONG(read32(h + 24)), LONG(read32(h + 28)), LONG(read32(h + 32)),
             LONG(read32(h + 36))};
  // The picture's size in HIMETRIC is a LONG: a frame wider or taller than that is no picture.
  const std::int64_t width = std::int64_t(frame.right) - frame.left;
  const std::int64_t height = std::int64_t(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), h);
  if (!metafile) return nullptr;
  IPicture* picture = newEnhancedMetafilePicture(metafile, frame, std::move(bytes));
  if (!picture) DeleteEnhMetaFile(metafile);
  return picture;
}

// An icon or cursor file: reserved 0, type 1 (icon) or 2 (cursor), at least one image.
bool iconFile(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 6) return false;
  const unsigned reserved = bytes[0] | bytes[1] << 8, type = bytes[2] | bytes[3] << 8,
                 count = bytes[4] | bytes[5] << 8;
  return reserved == 0 && (type == 1 || type == 2) && count > 0;
}

IPicture* rasterPicture(std::vector<unsigned char>& bytes) {
  RasterImage image;
  if (!decodeRaster(bytes.data(), bytes.size(), image)) return nullptr;
  const bool icon = iconFile(bytes);
  return newBitmapPicture(std::move(image), std::move(bytes), icon);
}

}  // namespace

}  // namespace qvwin::ole

using namespace qvwin::ole;

HRESULT WINAPI OleLoadPicture(LPSTREAM lpstream, LONG lSize, BOOL, REFIID riid,
                              LPVOID* lplpvObj) {
  if (!lplpvObj) return E_POINTER;
  *lplpvObj = nullptr;
  if (!lpstream) return E_POINTER;
  if (riid != IID_IPicture && riid != IID_IUnknown) return E_NOINTERFACE;
  std::vector<unsigned char> bytes;
  if (!readPicture(lpstream, lSize, bytes)) return E_OUTOFMEMORY;
  IPicture* picture = nullptr;
  if (bytes.size() >= 22 && read32(bytes.data()) == 0x9AC6CDD7u)
    picture = placeableMetafile(bytes);
  else if (bytes.size() >= 88 && read32(bytes.data()) == EMR_HEADER &&
           read32(bytes.data() + 40) == ENHMETA_SIGNATURE)
    picture = enhancedMetafile(bytes);
  else if (!bytes.empty())
    picture = rasterPicture(bytes);
  if (!picture) return CTL_E_INVALIDPICTURE;
  *lplpvObj = picture;
  return S_OK;
}
