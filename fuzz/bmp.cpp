// Fuzzes LoadImageW on bitmap files, as a DIB section and as a device bitmap, and draws what it
// gives; nothing may be left behind.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string path = qvfuzz::writeInput(data, size);
  HDC target = qvfuzz::drawingDC();
  const DWORD objects = qvfuzz::gdiObjects();
  for (UINT flags : {UINT(LR_LOADFROMFILE | LR_CREATEDIBSECTION), UINT(LR_LOADFROMFILE)}) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(path.c_str()), IMAGE_BITMAP, 0, 0, flags));
    if (!bitmap) continue;
    BITMAP description{};
    if (!GetObjectW(bitmap, sizeof description, &description)) qvfuzz::fail("no description");
    if (description.bmWidth <= 0 || description.bmHeight <= 0) qvfuzz::fail("an empty bitmap");
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, bitmap);
    StretchBlt(target, 0, 0, 64, 48, source, 0, 0, description.bmWidth,
               description.bmHeight, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(bitmap);
  }
  if (qvfuzz::gdiObjects() != objects) qvfuzz::fail("GDI objects left behind");
  return 0;
}
