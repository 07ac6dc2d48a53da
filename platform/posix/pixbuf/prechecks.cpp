// Checks of container headers before data reaches gdk-pixbuf: some of its decoders size their
// buffers from header fields before they report the picture's size (BMP, ICO), and libjpeg
// completes cut-short data with grey; libheif sizes pictures from fields it never checks.
#include "pixbuf.h"

#include "heif_check.h"

#include "../image_limits.h"

namespace qvwin::pixbuf {

namespace {

std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

// A DIB header of available bytes: known size, a picture of acceptable size (heightFactor 2
// for icons, whose height counts their mask), a depth and colour count that fit.
bool plausibleDibHeader(const unsigned char* h, std::size_t available, int heightFactor) {
  if (available < 12) return false;
  const std::uint32_t size = u32(h);
  if (size > available) return false;
  std::int64_t width, height;
  unsigned bits;
  std::uint32_t colours = 0;
  if (size == 12) {
    width = u16(h + 4);
    height = u16(h + 6);
    bits = u16(h + 10);
  } else if (size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
             size == 124) {
    width = std::int32_t(u32(h + 4));
    height = std::int32_t(u32(h + 8));
    bits = u16(h + 14);
    if (size >= 36) colours = u32(h + 32);
  } else {
    return false;
  }
  if (height < 0) height = -height;
  height /= heightFactor;
  if (!withinLimits(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  return colours <= (bits <= 8 ? (1u << bits) : 256u);
}

bool plausibleBmp(const unsigned char* data, std::size_t size) {
  if (size < 14 + 12) return false;
  const std::uint32_t pixels = u32(data + 10);
  return pixels <= size && plausibleDibHeader(data + 14, size - 14, 1);
}

bool plausibleIco(const unsigned char* data, std::size_t size) {
  const unsigned count = u16(data + 4);
  if (size < 6 + std::size_t(count) * 16) return false;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = data + 6 + std::size_t(i) * 16;
    const std::uint64_t bytes = u32(entry + 8), offset = u32(entry + 12);
    if (offset + bytes > size || bytes < 12) return false;
    const unsigned char* image = data + offset;
    const bool png = image[0] == 0x89 && bytes >= 8 && image[1] == 'P';
    if (!png && !plausibleDibHeader(image, std::size_t(bytes), 2)) return false;
  }
  return true;
}

// Walks the markers to the end-of-image marker.
bool jpegComplete(const unsigned char* data, std::size_t size) {
  std::size_t at = 2;
  for (;;) {
    if (at + 2 > size) return false;
    if (data[at] != 0xFF) return false;
    const unsigned marker = data[at + 1];
    if (marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) return true;  // end of image
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    if (at + 2 > size) return false;
    const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
    if (length < 2 || at + length > size) return false;
    at += length;
    if (marker != 0xDA) continue;
    // Entropy-coded data after a scan header: 0xFF is followed by 0 (a stuffed byte) or a
    // restart marker inside it, by anything else only at the next marker.
    while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 &&
                              !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7)))
      ++at;
  }
}

}  // namespace

bool withinLimits(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= maxDecodedPixels() && height <= maxDecodedPixels() &&
         width * height <= maxDecodedPixels();
}

// Other formats can start like an icon (an uncompressed TGA does): only data whose directory
// reads as one counts.
bool looksLikeIco(const unsigned char* data, std::size_t size) {
  if (size < 6 || u16(data) != 0 || (u16(data + 2) != 1 && u16(data + 2) != 2)) return false;
  const unsigned count = u16(data + 4);
  if (count == 0 || size < 6 + 16) return false;
  return data[6 + 3] == 0 && u32(data + 6 + 12) >= 6 + std::uint32_t(count) * 16;
}

bool plausibleContainer(const unsigned char* data, std::size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return plausibleBmp(data, size);
  if (looksLikeIco(data, size)) return plausibleIco(data, size);
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return jpegComplete(data, size);
  return plausibleIsoMedia(data, size);
}

}  // namespace qvwin::pixbuf
