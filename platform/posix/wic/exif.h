// Private to wic/: the first image directory of TIFF data (a TIFF file, or the EXIF block of a
// JPEG), read from the bytes with every offset checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvwin::wic {

constexpr std::uint16_t kTagOrientation = 274;
constexpr std::uint16_t kTagExtraSamples = 338;

// Whether the first directory has the tag.
bool tiffHasTag(const unsigned char* tiff, std::size_t size, std::uint16_t tag);
// The tag's value when it is one SHORT.
bool tiffShort(const unsigned char* tiff, std::size_t size, std::uint16_t tag, std::uint16_t& value);

// The TIFF data of the first EXIF APP1 segment before the JPEG's first scan; false when none.
bool jpegExif(const unsigned char* jpeg, std::size_t size, const unsigned char*& tiff, std::size_t& tiffSize);

}  // namespace qvwin::wic
