/*
 * Recognises Wine by an export that only its ntdll has.
 */
#include "support/wine.h"

#include "winapi.h"

bool runningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(TEXT("ntdll.dll"));
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}
