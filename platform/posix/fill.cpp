// The solid fill of fill.h: stores that skip the cache for a big fill that finds its buffer
// cold, ordinary stores otherwise.
#include "fill.h"

#include "testing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
bool readSmallFile(const char* path, char* text, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, size - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  return true;
}
#endif

#if QV_FILL_SSE2
// A fill bigger than half the last-level cache (the frame's background at 3840x2160) streams
// when the previous one is long past: the saver sleeps between frames, the buffer has left the
// cache by then, and ordinary stores would first read every line back from memory. A smaller
// buffer stays in a large cache across the sleep, where streaming would make the copy to the
// window that follows read it from memory. Paced on Xvfb with a 32 MB cache: at 1920x1080 0.57
// ms of CPU per GDI frame with ordinary stores against 0.88 streamed; at 3840x2160 2.8 against
// 3.1. Frames drawn back to back find the buffer in the cache and never stream.
constexpr std::int64_t kColdAfterNs = 4'000'000;

std::atomic<std::int64_t> forcedStreamingBytes{0};

// The size of the largest data cache of the first processor, from sysfs ("32768K"); 0 when it
// cannot be read.
std::int64_t lastLevelCacheBytes() {
  std::int64_t largest = 0;
  for (int index = 0; index < 8; ++index) {
    char path[80], text[32] = {};
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu0/cache/index%d/type", index);
    if (!readSmallFile(path, text, sizeof text)) break;
    if (std::strncmp(text, "Instruction", 11) == 0) continue;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu0/cache/index%d/size", index);
    if (!readSmallFile(path, text, sizeof text)) continue;
    char* unit = nullptr;
    std::int64_t size = std::strtoll(text, &unit, 10);
    if (unit && (*unit == 'K' || *unit == 'k')) size <<= 10;
    if (unit && (*unit == 'M' || *unit == 'm')) size <<= 20;
    largest = std::max(largest, size);
  }
  return largest;
}

std::int64_t streamingFillBytes() {
  if (std::int64_t forced = forcedStreamingBytes.load(std::memory_order_relaxed)) return forced;
  static const std::int64_t bytes = std::max(kStreamingBytes, lastLevelCacheBytes() / 2);
  return bytes;
}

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

std::int64_t streamingBytes() {
#if QV_FILL_SSE2
  return streamingFillBytes();
#else
  return kStreamingBytes;
#endif
}

void fillPixels32(std::uint32_t* first, std::ptrdiff_t pitch, int w, int h, std::uint32_t value) {
  if (w <= 0 || h <= 0) return;
#if QV_FILL_SSE2
  if (std::int64_t(w) * h * 4 >= streamingFillBytes() && bigFillFindsCacheCold()) {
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

void qvtest::setFillStreamingBytes(std::int64_t bytes) {
#if QV_FILL_SSE2
  qvwin::forcedStreamingBytes.store(bytes > 0 ? bytes : 0, std::memory_order_relaxed);
#else
  (void)bytes;
#endif
}
