// Pictures through the Windows Imaging Component (our own on Linux): JPEG, PNG, TIFF, WebP,
// HEIF, AVIF and any codec installed, upright by their EXIF orientation and fitted to a bound.
#pragma once

#include "winapi.h"

#include "imaging/fitting.h"
#include "imaging/pictureLoad.h"

namespace pbitmap {

// The first frame of the encoded picture, upright and fitted to bound (fitting.h), as a bitmap
// compatible with the screen: pixels with alpha below 128 take a key colour that no opaque
// pixel has (magenta when it is free). A JPEG larger than the bound is decoded at the smallest
// fraction of its size that still covers it, where the codec can. Null when no codec reads the
// data, the decoder fails, or the frame is larger than acceptablePictureSize allows, which is
// known before any pixel is decoded; report says which. COM must be initialised on the thread.
HBITMAP decodeWithImagingComponent(const BYTE* data, DWORD size, SIZE bound, PictureLoad& report);

// The same up to the bitmap: the upright, fitted pixels, for a thread that must not touch GDI.
// False, with the reason in report, where decodeWithImagingComponent gives null.
bool decodePixelsWithImagingComponent(const BYTE* data, DWORD size, SIZE bound, PictureLoad& report,
                                      fitting::Pixels& pixels);

}  // namespace pbitmap
