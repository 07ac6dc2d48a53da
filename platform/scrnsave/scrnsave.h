// The screen-saver library's interface, with the documented Windows names and signatures: the
// saver supplies the three callbacks, the library owns the process entry, the command line,
// the saver window and the message loop.
#pragma once

#include "winapi.h"

// The saver window's procedure body; the library hands it every message of the window.
LRESULT WINAPI ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default processing: ends a full-screen saver on user input, hides its cursor, and
// passes everything on to DefWindowProcW.
LRESULT WINAPI DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The dialog procedure of the configuration dialog (resource DLG_SCRNSAVECONFIGURE).
BOOL WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// Called before the configuration dialog opens; the dialog opens only when it returns TRUE.
BOOL WINAPI RegisterDialogClasses(HANDLE hInst);

#define DLG_SCRNSAVECONFIGURE 2003
#define IDS_DESCRIPTION 1
#define ID_APP 100

// Set by the library before the saver window is created.
extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern BOOL fChildPreview;
