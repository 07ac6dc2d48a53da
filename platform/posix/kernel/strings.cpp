// The lstr* string functions on UTF-16 text. Null pointers give the documented results instead
// of a fault: a length of 0, and NULL from the copying functions.
#include "../include/qvwin/kernel.h"

int WINAPI lstrlenW(LPCWSTR lpString) {
  if (!lpString) return 0;
  LPCWSTR p = lpString;
  while (*p) ++p;
  return int(p - lpString);
}

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LPWSTR out = lpString1;
  while ((*out++ = *lpString2++) != 0) {
  }
  return lpString1;
}

// A negative iMaxLength puts no limit on the copy, as on Windows, where it is taken unsigned.
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (iMaxLength == 0) return lpString1;
  std::size_t room = iMaxLength < 0 ? std::size_t(-1) : std::size_t(iMaxLength) - 1;
  std::size_t i = 0;
  if (lpString2) {
    for (; i < room && lpString2[i]; ++i) lpString1[i] = lpString2[i];
  }
  lpString1[i] = 0;
  return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  lstrcpyW(lpString1 + lstrlenW(lpString1), lpString2);
  return lpString1;
}
