// Small functions on UTF-16 paths in MAX_PATH buffers, and the Windows-family test.
#pragma once

#include "winapi.h"

// A new copy of text (delete[] it); a null text gives a new empty string.
LPWSTR dupString(LPCWSTR text);

// The folder of the program file, without a trailing backslash.
void getModuleFolder(DWORD capacity, LPWSTR buffer);

// Appends name to folder (a MAX_PATH buffer) with one backslash between them; returns the new
// length of folder.
int joinPath(LPWSTR folder, LPCWSTR name);

// True when the base name of path is a device name (COM1-9, LPT1-9, PRN, CON); with
// showMessage the user is told in a message box.
bool isReservedFileName(LPCWSTR path, bool showMessage);

bool isWin95();
bool isWin98Me();

// The class that the two predicates above cache, from one version record (null: the query
// failed). Exposed so that every row of the classification can be checked.
enum class SystemClass { unknown = 0, win95 = 1, win98Me = 2, nt = 3 };
SystemClass systemClassOf(const OSVERSIONINFOW* version);
