// The definition of buttonFaceColor, taken from the system before any callback runs.
#include "buttonFace.h"

COLORREF buttonFaceColor = GetSysColor(COLOR_BTNFACE);
