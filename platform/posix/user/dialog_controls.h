// Between the dialog manager and its control classes (dialog_controls.cpp).
#pragma once

#include "dialog_internal.h"

namespace qvwin::user::dialogs {

// "Button", "Edit" and "Static", registered once for the process.
void registerControlClasses();
// The view of the dialog that owns a control, or null (headless, or not a dialog).
View* viewOf(HWND dialog);

}  // namespace qvwin::user::dialogs
