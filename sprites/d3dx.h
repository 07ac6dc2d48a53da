// D3DXCreateTexture as the sprites reach it: bound on first use from d3dx9_43.dll,
// which many Windows systems lack (on Linux the library is our layer's own).
#pragma once

#include "winapi.h"

// D3DXCreateTexture's arguments and result; a missing runtime gives D3DERR_NOTAVAILABLE.
HRESULT createD3DXTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
