// Private to wic/: the checks every CopyPixels makes, and the pixel formats the layer converts.
#pragma once

#include "../include/qvwin/wincodec.h"

namespace qvwin::wic {

// Bytes a pixel of 24bppBGR, 32bppBGR or 32bppBGRA; 0 for any other format.
UINT bytesPerPixel(REFWICPixelFormatGUID format);

// The rectangle to copy (the whole bitmap for a null prc) when it lies inside the bitmap and
// the buffer holds it: E_INVALIDARG for a rectangle outside, a null buffer or a stride shorter
// than a row, WINCODEC_ERR_INSUFFICIENTBUFFER for a buffer too small.
HRESULT checkCopy(const WICRect* prc, UINT width, UINT height, UINT pixelBytes, UINT stride, UINT bufferSize,
                  const BYTE* buffer, WICRect& rect);

}  // namespace qvwin::wic
