// Creation of brushes, pens and fonts from their logical descriptions.
#include "objects.h"

#include <cstdlib>

namespace qvwin::gdi {

namespace {

// Ownership passes to registerObject(), and a null handle is reported as lack of memory. The
// creators below call this with the GDI lock held.
template <typename T>
HGDIOBJ publish(std::unique_ptr<T> object) {
  HGDIOBJ h = registerObject(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  // The hatch index is checked only for hatched brushes, the one accepted style that uses it.
  if (!plbrush ||
      (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL &&
       plbrush->lbStyle != BS_HATCHED) ||
      (plbrush->lbStyle == BS_HATCHED && plbrush->lbHatch > HS_DIAGCROSS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(gdiMutex());
  auto b = std::make_unique<Brush>();
  b->log = *plbrush;
  // Only the three colour bytes are kept: 0x020000FF is stored as 0x0000FF.
  b->log.lbColor &= 0xFFFFFF;
  if (b->log.lbStyle == BS_NULL) b->log.lbColor = 0;
  return static_cast<HBRUSH>(publish(std::move(b)));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  LOGPEN lp{UINT(iStyle), POINT{cWidth, 0}, color};
  return CreatePenIndirect(&lp);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  // The style must be one of the values up to PS_INSIDEFRAME with no bits above the style mask. A
  // negative iStyle from CreatePen turns into a huge UINT and is refused too.
  if (!plpen || (plpen->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME ||
      plpen->lopnStyle > PS_STYLE_MASK) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(gdiMutex());
  auto p = std::make_unique<Pen>();
  p->log = *plpen;
  // The sign of the width is dropped, so -3 becomes 3, and y is cleared because a pen's width
  // lives in x alone.
  p->log.lopnWidth.x = std::abs(p->log.lopnWidth.x);
  p->log.lopnWidth.y = 0;
  p->log.lopnColor &= 0xFFFFFF;
  return static_cast<HPEN>(publish(std::move(p)));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard guard(gdiMutex());
  auto f = std::make_unique<Font>();
  f->log = *lplf;
  // The caller's name may fill the array without a terminator, so the last element is forced to
  // zero.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(publish(std::move(f)));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  // Starting from zeros keeps the face name terminated after the copy below, which takes at most
  // LF_FACESIZE - 1 characters, and leaves it empty when pszFaceName is null.
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic);
  lf.lfUnderline = BYTE(bUnderline);
  lf.lfStrikeOut = BYTE(bStrikeOut);
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  if (pszFaceName)
    for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}
