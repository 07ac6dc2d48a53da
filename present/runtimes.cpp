// Run-time binding of Direct3D 9 and DirectDraw. Every attempt loads its library anew and
// never frees it: the objects made from it run its code for the rest of the process, and the
// loader only counts the extra references.
#include "present/runtimes.h"

#include "present/failure.h"

namespace {

// The entry point as the given function type, or null; what was missing is noted for the
// failure that follows.
template <typename Function>
Function bind(LPCWSTR libraryName, LPCSTR entryName) {
  WCHAR missing[128];
  HMODULE library = LoadLibraryW(libraryName);
  if (!library) {
    wsprintfW(missing, TEXT("%s not loaded, error %u"), libraryName, unsigned(GetLastError()));
    noteRuntimeBinding(missing);
    return nullptr;
  }
  // Through the generic function type: GCC warns on a direct cast between function types.
  const auto entry = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, entryName)));
  if (!entry) {
    wsprintfW(missing, TEXT("%s has no %hs"), libraryName, entryName);
    noteRuntimeBinding(missing);
    return nullptr;
  }
  noteRuntimeBinding(nullptr);
  return entry;
}

}  // namespace

IDirect3D9* createDirect3D9() {
  using Create = IDirect3D9*(WINAPI*)(UINT);
  const Create create = bind<Create>(TEXT("d3d9.dll"), "Direct3DCreate9");
  return create ? create(D3D_SDK_VERSION) : nullptr;
}

HRESULT createDirectDraw(IDirectDraw** object) {
  using Create = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
  *object = nullptr;
  const Create create = bind<Create>(TEXT("ddraw.dll"), "DirectDrawCreate");
  return create ? create(nullptr, object, nullptr) : DDERR_GENERIC;
}
