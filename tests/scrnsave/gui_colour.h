// The colour the end-to-end test saver paints, shared by the saver and the tests.
#pragma once

#include "winapi.h"

constexpr COLORREF kTestSaverColour = RGB(0x20, 0x60, 0xA0);
