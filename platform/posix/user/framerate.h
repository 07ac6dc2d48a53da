// XScreenSaver's -fps for a Linux program built on the layer: the frame rate and CPU load drawn
// over a window's frames. Included by the screen-saver library's Linux side only.
#pragma once

#include "../include/qvwin/base.h"

namespace qvwin::user {

// From now on every frame that the window presents carries the overlay in its bottom-left
// corner. False when the handle names no window of ours that is on the display.
bool showFrameRate(HWND window);

}  // namespace qvwin::user
