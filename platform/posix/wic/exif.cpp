// TIFF directories and the EXIF segment of JPEG files, from their bytes.
#include "exif.h"

#include "bytes.h"

#include <cstring>

namespace qvwin::wic {

namespace {

// Finds single tags in TIFF data and the TIFF block inside a JPEG, without copying. jpegExif
// yields a pointer into the caller's bytes, which can then go to tiffHasTag or tiffShort; both
// rest on findEntry. Results stay valid only as long as those bytes.
constexpr std::uint16_t kTypeShort = 3;

struct Entry {
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::size_t valueAt = 0;  // the four bytes of the value or of its offset
  bool bigEndian = false;
};

bool findEntry(const unsigned char* tiff, std::size_t size, std::uint16_t tag, Entry& out) {
  const Bytes b{tiff, size};
  if (!tiff || !b.has(0, 8)) return false;
  bool big;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    big = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    big = true;
  else
    return false;
  // The byte-order mark picks the reader for each later number; the readers check no bounds, so a
  // range check must come first.
  auto u16 = [&](std::size_t at) { return big ? be16(tiff + at) : le16(tiff + at); };
  auto u32 = [&](std::size_t at) { return big ? be32(tiff + at) : le32(tiff + at); };
  if (u16(2) != 42) return false;
  const std::size_t directory = u32(4);
  if (!b.has(directory, 2)) return false;
  const std::size_t count = u16(directory);
  // Entries are 12 bytes each, so this one check covers the whole table: 3 entries need 36 bytes
  // after the count.
  if (!b.has(directory + 2, count * 12)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 2 + i * 12;
    if (u16(at) != tag) continue;
    out.type = u16(at + 2);
    out.count = u32(at + 4);
    out.valueAt = at + 8;
    out.bigEndian = big;
    return true;
  }
  return false;
}

}  // namespace

bool tiffHasTag(const unsigned char* tiff, std::size_t size, std::uint16_t tag) {
  Entry entry;
  return findEntry(tiff, size, tag, entry);
}

bool tiffShort(const unsigned char* tiff, std::size_t size, std::uint16_t tag, std::uint16_t& value) {
  Entry entry;
  // The count must be 1, since several values may not fit the field, which then holds an offset.
  if (!findEntry(tiff, size, tag, entry) || entry.type != kTypeShort || entry.count != 1) return false;
  // One SHORT sits in the first two bytes of the value field.
  value = entry.bigEndian ? be16(tiff + entry.valueAt) : le16(tiff + entry.valueAt);
  return true;
}

bool jpegExif(const unsigned char* jpeg, std::size_t size, const unsigned char*& tiff, std::size_t& tiffSize) {
  const Bytes b{jpeg, size};
  if (!jpeg || !b.has(0, 2) || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  std::size_t at = 2;
  while (b.has(at, 2) && jpeg[at] == 0xFF) {
    const unsigned marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    at += 2;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    if (marker == 0xDA || marker == 0xD9 || !b.has(at, 2)) return false;  // the scan: no more segments
    const std::size_t length = be16(jpeg + at);
    // The length counts its own two bytes, so a smaller one is malformed; adding it to the
    // position lands on the next marker.
    if (length < 2 || !b.has(at, length)) return false;
    if (marker == 0xE1 && length >= 2 + 6 && std::memcmp(jpeg + at + 2, "Exif\0\0", 6) == 0) {
      tiff = jpeg + at + 2 + 6;
      // A length of 108 leaves 100 bytes of TIFF data.
      tiffSize = length - 2 - 6;
      return true;
    }
    at += length;
  }
  return false;
}

}  // namespace qvwin::wic
