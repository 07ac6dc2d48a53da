// Fuzzes OleLoadPicture on any bytes in a global-memory stream (the raster formats, metafiles
// and icons the picture loader accepts) and renders what it gives; the picture's release must
// leave no GDI object behind.
#include "harness.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  (void)comStarted;
  HDC target = qvfuzz::drawingDC();
  const DWORD objects = qvfuzz::gdiObjects();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block) return 0;
  if (void* bytes = GlobalLock(block)) {
    if (size) std::memcpy(bytes, data, size);
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    return 0;
  }
  IPicture* picture = nullptr;
  if (SUCCEEDED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                               reinterpret_cast<void**>(&picture))) && picture) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    SHORT type = PICTYPE_UNINITIALIZED;
    picture->get_Type(&type);
    if (SUCCEEDED(picture->get_Width(&width)) && SUCCEEDED(picture->get_Height(&height)))
      picture->Render(target, 0, 0, 64, 48, 0, height, width, -height, nullptr);
    picture->Release();
  }
  stream->Release();
  if (qvfuzz::gdiObjects() != objects) qvfuzz::fail("GDI objects left behind");
  return 0;
}
