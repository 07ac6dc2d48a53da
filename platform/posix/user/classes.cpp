// Window classes: registration, lookup by name or atom, and their records.
// A program on Linux is one module, so classes are looked up by name alone, whatever the instance.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

namespace qvwin::user {

// Class records sit in one shared list inside state(), and registration, removal and class queries
// all find them by the same linear search. Both register calls end in registerClass, which
// validates, refuses duplicates and appends under the state lock. That mutex is not recursive, so
// the lookup functions expect the caller to hold it and must not take it themselves. GetClassNameW
// skips the search and reads the record its window points to.
std::u16string classNameOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    // An integer atom names the class registered under it, or nothing.
    WCHAR text[8];
    // The largest 16-bit value gives "#65535", six characters and a terminator, so the buffer of
    // eight is enough.
    wsprintfW(text, u"#%u", unsigned(reinterpret_cast<ULONG_PTR>(name)));
    return text;
  }
  return name;
}

namespace {

// Lock held.
std::shared_ptr<WindowClass> findClassLocked(LPCWSTR name) {
  // IS_INTRESOURCE is also true for null, so without this test null would be searched for as atom
  // 0.
  if (!name) return nullptr;
  auto& classes = state().classes;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = ATOM(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  // The comparison ignores case, so "Viewer" and "VIEWER" are the same class.
  for (auto& c : classes)
    if (lstrcmpiW(c->name.c_str(), name) == 0) return c;
  return nullptr;
}

ATOM registerClass(const WNDCLASSEXW& wc) {
  // The atom test must come before the look at the first character: an atom is a small integer,
  // not an address that can be read.
  if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !wc.lpszClassName[0]) ||
      wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Search and append happen under one hold of the lock, so two threads cannot both register the
  // same name.
  if (findClassLocked(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = classNameOf(wc.lpszClassName);
  c->atom = s.nextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->classExtraBytes = wc.cbClsExtra;
  c->windowExtraBytes = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->smallIcon = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  s.classes.push_back(c);
  return c->atom;
}

}  // namespace

std::shared_ptr<WindowClass> lookupClassLocked(LPCWSTR name) { return findClassLocked(name); }

}  // namespace qvwin::user

using namespace qvwin::user;

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // WNDCLASSW has no small icon, so hIconSm stays null from the zero initialisation.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = lpWndClass->style;
  wc.lpfnWndProc = lpWndClass->lpfnWndProc;
  wc.cbClsExtra = lpWndClass->cbClsExtra;
  wc.cbWndExtra = lpWndClass->cbWndExtra;
  wc.hInstance = lpWndClass->hInstance;
  wc.hIcon = lpWndClass->hIcon;
  wc.hCursor = lpWndClass->hCursor;
  wc.hbrBackground = lpWndClass->hbrBackground;
  wc.lpszMenuName = lpWndClass->lpszMenuName;
  wc.lpszClassName = lpWndClass->lpszClassName;
  return registerClass(wc);
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass) {
  if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return registerClass(*lpWndClass);
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto c = lookupClassLocked(lpClassName);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class stays registered while its window count is above zero.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  std::erase(s.classes, c);
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  if (!lpwcx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto c = lookupClassLocked(lpszClass);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  lpwcx->style = c->style;
  lpwcx->lpfnWndProc = c->proc;
  lpwcx->cbClsExtra = c->classExtraBytes;
  lpwcx->cbWndExtra = c->windowExtraBytes;
  lpwcx->hInstance = c->instance;
  lpwcx->hIcon = c->icon;
  lpwcx->hCursor = c->cursor;
  lpwcx->hbrBackground = c->background;
  // registerClass stores no menu name, so there is none to give back.
  lpwcx->lpszMenuName = nullptr;
  // This is the caller's own pointer or atom, not a copy of the stored name.
  lpwcx->lpszClassName = lpszClass;
  lpwcx->hIconSm = c->smallIcon;
  // Documented: the result is the class atom.
  return BOOL(c->atom);
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Window* w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The count includes the terminator: with room for 4, "Viewer" is cut to "Vie" and the result is
  // 3.
  lstrcpynW(lpClassName, w->cls->name.c_str(), nMaxCount);
  return lstrlenW(lpClassName);
}
