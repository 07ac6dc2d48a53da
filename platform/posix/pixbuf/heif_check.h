// Private to pixbuf/: the HEIF and AVIF walk that comes before libheif (heif_check.cpp).
#pragma once

#include <cstddef>

namespace qvwin::pixbuf {

// False for an ISO base media file (ftyp first) whose boxes overrun their container, whose
// items lie outside the file or its idat box, whose HEVC or AV1 data claims a unit longer than
// the bytes that follow, or whose grid, overlay, image extent or coded size is beyond the
// limits. True for every other file.
bool plausibleIsoMedia(const unsigned char* data, std::size_t size);

}  // namespace qvwin::pixbuf
