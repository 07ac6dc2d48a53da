// Reading what a window shows, for the tests of surfaces presented to it.
#pragma once

#include "winapi.h"

#include <cstdint>

// The colour of one pixel of the window as 0xRRGGBB.
std::uint32_t windowPixel(HWND window, int x, int y);

// Waits, up to ten seconds, for the window's pixel to show `want` (0xRRGGBB, compared under
// `mask`). Wine's DirectDraw puts what reaches the primary surface on the screen a moment later,
// on a busy machine seconds later; our layer shows it at once.
bool awaitWindowPixel(HWND window, int x, int y, std::uint32_t want, std::uint32_t mask = 0xFFFFFF);
