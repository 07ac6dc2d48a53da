// Fuzzes the placeable-metafile player. The key and checksum of the 22-byte header are set
// from the input's other header bytes, so that the fuzzer spends its time past that check. The
// playback must leave the DC's state and the GDI object count as it found them.
#include "harness.h"
#include "imaging/PBitmap.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() >= 22) {
    const std::uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};  // 0x9AC6CDD7, little-endian
    std::copy(key, key + 4, file.begin());
    unsigned checksum = 0;
    for (int offset = 0; offset < 20; offset += 2) checksum ^= file[offset] | file[offset + 1] << 8;
    file[20] = std::uint8_t(checksum);
    file[21] = std::uint8_t(checksum >> 8);
  }
  const std::u16string path = qvfuzz::writeInput(file.data(), file.size());
  HDC dc = qvfuzz::drawingDC();
  const DWORD objects = qvfuzz::gdiObjects();
  const int previousMode = SetMapMode(dc, MM_HIMETRIC);
  const qvfuzz::DcState before = qvfuzz::dcState(dc);
  const RECT frame{0, 0, 1693, -1270};  // 64 x 48 pixels at 96 dpi
  pbitmap::playPlaceableMetafile(reinterpret_cast<LPCWSTR>(path.c_str()), dc, frame);
  if (!(qvfuzz::dcState(dc) == before)) qvfuzz::fail("the DC's state changed");
  SetMapMode(dc, previousMode);
  if (qvfuzz::gdiObjects() != objects) qvfuzz::fail("GDI objects left behind");
  return 0;
}
