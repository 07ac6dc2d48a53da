// What the dialog manager (dialog.cpp, the model: our windows and their control states) and its
// GTK view (dialog_gtk.cpp) say to each other. Both run on the dialog's thread only.
#pragma once

#include "dialog_template.h"
#include "user_internal.h"

#include <string>
#include <vector>

namespace qvwin::user::dialogs {

struct View;

// ---- The view (dialog_gtk.cpp) -----------------------------------------------------------------
// Whether GTK has a display; decided once.
bool viewAvailable();
// The dialog font's base units (average character width, height) in pixels.
void viewBaseUnits(const DialogTemplate& t, int& baseX, int& baseY);
struct ViewControl {
  HWND hwnd;
  const DialogControl* source;
  RECT pixels;  // in the dialog's client area
  int group;    // index of the control that starts its WS_GROUP group
};
View* createView(HWND dialog, const DialogTemplate& t, const RECT& pixels,
                 const std::vector<ViewControl>& controls);
void showView(View* view);
void destroyView(View* view);
void viewSetText(View* view, HWND control, const std::u16string& text);
void viewSetCheck(View* view, HWND control, int state);
void viewFocus(View* view, HWND control);
// Waits for and handles GTK events; returns at least every 10 ms so the queue is looked at.
void viewIteration();

// ---- The model (dialog.cpp), for the view ------------------------------------------------------
// The user typed into an edit: its text becomes `text`.
void userEdited(HWND control, const std::u16string& text);
// The user clicked a button (push, check box or radio button).
void userClicked(HWND control);
// A key of the dialog manager's (Tab, Shift+Tab, an arrow, Enter, Esc) pressed in the view;
// false when the focused control keeps it (an arrow in an edit).
bool userKey(HWND dialog, UINT vk, bool shift);
// The user put the focus on a control (a click).
void userFocused(HWND control);

}  // namespace qvwin::user::dialogs
