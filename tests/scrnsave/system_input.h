// Input as the system delivers it, for the tests that run the library in this process: on Linux
// fed to the headless display, on Windows (under Wine) through SendInput. Each call returns once
// the input is in this thread's queues: the headless display hands events over when a message
// call asks for them.
#pragma once

#include "winapi.h"

namespace systemInput {

// A key for the window that has the keyboard focus.
void key(UINT vk, bool down);
// The left button pressed and released where the cursor is; `window` is under it.
void click(HWND window);
// The mouse moved from where the cursor is, over `window`.
void moveBy(HWND window, int dx, int dy);

}  // namespace systemInput
