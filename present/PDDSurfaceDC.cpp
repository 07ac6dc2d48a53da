// PDDSurfaceDC: a surface's DC for one scope.
#include "present/PDDraw.h"

#include "present/failure.h"

PDDSurfaceDC::PDDSurfaceDC(PDDSurface& owner) : surface(owner) {
  HRESULT result;
  do {
    result = surface.surface->GetDC(&dc);
  } while (result == DDERR_WASSTILLDRAWING);
  if (result != DD_OK) throwDeviceFailure("Cannot get DC from surface", TEXT("GetDC 0x%08x"), unsigned(result));
}

// The result is not looked at: there is nothing left to do about a DC that cannot go back.
PDDSurfaceDC::~PDDSurfaceDC() { surface.surface->ReleaseDC(dc); }
