// Formats by signature, and their headers: the loader's own report of the size where gdk-pixbuf
// stops at it, our reading of WebP and HEIF headers where its modules would decode first, and
// the fields that say whether a picture has alpha.
#include "formats.h"

#include "bytes.h"
#include "exif.h"

#include "../pixbuf/pixbuf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qvwin::wic {

namespace {

bool startsWith(const unsigned char* data, std::size_t size, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return at <= size && n <= size - at && std::memcmp(data + at, text, n) == 0;
}

bool isHeifBrand(const unsigned char* brand) {
  static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs"};
  for (const char* b : brands)
    if (std::memcmp(brand, b, 4) == 0) return true;
  return false;
}
bool isAvifBrand(const unsigned char* brand) {
  return std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0;
}

// An ISO base media file: its ftyp box names HEIF or AVIF as the major brand, or, for the
// generic image brands (mif1, msf1), among its compatible brands.
bool identifyIsoMedia(const unsigned char* data, std::size_t size, Format& format) {
  if (!startsWith(data, size, 4, "ftyp") || size < 16) return false;
  const std::size_t boxSize = std::min<std::size_t>(be32(data), size);
  if (boxSize < 16) return false;
  if (isAvifBrand(data + 8)) return format = Format::avif, true;
  if (isHeifBrand(data + 8)) return format = Format::heif, true;
  for (std::size_t at = 16; at + 4 <= boxSize; at += 4) {
    if (isAvifBrand(data + at)) return format = Format::avif, true;
    if (isHeifBrand(data + at)) return format = Format::heif, true;
  }
  return false;
}

// ---- Alpha from the headers of the formats whose size the loader reports -----------------

bool pngHasAlpha(const unsigned char* data, std::size_t size) {
  const Bytes b{data, size};
  if (!b.has(25, 1)) return false;
  const unsigned colourType = data[25];
  if (colourType == 4 || colourType == 6) return true;
  // A tRNS chunk gives a palette or grey picture its transparent colours; it comes before IDAT.
  for (std::size_t at = 8; b.has(at, 8);) {
    const std::size_t length = be32(data + at);
    if (std::memcmp(data + at + 4, "tRNS", 4) == 0) return true;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) return false;
    if (length > size) return false;
    at += 12 + length;
  }
  return false;
}

// The graphic control extension before the first image says whether it has a transparent colour.
bool gifHasAlpha(const unsigned char* data, std::size_t size) {
  const Bytes b{data, size};
  if (!b.has(0, 13)) return false;
  std::size_t at = 13;
  if (data[10] & 0x80) at += std::size_t(3) << ((data[10] & 7) + 1);  // the global colour table
  while (b.has(at, 2) && data[at] == 0x21) {
    const unsigned label = data[at + 1];
    at += 2;
    if (label == 0xF9 && b.has(at, 2) && data[at] >= 4 && (data[at + 1] & 1)) return true;
    while (b.has(at, 1) && data[at] != 0) at += 1 + std::size_t(data[at]);  // the sub-blocks
    ++at;
  }
  return false;
}

// 32-bit pixels with an alpha mask (BITMAPV3INFOHEADER and later).
bool bmpHasAlpha(const unsigned char* data, std::size_t size) {
  const Bytes b{data, size};
  if (!b.has(14, 56)) return false;
  return le32(data + 14) >= 56 && le16(data + 28) == 32 && le32(data + 14 + 52) != 0;
}

// ---- WebP ---------------------------------------------------------------------------------

bool readWebp(const unsigned char* data, std::size_t size, Header& header) {
  const Bytes b{data, size};
  if (!b.has(12, 8)) return false;
  const unsigned char* payload = data + 20;
  const std::size_t left = size - 20;
  if (std::memcmp(data + 12, "VP8 ", 4) == 0) {
    // A key frame: three bytes of frame tag, the start code, 14-bit width and height.
    if (left < 10 || payload[3] != 0x9D || payload[4] != 0x01 || payload[5] != 0x2A) return false;
    header.width = le16(payload + 6) & 0x3FFF;
    header.height = le16(payload + 8) & 0x3FFF;
    header.alpha = false;
  } else if (std::memcmp(data + 12, "VP8L", 4) == 0) {
    if (left < 5 || payload[0] != 0x2F) return false;
    const std::uint32_t bits = le32(payload + 1);
    header.width = int(bits & 0x3FFF) + 1;
    header.height = int(bits >> 14 & 0x3FFF) + 1;
    header.alpha = (bits >> 28 & 1) != 0;
  } else if (std::memcmp(data + 12, "VP8X", 4) == 0) {
    if (left < 10) return false;
    header.alpha = (payload[0] & 0x10) != 0;
    header.width = 1 + int(payload[4] | payload[5] << 8 | payload[6] << 16);
    header.height = 1 + int(payload[7] | payload[8] << 8 | payload[9] << 16);
  } else {
    return false;
  }
  return header.width > 0 && header.height > 0;
}

// ---- HEIF and AVIF: the primary item's properties -------------------------------------------

struct Box {
  char type[5] = {};
  std::size_t start = 0;  // the payload
  std::size_t end = 0;
};

// The box at `at`, which must end by `end`; `at` moves past it.
bool nextBox(const Bytes& b, std::size_t& at, std::size_t end, Box& box) {
  if (at >= end || !b.has(at, 8) || end - at < 8) return false;
  std::uint64_t length = be32(b.data + at);
  std::size_t headerSize = 8;
  if (length == 1) {
    if (!b.has(at, 16)) return false;
    length = std::uint64_t(be32(b.data + at + 8)) << 32 | be32(b.data + at + 12);
    headerSize = 16;
  } else if (length == 0) {
    length = end - at;
  }
  if (length < headerSize || length > end - at) return false;
  std::memcpy(box.type, b.data + at + 4, 4);
  box.start = at + headerSize;
  box.end = at + std::size_t(length);
  at = box.end;
  return true;
}

bool findChild(const Bytes& b, std::size_t from, std::size_t end, const char* type, Box& out) {
  Box box;
  for (std::size_t at = from; nextBox(b, at, end, box);)
    if (std::memcmp(box.type, type, 4) == 0) return out = box, true;
  return false;
}

bool readHeif(const unsigned char* data, std::size_t size, Header& header) {
  const Bytes b{data, size};
  Box meta, pitm, iprp, ipco, ipma;
  // meta, pitm and ipma are full boxes: a version byte and three bytes of flags come first.
  if (!findChild(b, 0, size, "meta", meta) || !findChild(b, meta.start + 4, meta.end, "pitm", pitm) ||
      !findChild(b, meta.start + 4, meta.end, "iprp", iprp) ||
      !findChild(b, iprp.start, iprp.end, "ipco", ipco) || !findChild(b, iprp.start, iprp.end, "ipma", ipma))
    return false;
  if (!b.has(pitm.start, 8) || pitm.end - pitm.start < 6) return false;
  const std::uint32_t primary = data[pitm.start] == 0 ? be16(data + pitm.start + 4) : be32(data + pitm.start + 4);

  // The 1-based indices of the primary item's properties.
  std::vector<unsigned> properties;
  if (!b.has(ipma.start, 8) || ipma.end - ipma.start < 8) return false;
  const unsigned version = data[ipma.start];
  const bool wideIndex = (data[ipma.start + 3] & 1) != 0;
  const std::uint32_t entries = be32(data + ipma.start + 4);
  std::size_t at = ipma.start + 8;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t idSize = version < 1 ? 2 : 4;
    if (at + idSize + 1 > ipma.end) return false;
    const std::uint32_t item = idSize == 2 ? be16(data + at) : be32(data + at);
    const unsigned count = data[at + idSize];
    at += idSize + 1;
    const std::size_t each = wideIndex ? 2 : 1;
    if (at + count * each > ipma.end) return false;
    for (unsigned a = 0; a < count; ++a, at += each)
      if (item == primary) properties.push_back(wideIndex ? be16(data + at) & 0x7FFF : data[at] & 0x7F);
  }

  int width = 0, height = 0, quarterTurns = 0;
  bool alpha = false;
  Box box;
  unsigned index = 0;
  for (std::size_t cursor = ipco.start; nextBox(b, cursor, ipco.end, box);) {
    ++index;
    const std::size_t length = box.end - box.start;
    // An alpha plane is an auxiliary item of its own: any in the file counts.
    if (std::memcmp(box.type, "auxC", 4) == 0 && length > 4) {
      const std::string type(reinterpret_cast<const char*>(data + box.start + 4),
                             strnlen(reinterpret_cast<const char*>(data + box.start + 4), length - 4));
      if (type.find("alpha") != std::string::npos || type == "urn:mpeg:hevc:2015:auxid:1") alpha = true;
    }
    bool ofPrimary = false;
    for (unsigned p : properties) ofPrimary |= p == index;
    if (!ofPrimary) continue;
    if (std::memcmp(box.type, "ispe", 4) == 0 && length >= 12) {
      width = int(std::min<std::uint32_t>(be32(data + box.start + 4), 0x7FFFFFFF));
      height = int(std::min<std::uint32_t>(be32(data + box.start + 8), 0x7FFFFFFF));
    } else if (std::memcmp(box.type, "irot", 4) == 0 && length >= 1) {
      quarterTurns = data[box.start] & 3;
    }
  }
  if (width <= 0 || height <= 0) return false;
  // The decoder applies the rotation.
  if (quarterTurns % 2) std::swap(width, height);
  header.width = width;
  header.height = height;
  header.alpha = alpha;
  return true;
}

}  // namespace

bool identify(const unsigned char* data, std::size_t size, Format& format) {
  if (!data) return false;
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return format = Format::jpeg, true;
  if (size >= 8 && std::memcmp(data, png, 8) == 0) return format = Format::png, true;
  if (startsWith(data, size, 0, "GIF87a") || startsWith(data, size, 0, "GIF89a")) return format = Format::gif, true;
  if (startsWith(data, size, 0, "BM")) return format = Format::bmp, true;
  if (pixbuf::looksLikeIco(data, size)) return format = Format::ico, true;
  if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
    return format = Format::tiff, true;
  if (startsWith(data, size, 0, "RIFF") && startsWith(data, size, 8, "WEBP")) return format = Format::webp, true;
  return identifyIsoMedia(data, size, format);
}

const GUID& containerFormat(Format format) {
  switch (format) {
    case Format::jpeg:
      return GUID_ContainerFormatJpeg;
    case Format::png:
      return GUID_ContainerFormatPng;
    case Format::gif:
      return GUID_ContainerFormatGif;
    case Format::bmp:
      return GUID_ContainerFormatBmp;
    case Format::ico:
      return GUID_ContainerFormatIco;
    case Format::tiff:
      return GUID_ContainerFormatTiff;
    case Format::webp:
      return GUID_ContainerFormatWebp;
    case Format::heif:
    case Format::avif:
      break;
  }
  return GUID_ContainerFormatHeif;
}

bool formatOfContainer(REFGUID container, Format& format) {
  static const Format formats[] = {Format::jpeg, Format::png, Format::gif, Format::bmp,
                                   Format::ico,  Format::tiff, Format::webp, Format::heif};
  for (Format f : formats)
    if (containerFormat(f) == container) return format = f, true;
  return false;
}

const char* loaderFor(Format format) {
  // gdk-pixbuf's module list does not change while the program runs.
  static const bool webp = pixbuf::loaderAvailable("webp");
  static const bool heif = pixbuf::loaderAvailable("heif/avif");
  static const bool avif = pixbuf::loaderAvailable("avif");
  switch (format) {
    case Format::jpeg:
      return "jpeg";
    case Format::png:
      return "png";
    case Format::gif:
      return "gif";
    case Format::bmp:
      return "bmp";
    case Format::ico:
      return "ico";
    case Format::tiff:
      return "tiff";
    case Format::webp:
      return webp ? "webp" : nullptr;
    case Format::heif:
      return heif ? "heif/avif" : nullptr;
    case Format::avif:
      return avif ? "avif" : heif ? "heif/avif" : nullptr;
  }
  return nullptr;
}

bool readHeader(Format format, const unsigned char* data, std::size_t size, Header& header) {
  header = Header{};
  switch (format) {
    case Format::webp:
      return readWebp(data, size, header);
    case Format::heif:
    case Format::avif:
      return readHeif(data, size, header);
    default:
      break;
  }
  if (!pixbuf::probeSize(data, size, loaderFor(format), header.width, header.height)) return false;
  switch (format) {
    case Format::png:
      header.alpha = pngHasAlpha(data, size);
      break;
    case Format::gif:
      header.alpha = gifHasAlpha(data, size);
      break;
    case Format::bmp:
      header.alpha = bmpHasAlpha(data, size);
      break;
    case Format::ico:
      header.alpha = true;  // icons carry a mask
      break;
    case Format::tiff:
      header.alpha = tiffHasTag(data, size, kTagExtraSamples);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace qvwin::wic
