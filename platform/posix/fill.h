// Solid fills of 32-bit pixels, shared by GDI, DirectDraw and Direct3D, so that one rule says
// when a fill is written past the cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvwin {

// A copy of this many bytes is bigger than a core's cache; a fill streams from at least this
// size too, and from half the last-level cache where that is larger.
constexpr std::int64_t kStreamingBytes = std::int64_t(4) << 20;

// The size from which a fill or a copy of a whole frame is written past the cache: the larger
// of kStreamingBytes and half the last-level cache (a test control may lower it).
std::int64_t streamingBytes();

// Fills w x h pixels from `first`, rows `pitch` bytes apart (negative for bottom-up memory).
void fillPixels32(std::uint32_t* first, std::ptrdiff_t pitch, int w, int h, std::uint32_t value);

}  // namespace qvwin
