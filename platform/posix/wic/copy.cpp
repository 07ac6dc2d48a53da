// The argument checks that every CopyPixels of the layer shares.
#include "copy.h"

#include <cstdint>

namespace qvwin::wic {

// Guards a pixel copy before bytes move: the size from bytesPerPixel goes into checkCopy as
// pixelBytes, and checkCopy fills rect even when it then fails.
UINT bytesPerPixel(REFWICPixelFormatGUID format) {
  if (format == GUID_WICPixelFormat24bppBGR) return 3;
  if (format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat32bppBGRA) return 4;
  return 0;
}

HRESULT checkCopy(const WICRect* prc, UINT width, UINT height, UINT pixelBytes, UINT stride, UINT bufferSize,
                  const BYTE* buffer, WICRect& rect) {
  rect = prc ? *prc : WICRect{0, 0, INT(width), INT(height)};
  if (rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0 ||
      std::int64_t(rect.X) + rect.Width > std::int64_t(width) ||
      std::int64_t(rect.Y) + rect.Height > std::int64_t(height))
    return E_INVALIDARG;
  // An empty rectangle succeeds before the buffer is looked at.
  if (rect.Width == 0 || rect.Height == 0) return S_OK;
  if (!buffer) return E_INVALIDARG;
  const std::uint64_t row = std::uint64_t(rect.Width) * pixelBytes;
  if (stride < row) return E_INVALIDARG;
  // The last row needs no padding: 3 pixels of 3 bytes, stride 12, 2 rows need 12 + 9 = 21 bytes.
  if (std::uint64_t(stride) * std::uint64_t(rect.Height - 1) + row > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  return S_OK;
}

}  // namespace qvwin::wic
