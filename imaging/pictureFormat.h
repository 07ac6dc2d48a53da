// What a picture file is, from its first bytes: which platform decoder reads it, and the size
// its header claims, so that a picture too large is refused before any pixel is decoded.
#pragma once

#include "winapi.h"

#include <cstddef>
#include <cstdint>

namespace pbitmap {

// OleLoadPicture reads BMP, ICO, CUR, WMF, EMF and GIF here; every other file (JPEG, PNG, TIFF,
// WebP, HEIF, AVIF and whatever codec is installed) goes to the Imaging Component, which gives
// a photo's orientation and decodes a JPEG at a fraction of its size. Decided by signature,
// never by which decoder happens to accept the file.
enum class PictureRoute { olePicture, imagingComponent };
PictureRoute pictureRoute(const unsigned char* data, std::size_t size);

// Whether the bytes begin like a file that one of the loaders reads: BMP, ICO, CUR, GIF, JPEG,
// PNG, TIFF, placeable and standard WMF, EMF, WebP, and HEIF or AVIF (an ISO-BMFF "ftyp" box
// with one of their brands). By signature only: the extension is never looked at.
bool isPictureFile(const unsigned char* data, std::size_t size);

// The most pixels a picture may have, on every route, whatever its shape: a bound on the
// memory that decoding it takes before it is fitted to the screen.
constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 26;
bool acceptablePictureSize(std::int64_t width, std::int64_t height);

// The format's usual name ("JPEG", "PNG", ...) by signature; "unknown" for anything else.
LPCWSTR pictureFormatName(const unsigned char* data, std::size_t size);

// The size that a BMP, ICO, CUR (its largest image), GIF, JPEG, PNG or TIFF header gives.
// False when the file is none of these or its header cannot be read: the decoder decides.
bool headerPictureSize(const unsigned char* data, std::size_t size, std::int64_t& width, std::int64_t& height);

// False only when the header gives a size that acceptablePictureSize refuses.
bool headerSizeAcceptable(const unsigned char* data, std::size_t size);

}  // namespace pbitmap
