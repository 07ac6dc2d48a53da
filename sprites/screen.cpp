/*
 * Holds the screen size shared by the sprite code, initially zero.
 */
#include "screen.h"

std::uint32_t screenWidth = 0;
std::uint32_t screenHeight = 0;
