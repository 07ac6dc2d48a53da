// The saver's run-time random generator: the classic linear congruential generator, identical on
// both targets (the C library's rand differs between glibc and Windows).
#pragma once

#include <cstdint>

// Seeds the process-wide generator (start-up seeds it once with GetTickCount).
void qvSrand(std::uint32_t seed);
// The next value, 0 to 32767.
int qvRand();

constexpr int qvRandMax = 32767;
