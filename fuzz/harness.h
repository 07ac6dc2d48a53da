// What the harnesses share: the libFuzzer entry point, the in-memory file that holds the
// current input for the loaders that read files, the scratch folder of the settings harnesses
// and the drawing DC.
#pragma once

#include "winapi.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qvfuzz {

// Every harness runs with the layer's image budget set to this many pixels: a few bytes can
// rightly claim a picture at the 64-megapixel limit, and decoding one takes seconds. The
// behaviour at the real limit has its own tests.
constexpr std::int64_t kPixelBudget = std::int64_t(1) << 20;

// Puts the input in this process's scratch file and returns its path in Win32 form. The file
// is in memory (memfd): nothing is left behind however the process ends.
std::u16string writeInput(const std::uint8_t* data, std::size_t size);

// A private folder for the harnesses that need real files and renames (the settings file), made
// on first use in /dev/shm (else $TMPDIR or /tmp) as qvfuzz.<pid>.<random>, removed at normal
// exit; folders of processes that no longer exist (a crash, a timeout, a kill) are removed
// when the next one is made, and by tools/fuzz.sh.
const std::string& scratchFolder();

// A memory DC holding a 64 x 48 32-bit bitmap, for the loaders that draw; made once.
HDC drawingDC();

// Stops the process when a property does not hold: libFuzzer reports it as a crash with the
// input that broke it.
[[noreturn]] void fail(const char* what);

// Reads the input as a sequence of small numbers, for the harnesses that build their calls
// from it; past the end every read gives 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool empty() const { return at_ == end_; }
  std::size_t left() const { return std::size_t(end_ - at_); }
  std::uint8_t byte() { return at_ < end_ ? *at_++ : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
    return v;
  }
  // Up to count bytes (fewer at the end).
  std::basic_string<std::uint8_t> take(std::size_t count) {
    count = std::min(count, left());
    std::basic_string<std::uint8_t> out(at_, count);
    at_ += count;
    return out;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

}  // namespace qvfuzz

namespace qvfuzz {

// The GDI objects of the process now (GetGuiResources), for the harnesses that check that a
// call leaves none behind.
DWORD gdiObjects();

// What a metafile's playback must leave as it found it on the DC.
struct DcState {
  HGDIOBJ pen, brush, font, bitmap;
  int mapMode, bkMode, fillMode;
  COLORREF text, background;
  UINT align;
  POINT windowOrigin, viewportOrigin;
};
DcState dcState(HDC dc);
bool operator==(const DcState& a, const DcState& b);

}  // namespace qvfuzz
