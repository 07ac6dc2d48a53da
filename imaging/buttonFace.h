// The button-face colour painted behind metafile pictures: a process-wide value of
// the host, captured once at static initialisation. Defined in imaging/ until the host owns it.
#pragma once

#include "winapi.h"

extern COLORREF buttonFaceColor;
