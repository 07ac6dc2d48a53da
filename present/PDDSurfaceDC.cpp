// PDDSurfaceDC: a surface's DC for one scope.
#include "present/PDDraw.h"

PDDSurfaceDC::PDDSurfaceDC(PDDSurface& owner) : surface(owner) {
  HRESULT result;
  do {
    result = surface.surface->GetDC(&dc);
  } while (result == DDERR_WASSTILLDRAWING);
  if (result != DD_OK) throw "Cannot get DC from surface";
}

// The result is not looked at: there is nothing left to do about a DC that cannot go back.
PDDSurfaceDC::~PDDSurfaceDC() { surface.surface->ReleaseDC(dc); }
