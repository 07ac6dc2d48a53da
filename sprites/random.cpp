/*
 * Draws pseudo-random numbers from one shared state.
 */
#include "random.h"

namespace {
std::uint32_t randomState = 1;
}

void qvSrand(std::uint32_t seed) { randomState = seed; }

int qvRand() {
  randomState = randomState * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap-around
  // State 2745024, the first after seed 1, gives 41.
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}
