// What the screen-saver library's Linux side asks of MessageBoxW (messagebox.cpp).
#pragma once

namespace qvwin::user {

// Whether a message box appears on a display; false when it goes to standard error instead.
bool messageBoxesOnDisplay();

}  // namespace qvwin::user
