// Fuzzes the enhanced-metafile player: any bytes with the header's type and signature made
// valid (so that the fuzzer spends its time on the records), played into a rectangle of the
// drawing DC. The playback must leave the DC's state and the GDI object count as it found them.
#include "harness.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> file;
  file.assign(data, data + size);
  if (file.size() >= 88) {
    const std::uint8_t type[4] = {1, 0, 0, 0};             // EMR_HEADER
    const std::uint8_t signature[4] = {' ', 'E', 'M', 'F'};  // ENHMETA_SIGNATURE, little-endian
    std::copy(type, type + 4, file.begin());
    std::copy(signature, signature + 4, file.begin() + 40);
  }
  HDC dc = qvfuzz::drawingDC();
  const DWORD objects = qvfuzz::gdiObjects();
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(file.size()), file.data());
  if (!metafile) return 0;
  const qvfuzz::DcState before = qvfuzz::dcState(dc);
  const RECT frame{2, 3, 60, 45};
  PlayEnhMetaFile(dc, metafile, &frame);
  if (!(qvfuzz::dcState(dc) == before)) qvfuzz::fail("the DC's state changed");
  DeleteEnhMetaFile(metafile);
  if (qvfuzz::gdiObjects() != objects) qvfuzz::fail("GDI objects left behind");
  return 0;
}
