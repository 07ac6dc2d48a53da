// Pictures through the Windows Imaging Component: the formats that OleLoadPicture does not read
// on Windows (PNG, TIFF, WebP, HEIF, JPEG XR, any installed codec). Windows only: on Linux the
// platform's picture loader reads these formats itself.
#pragma once

#include "winapi.h"

#ifdef _WIN32

namespace pbitmap {

// The first frame of the encoded picture as a bitmap compatible with the screen, as the OLE
// path gives: pixels with alpha below 128 take a key colour that no opaque pixel has (magenta
// when it is free). Null when no codec reads the data or the frame is larger than
// acceptablePictureSize allows, which is known before any pixel is decoded. COM must be
// initialised on the thread.
HBITMAP decodeWithImagingComponent(const BYTE* data, DWORD size);

}  // namespace pbitmap

#endif
