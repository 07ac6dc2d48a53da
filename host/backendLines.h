// The diagnostic lines of the back-ends, "graphics: ..." (the formats are listed in
// diagnostics/diagnostics.h). Each does nothing while diagnostics are off.
#pragma once

#include "winapi.h"

// "graphics: NAME": the back-end that draws the frames from now on.
void tellBackEnd(LPCWSTR name);
// "graphics: GDI", or that GDI has no back buffer to draw into.
void tellGdi(bool backBufferMade);
// "graphics: FROM failed (REASON); trying NEXT".
void tellFailure(LPCWSTR from, LPCWSTR reason, LPCWSTR next);
// The same inside a catch block, with the reason for the exception being handled; inFrame
// when it came from a frame rather than the start.
void tellCaughtFailure(LPCWSTR from, bool inFrame, LPCWSTR next);
// "graphics: GraphicMode N stored for the next start".
void tellStoredMode(DWORD mode);
