// What the saver did with the user's pictures and back-ends, one line per event, for a user who
// wonders why an image did not appear. Silent by default: on Linux the lines go to stderr after
// -v / --verbose; the Windows build always hands them to OutputDebugStringW, which a debugger or
// a debug-output viewer shows and nothing else does.
//
// Every line is "SUBJECT: EVENT", optionally followed by " (REASON)" and "; WHAT FOLLOWS", in
// English, without a final full stop. The subjects and events so far:
//   graphics: Direct3D 9 | DirectDraw | GDI        the back-end that draws the frames from now on
//   graphics: none (GraphicMode N)                 a stored mode other than 0, 1 and 2
//   graphics: B failed (REASON); trying NEXT       back-end B could not start; NEXT is tried
//   graphics: B failed in a frame (REASON); trying GDI     the same while running
//   graphics: GDI failed (REASON)                  no back buffer: nothing is drawn
//   graphics: GraphicMode N stored for the next start
//   definitions: EVENT (REASON); the saver ends    start-up found nothing to show
//   pictures: as the definitions file (PATH) names them, or: no definitions file (PATH); those
//             of the folder itself, then the folder's count of files listed, probed and taken
//   image ID (PATH): passed over (REASON)          an entry of the definitions file that gets no
//                                                  sprite and no attempt to load it
//   image ID (PATH): loaded, FORMAT W x H[, fitted to the screen from W x H][, turned upright
//             (EXIF orientation N)]
//   image ID (PATH): not loaded (FORMAT): WHY[ (error 0xHHHHHHHH)]
//   image ID (PATH): no sprite (its texture|bitmap could not be made)
// B and NEXT are "Direct3D 9", "DirectDraw" and "GDI". A REASON names the platform call that
// failed with its HRESULT as eight lower-case hex digits ("CreateDevice 0x8876086a"), a library
// or entry point that is missing ("d3d9.dll not loaded, error 126"), or, where no call is
// known, the text that the device wrapper threw.
#pragma once

#include "winapi.h"

void enableDiagnostics(bool on);
bool diagnosticsEnabled();

// One line, formatted by wvsprintfW's rules (%s is a wide string, at most 1024 characters);
// the end of line is added.
void diagnostic(LPCWSTR format, ...);
