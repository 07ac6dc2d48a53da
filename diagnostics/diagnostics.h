// What the saver did with the user's pictures and back-ends, one line per event, for a user who
// wonders why an image did not appear. Silent by default: on Linux the lines go to stderr after
// -v / --verbose; the Windows build always hands them to OutputDebugStringW, which a debugger or
// a debug-output viewer shows and nothing else does.
#pragma once

#include "winapi.h"

void enableDiagnostics(bool on);
bool diagnosticsEnabled();

// One line, formatted by wvsprintfW's rules (%s is a wide string, at most 1024 characters);
// the end of line is added.
void diagnostic(LPCWSTR format, ...);
