// LoadLibraryW, GetProcAddress and FreeLibrary over the libraries this layer carries in-process:
// the saver binds Direct3D 9, DirectDraw and D3DX at run time on every platform, and here they
// are ours. A test can take one away, as a Windows without that runtime would be.
#include "../include/qvwin/d3d9.h"
#include "../include/qvwin/ddraw.h"
#include "../include/qvwin/kernel.h"
#include "../testing.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Export {
  const char* name;
  FARPROC address;
};

struct Module {
  const char* name;  // lower case, with its extension
  const Export* exports;
  int exportCount;
  int references = 0;
  bool missing = false;  // taken away by a test
};

// Through the generic function type: a direct cast between function types draws a warning.
template <typename F>
FARPROC entry(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const Export kD3D9[] = {{"Direct3DCreate9", entry(&Direct3DCreate9)}};
const Export kDDraw[] = {{"DirectDrawCreate", entry(&DirectDrawCreate)}};
const Export kD3DX[] = {{"D3DXCreateTexture", entry(&D3DXCreateTexture)}};

Module modules[] = {
    {"d3d9.dll", kD3D9, 1},
    {"ddraw.dll", kDDraw, 1},
    {"d3dx9_43.dll", kD3DX, 1},
};

std::mutex lock;

// The library a name means: the file name in any case, ".dll" added when it has no extension
// (a trailing dot means none). A name with a folder in it names a file elsewhere: no module.
Module* moduleNamed(LPCWSTR name) {
  std::string lower;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':' || *p > 0x7F) return nullptr;
    lower += char(*p >= 'A' && *p <= 'Z' ? *p + ('a' - 'A') : *p);
  }
  if (!lower.empty() && lower.back() == '.')
    lower.pop_back();
  else if (lower.find('.') == std::string::npos)
    lower += ".dll";
  for (Module& m : modules)
    if (lower == m.name) return &m;
  return nullptr;
}

Module* moduleOf(HMODULE handle) {
  for (Module& m : modules)
    if (reinterpret_cast<HMODULE>(&m) == handle && m.references > 0) return &m;
  return nullptr;
}

}  // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(lock);
  Module* module = moduleNamed(lpLibFileName);
  if (!module || module->missing) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++module->references;
  return reinterpret_cast<HMODULE>(module);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::mutex> guard(lock);
  const Module* module = moduleOf(hModule);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A value below 0x10000 is an ordinal; none of ours is exported by number.
  if (reinterpret_cast<UINT_PTR>(lpProcName) >= 0x10000)
    for (int i = 0; i < module->exportCount; ++i)
      if (std::strcmp(module->exports[i].name, lpProcName) == 0) return module->exports[i].address;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  std::lock_guard<std::mutex> guard(lock);
  Module* module = moduleOf(hLibModule);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  --module->references;
  return TRUE;
}

namespace qvtest {

bool setLibraryMissing(const char* name, bool missing) {
  std::u16string wide(name, name + std::strlen(name));
  std::lock_guard<std::mutex> guard(lock);
  Module* module = moduleNamed(wide.c_str());
  if (!module) return false;
  module->missing = missing;
  return true;
}

}  // namespace qvtest
