// The largest pictures the layer decodes and the test budget that can lower it: the decoders
// (LoadImageW, the OLE picture loader, the DIBs of metafile records) refuse images above
// maxDecodedPixels() before they allocate their pixels.
#pragma once

#include <cstdint>

namespace qvwin {

// 64 megapixels: 256 MiB at 32 bits.
constexpr std::int64_t kMaxDecodedPixels = std::int64_t(1) << 26;

// kMaxDecodedPixels, or the smaller budget a test set (qvtest::setImagePixelBudget).
std::int64_t maxDecodedPixels();

// False when a test budget is set and a bitmap of this many pixels exceeds it.
bool bitmapWithinTestBudget(std::int64_t pixels);

}  // namespace qvwin
