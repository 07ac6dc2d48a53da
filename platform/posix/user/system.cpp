// System metrics, from the display back-end, and the system colours, the defaults of Windows 10.
#include "user_internal.h"

#define RGB_(r, g, b) (DWORD(r) | (DWORD(g) << 8) | (DWORD(b) << 16))

int WINAPI GetSystemMetrics(int nIndex) {
  auto& display = qvwin::display::backend();
  switch (nIndex) {
    case SM_CXSCREEN: {
      RECT r = display.primaryMonitor();
      return r.right - r.left;
    }
    case SM_CYSCREEN: {
      RECT r = display.primaryMonitor();
      return r.bottom - r.top;
    }
    case SM_XVIRTUALSCREEN: return display.virtualScreen().left;
    case SM_YVIRTUALSCREEN: return display.virtualScreen().top;
    case SM_CXVIRTUALSCREEN: {
      RECT r = display.virtualScreen();
      return r.right - r.left;
    }
    case SM_CYVIRTUALSCREEN: {
      RECT r = display.virtualScreen();
      return r.bottom - r.top;
    }
    case SM_CMONITORS: return display.monitorCount();
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_SWAPBUTTON: return 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
  }
  return 0;  // documented for an index the system does not know
}

DWORD WINAPI GetSysColor(int nIndex) {
  static const DWORD colours[] = {
      RGB_(200, 200, 200),  // COLOR_SCROLLBAR
      RGB_(0, 0, 0),        // COLOR_BACKGROUND
      RGB_(153, 180, 209),  // COLOR_ACTIVECAPTION
      RGB_(191, 205, 219),  // COLOR_INACTIVECAPTION
      RGB_(240, 240, 240),  // COLOR_MENU
      RGB_(255, 255, 255),  // COLOR_WINDOW
      RGB_(100, 100, 100),  // COLOR_WINDOWFRAME
      RGB_(0, 0, 0),        // COLOR_MENUTEXT
      RGB_(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB_(0, 0, 0),        // COLOR_CAPTIONTEXT
      RGB_(180, 180, 180),  // COLOR_ACTIVEBORDER
      RGB_(244, 247, 252),  // COLOR_INACTIVEBORDER
      RGB_(171, 171, 171),  // COLOR_APPWORKSPACE
      RGB_(0, 120, 215),    // COLOR_HIGHLIGHT
      RGB_(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB_(240, 240, 240),  // COLOR_BTNFACE
      RGB_(160, 160, 160),  // COLOR_BTNSHADOW
      RGB_(109, 109, 109),  // COLOR_GRAYTEXT
      RGB_(0, 0, 0),        // COLOR_BTNTEXT
      RGB_(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
      RGB_(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB_(105, 105, 105),  // COLOR_3DDKSHADOW
      RGB_(227, 227, 227),  // COLOR_3DLIGHT
      RGB_(0, 0, 0),        // COLOR_INFOTEXT
      RGB_(255, 255, 225),  // COLOR_INFOBK
      0,                    // 25 has no element
      RGB_(0, 102, 204),    // COLOR_HOTLIGHT
      RGB_(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
      RGB_(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
      RGB_(0, 120, 215),    // COLOR_MENUHILIGHT
      RGB_(240, 240, 240),  // COLOR_MENUBAR
  };
  if (nIndex < 0 || nIndex >= int(std::size(colours))) return 0;
  return colours[nIndex];
}
