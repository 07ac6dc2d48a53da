// The entry points of Direct3D 9 and DirectDraw, found when an attempt starts: the saver imports
// neither library, so it starts where one is missing and that attempt fails as any other would.
#pragma once

#include "winapi.h"

// Direct3DCreate9(D3D_SDK_VERSION) from d3d9.dll; null when the library or the entry point is
// missing, or the object cannot be made.
IDirect3D9* createDirect3D9();

// DirectDrawCreate with the active display driver from ddraw.dll; DDERR_GENERIC and a null
// object when the library or the entry point is missing, otherwise the call's own result.
HRESULT createDirectDraw(IDirectDraw** object);
