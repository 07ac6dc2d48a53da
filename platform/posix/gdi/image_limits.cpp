// The decoders' pixel limit and the test budget that lowers it for the fuzzers.
#include "../image_limits.h"
#include "../testing.h"

#include <algorithm>
#include <atomic>

namespace qvwin {

namespace {
std::atomic<std::int64_t> testBudget{0};  // 0: none
}  // namespace

std::int64_t maxDecodedPixels() {
  const std::int64_t budget = testBudget.load(std::memory_order_relaxed);
  return budget > 0 ? std::min(budget, kMaxDecodedPixels) : kMaxDecodedPixels;
}

bool bitmapWithinTestBudget(std::int64_t pixels) {
  const std::int64_t budget = testBudget.load(std::memory_order_relaxed);
  return budget <= 0 || pixels <= budget;
}

}  // namespace qvwin

void qvtest::setImagePixelBudget(std::int64_t pixels) {
  qvwin::testBudget.store(pixels > 0 ? pixels : 0, std::memory_order_relaxed);
}
