// Runs dialog 2003 of the program's resources with ScreenSaverConfigureDialog, as the
// screen-saver library does, and a test script inside its modal loop: the script reads and
// changes the controls through the Win32 API, then closes the dialog (or leaves it open, for
// the closing case under test). A dialog left open is ended after a few seconds with -2.
#pragma once

#include "winapi.h"

#include "support/wide.h"

#include <functional>

using DialogScript = std::function<void(HWND dialog)>;

// The dialog's result: 1 for "Ok", 0 otherwise, -1 when the dialog could not open, -2 when it
// was still open after the time-out.
INT_PTR runConfigureDialog(const DialogScript& script);

// The text of a control, or of the dialog itself for id 0.
WString dialogText(HWND dialog, int id);
bool isChecked(HWND dialog, int id);
// BM_CLICK, as a user's click: auto buttons change and the dialog gets WM_COMMAND.
void click(HWND dialog, int id);
// Types text into a control as WM_CHAR messages, one per character.
void typeInto(HWND dialog, int id, const WString& text);
// A key press posted to a control, as the keyboard would deliver it.
void pressKey(HWND dialog, int id, UINT vk);
