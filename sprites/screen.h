// The primary screen's size, captured once at process start by the host; sprites are bounded
// by it in every mode, the preview included.
#pragma once

#include <cstdint>

extern std::uint32_t screenWidth;
extern std::uint32_t screenHeight;
