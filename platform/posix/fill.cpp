// The solid fill of fill.h: stores that skip the cache for a big fill that finds its buffer
// cold, ordinary stores otherwise.
#include "fill.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cwchar>

#if defined(__SSE2__)
// SSE2 is the x86-64 baseline; elsewhere the plain loops serve.
#include <emmintrin.h>
#define QV_FILL_SSE2 1
#endif

namespace qvwin {

namespace {

#if QV_FILL_SSE2
// A fill that big (the frame's background) streams when the previous one is long past: the
// saver sleeps between frames and the buffer has left the cache by then, so ordinary stores
// would first read every line back from memory (on Xvfb at 1920x1080, 64 frames a second: 2.25
// ms of CPU per frame against 2.89). Frames drawn back to back find the buffer in the cache,
// where streaming would push out what the copy to the window reads next (1.1 ms a frame against
// 2.1 ms when every big fill streamed).
constexpr std::int64_t kColdAfterNs = 4'000'000;

bool bigFillFindsCacheCold() {
  static std::atomic<std::int64_t> lastBigFill{0};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t ns = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return ns - lastBigFill.exchange(ns, std::memory_order_relaxed) > kColdAfterNs;
}

void streamRows(std::uint32_t* first, std::ptrdiff_t pitch, int w, int h, std::uint32_t value) {
  const __m128i v = _mm_set1_epi32(int(value));
  for (int row = 0; row < h; ++row) {
    std::uint32_t* out =
        reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(first) + row * pitch);
    int n = w;
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(out) & 15) != 0) {
      *out++ = value;
      --n;
    }
    for (; n >= 16; n -= 16, out += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out), v);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4), v);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 8), v);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 12), v);
    }
    std::fill_n(out, n, value);
  }
  _mm_sfence();  // the streamed stores are seen before anything that follows
}
#endif

}  // namespace

void fillPixels32(std::uint32_t* first, std::ptrdiff_t pitch, int w, int h, std::uint32_t value) {
  if (w <= 0 || h <= 0) return;
#if QV_FILL_SSE2
  if (std::int64_t(w) * h * 4 >= kStreamingBytes && bigFillFindsCacheCold()) {
    streamRows(first, pitch, w, h, value);
    return;
  }
#endif
  // glibc's wmemset is its memset for 32-bit words, faster than a plain loop.
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
  if (pitch == std::ptrdiff_t(w) * 4) {
    std::wmemset(reinterpret_cast<wchar_t*>(first), wchar_t(value), std::size_t(w) * std::size_t(h));
    return;
  }
  for (int row = 0; row < h; ++row)
    std::wmemset(reinterpret_cast<wchar_t*>(reinterpret_cast<std::uint8_t*>(first) + row * pitch),
                 wchar_t(value), std::size_t(w));
}

}  // namespace qvwin
