// The lazy binding of D3DXCreateTexture: the saver imports no D3DX runtime, so it starts on a
// Windows without one and only loses the texture sizes that the device refuses. On Linux the
// library is our layer's own, reached the same way.
#include "sprites/d3dx.h"

namespace {

using CreateTextureFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                               IDirect3DTexture9**);

// Looked up once; the library stays loaded for the rest of the process.
CreateTextureFunction bind() {
  HMODULE library = LoadLibraryW(TEXT("d3dx9_43.dll"));
  if (!library) return nullptr;
  FARPROC address = GetProcAddress(library, "D3DXCreateTexture");
  // Through the generic function type: GCC warns on a direct cast between function types.
  return reinterpret_cast<CreateTextureFunction>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

HRESULT createD3DXTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  static const CreateTextureFunction create = bind();
  if (!create) return D3DERR_NOTAVAILABLE;
  return create(device, width, height, levels, usage, format, pool, texture);
}
