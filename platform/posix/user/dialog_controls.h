// Between the dialog manager (dialog.cpp), its keyboard (dialog_keys.cpp) and its control
// classes (dialog_controls.cpp).
#pragma once

#include "dialog_internal.h"

namespace qvwin::user::dialogs {

// "Button", "Edit" and "Static", registered once for the process.
void registerControlClasses();
// The view of the dialog that owns a control, or null (headless, or not a dialog).
View* viewOf(HWND dialog);

// A key the dialog manager takes before the focused control (dialog_keys.cpp): Tab, the
// arrows, Enter and Esc. False for a key the control keeps (an arrow in an edit, any other
// key). target is the window the key was meant for, used when the focus is elsewhere.
bool navigationKey(HWND dialog, HWND target, UINT vk, bool shift);
// Focus as the dialog manager gives it: an edit's whole text selected, the view following.
void focusControl(HWND dialog, HWND control);

}  // namespace qvwin::user::dialogs
