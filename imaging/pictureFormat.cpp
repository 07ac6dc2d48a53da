// Signatures and header sizes of picture files; all fields are read within the given bytes.
#include "imaging/pictureFormat.h"

#include <cstring>

namespace pbitmap {

namespace {

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
std::uint16_t be16(const unsigned char* p) { return std::uint16_t(p[0] << 8 | p[1]); }

bool startsWith(const unsigned char* data, std::size_t size, const char* signature, std::size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

bool isBmp(const unsigned char* d, std::size_t n) { return startsWith(d, n, "BM", 2); }
// Reserved 0, type 1 (icon) or 2 (cursor), at least one image, and a first entry whose reserved
// byte is 0 and whose image lies past the directory: other formats (an uncompressed TGA) can
// start with the same six bytes.
bool isIconOrCursor(const unsigned char* d, std::size_t n) {
  if (n < 6 + 16 || le16(d) != 0 || (le16(d + 2) != 1 && le16(d + 2) != 2)) return false;
  const unsigned count = le16(d + 4);
  return count > 0 && d[6 + 3] == 0 && le32(d + 6 + 12) >= 6 + std::uint32_t(count) * 16;
}
bool isGif(const unsigned char* d, std::size_t n) {
  return startsWith(d, n, "GIF87a", 6) || startsWith(d, n, "GIF89a", 6);
}
bool isJpeg(const unsigned char* d, std::size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
bool isPlaceableMetafile(const unsigned char* d, std::size_t n) { return n >= 4 && le32(d) == 0x9AC6CDD7; }
// A standard metafile header: type 1 (memory) or 2 (disk), a header of 9 words.
bool isWindowsMetafile(const unsigned char* d, std::size_t n) {
  return n >= 18 && (le16(d) == 1 || le16(d) == 2) && le16(d + 2) == 9;
}
// EMR_HEADER first, with the " EMF" signature at offset 40.
bool isEnhancedMetafile(const unsigned char* d, std::size_t n) {
  return n >= 44 && le32(d) == 1 && le32(d + 40) == 0x464D4520;
}
bool isPng(const unsigned char* d, std::size_t n) { return startsWith(d, n, "\x89PNG\r\n\x1A\n", 8); }
bool isTiff(const unsigned char* d, std::size_t n) {
  return startsWith(d, n, "II*\0", 4) || startsWith(d, n, "MM\0*", 4);
}
bool isWebp(const unsigned char* d, std::size_t n) {
  return startsWith(d, n, "RIFF", 4) && n >= 12 && std::memcmp(d + 8, "WEBP", 4) == 0;
}
// A leading "ftyp" box whose major brand, or a compatible brand within the bytes given, is one
// of HEIF's or AVIF's.
bool isHeif(const unsigned char* d, std::size_t n) {
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  static const char brands[][5] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"};
  auto known = [&](const unsigned char* brand) {
    for (const char* b : brands)
      if (std::memcmp(brand, b, 4) == 0) return true;
    return false;
  };
  const std::uint32_t boxSize = be32(d);
  const std::size_t end = boxSize >= 16 && boxSize < n ? boxSize : n;
  if (known(d + 8)) return true;
  for (std::size_t at = 16; at + 4 <= end; at += 4)
    if (known(d + at)) return true;
  return false;
}

bool bmpSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  if (n < 14 + 12) return false;
  const unsigned char* info = d + 14;
  const std::uint32_t headerSize = le32(info);
  if (headerSize == 12) {
    w = le16(info + 4);
    h = le16(info + 6);
    return true;
  }
  if (headerSize < 16 || n < 14 + 12) return false;
  w = std::int32_t(le32(info + 4));
  h = std::int32_t(le32(info + 8));
  if (h < 0) h = -h;
  return true;
}

// The largest width and the largest height among the directory's images. A width or height
// byte of 0 means 256, and an image's own header may claim more, which is what a decoder would
// allocate for.
bool iconSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  const unsigned count = le16(d + 4);
  if (n < 6 + std::size_t(count) * 16) return false;
  w = h = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = d + 6 + std::size_t(i) * 16;
    std::int64_t ew = entry[0] ? entry[0] : 256, eh = entry[1] ? entry[1] : 256;
    const std::uint64_t offset = le32(entry + 12);
    if (offset + 24 <= n) {
      const unsigned char* image = d + offset;
      if (isPng(image, 8)) {
        ew = be32(image + 16);
        eh = be32(image + 20);
      } else if (le32(image) >= 16) {
        ew = std::int32_t(le32(image + 4));
        eh = std::int32_t(le32(image + 8));
        if (eh < 0) eh = -eh;
        eh /= 2;  // the height of an icon's bitmap counts its mask
      }
    }
    if (ew > w) w = ew;
    if (eh > h) h = eh;
  }
  return true;
}

// The logical screen: every frame is drawn into it.
bool gifSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  if (n < 10) return false;
  w = le16(d + 6);
  h = le16(d + 8);
  return true;
}

// The first start-of-frame marker, walking the segments from the start of the file.
bool jpegSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  std::size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return false;
    const unsigned marker = d[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan data before a frame
    const std::size_t length = be16(d + at + 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return false;
      h = be16(d + at + 5);
      w = be16(d + at + 7);
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

bool pngSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  w = be32(d + 16);
  h = be32(d + 20);
  return true;
}

// ImageWidth (256) and ImageLength (257) of the first directory.
bool tiffSize(const unsigned char* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  const bool little = d[0] == 'I';
  auto u16 = [&](std::size_t at) { return little ? le16(d + at) : be16(d + at); };
  auto u32 = [&](std::size_t at) { return little ? le32(d + at) : be32(d + at); };
  if (n < 8) return false;
  const std::uint64_t directory = u32(4);
  if (directory + 2 > n) return false;
  const unsigned entries = u16(std::size_t(directory));
  bool haveWidth = false, haveHeight = false;
  for (unsigned i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + std::uint64_t(i) * 12;
    if (entry + 12 > n) return false;
    const unsigned tag = u16(std::size_t(entry)), type = u16(std::size_t(entry + 2));
    if (tag != 256 && tag != 257) continue;
    std::int64_t value;
    if (type == 3)
      value = u16(std::size_t(entry + 8));  // SHORT
    else if (type == 4)
      value = u32(std::size_t(entry + 8));  // LONG
    else
      return false;
    if (tag == 256) {
      w = value;
      haveWidth = true;
    } else {
      h = value;
      haveHeight = true;
    }
  }
  return haveWidth && haveHeight;
}

}  // namespace

PictureRoute pictureRoute(const unsigned char* data, std::size_t size) {
  if (isBmp(data, size) || isIconOrCursor(data, size) || isGif(data, size) || isPlaceableMetafile(data, size) || isWindowsMetafile(data, size) || isEnhancedMetafile(data, size))
    return PictureRoute::olePicture;
  return PictureRoute::imagingComponent;
}

bool isPictureFile(const unsigned char* data, std::size_t size) {
  // Every format that has a name is one a loader reads; the routing is not asked, since it may
  // move a format between loaders.
  return lstrcmpW(pictureFormatName(data, size), TEXT("unknown")) != 0;
}

bool acceptablePictureSize(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

LPCWSTR pictureFormatName(const unsigned char* data, std::size_t size) {
  if (isBmp(data, size)) return TEXT("BMP");
  if (isPng(data, size)) return TEXT("PNG");
  if (isGif(data, size)) return TEXT("GIF");
  if (isJpeg(data, size)) return TEXT("JPEG");
  if (isTiff(data, size)) return TEXT("TIFF");
  if (isIconOrCursor(data, size)) return data[2] == 2 ? TEXT("CUR") : TEXT("ICO");
  if (isPlaceableMetafile(data, size) || isWindowsMetafile(data, size)) return TEXT("WMF");
  if (isEnhancedMetafile(data, size)) return TEXT("EMF");
  if (isWebp(data, size)) return TEXT("WebP");
  if (isHeif(data, size)) return std::memcmp(data + 8, "avi", 3) == 0 ? TEXT("AVIF") : TEXT("HEIF");
  return TEXT("unknown");
}

bool headerPictureSize(const unsigned char* data, std::size_t size, std::int64_t& width, std::int64_t& height) {
  if (isBmp(data, size)) return bmpSize(data, size, width, height);
  if (isPng(data, size)) return pngSize(data, size, width, height);
  if (isGif(data, size)) return gifSize(data, size, width, height);
  if (isJpeg(data, size)) return jpegSize(data, size, width, height);
  if (isTiff(data, size)) return tiffSize(data, size, width, height);
  if (isIconOrCursor(data, size)) return iconSize(data, size, width, height);
  return false;
}

bool headerSizeAcceptable(const unsigned char* data, std::size_t size) {
  std::int64_t width = 0, height = 0;
  return !headerPictureSize(data, size, width, height) || acceptablePictureSize(width, height);
}

}  // namespace pbitmap
