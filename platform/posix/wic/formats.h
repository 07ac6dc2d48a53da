// Private to wic/: which format a picture is by its signature, the gdk-pixbuf module that reads
// it, and what its header tells before any pixel is decoded.
#pragma once

#include "../include/qvwin/wincodec.h"

#include <cstddef>

namespace qvwin::wic {

enum class Format { jpeg, png, gif, bmp, ico, tiff, webp, heif, avif };

// False when no format of the layer starts like the data.
bool identify(const unsigned char* data, std::size_t size, Format& format);
// AVIF is read by the HEIF container, as on Windows.
const GUID& containerFormat(Format format);
// The format of a container GUID; false for one the layer does not decode.
bool formatOfContainer(REFGUID container, Format& format);
// The gdk-pixbuf module for the format; null when none is installed.
const char* loaderFor(Format format);

struct Header {
  int width = 0;
  int height = 0;
  bool alpha = false;  // the picture can have transparent pixels
};
// The size the decoder will give and whether the picture has alpha; false when the header
// cannot be read.
bool readHeader(Format format, const unsigned char* data, std::size_t size, Header& header);

}  // namespace qvwin::wic
