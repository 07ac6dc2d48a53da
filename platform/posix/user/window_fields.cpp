// The fields and geometry of windows: rectangles in client and screen coordinates, the
// GetWindowLongPtrW fields and extra bytes, window text, and finding windows.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

#include <cstring>

using namespace qvwin::user;
namespace display = qvwin::display;

namespace {

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// The stored rectangle is relative to the parent, so only its size is used and the position comes
// from screenOriginLocked. A 100 by 50 child whose origin is at (310, 220) on the screen gives
// {310, 220, 410, 270}.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (Window* w = find(hWnd)) {
      POINT origin = screenOriginLocked(w);
      *lpRect = {origin.x, origin.y, origin.x + width(w->rect), origin.y + height(w->rect)};
      return TRUE;
    }
  }
  // Our own handles are numbered from above kForeignIdLimit, so a smaller non-zero value can only
  // be a foreign window, and the backend both confirms it and fills in its size.
  auto id = reinterpret_cast<std::uintptr_t>(hWnd);
  SIZE size{};
  if (id && id < display::kForeignIdLimit && display::backend().foreignWindow(id, &size)) {
    POINT origin = display::backend().foreignOrigin(id);
    *lpRect = {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

// Windows have no separate frame area here: the client rectangle is the whole window moved to (0,
// 0), so its size equals that of GetWindowRect.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (Window* w = find(hWnd)) {
      *lpRect = {0, 0, width(w->rect), height(w->rect)};
      return TRUE;
    }
  }
  auto id = reinterpret_cast<std::uintptr_t>(hWnd);
  SIZE size{};
  if (id && id < display::kForeignIdLimit && display::backend().foreignWindow(id, &size)) {
    *lpRect = {0, 0, size.cx, size.cy};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

namespace {

// Looks among our windows first, then among foreign ones once the lock is released. On failure it
// sets the last error and leaves origin unwritten, so callers must test the result before using
// it.
bool screenOrigin(HWND hwnd, POINT& origin) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (Window* w = find(hwnd)) {
      origin = screenOriginLocked(w);
      return true;
    }
  }
  if (isForeign(hwnd)) {
    origin = display::backend().foreignOrigin(reinterpret_cast<std::uintptr_t>(hwnd));
    return true;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

// A null point fails before the lookup and leaves the last error alone. With the client origin at
// (300, 200), the point (5, 7) becomes (305, 207); ScreenToClient subtracts the same origin.
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (!lpPoint || !screenOrigin(hWnd, origin)) return FALSE;
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (!lpPoint || !screenOrigin(hWnd, origin)) return FALSE;
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

// Finds only this program's top-level windows. A null class or title matches anything, and among
// several matches the one created first wins, because order is creation order.
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  std::shared_ptr<WindowClass> cls;
  if (lpClassName) {
    cls = lookupClassLocked(lpClassName);
    if (!cls) return nullptr;
  }
  for (HWND h : s.order) {
    Window* w = find(h);
    if (!w || w->destroying || (w->style & WS_CHILD)) continue;
    if (cls && w->cls != cls) continue;
    // The stored text is compared directly, exact in case and length; sending WM_GETTEXT would run
    // a window procedure under the lock.
    if (lpWindowName && w->text != std::u16string_view(lpWindowName)) continue;
    return h;
  }
  return nullptr;
}

HWND WINAPI GetDesktopWindow(void) {
  return reinterpret_cast<HWND>(display::backend().desktopWindow());
}

namespace {

// The sign is tested first, since a negative index would turn into a huge size_t. With 8 extra
// bytes, an 8-byte value fits only at index 0, a 4-byte one at 0 to 4.
bool extraSlot(Window* w, int index, std::size_t size) {
  return index >= 0 && std::size_t(index) + size <= w->extra.size();
}

// Reads from any thread, unlike setLong. The result 0 may be a stored value or a failure; only a
// failure here sets the last error. size matters for the extra bytes alone: named fields come back
// whole and the 32-bit callers cut them.
LONG_PTR getLong(HWND hwnd, int index, std::size_t size) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return LONG_PTR(reinterpret_cast<ULONG_PTR>(w->proc));
    case GWLP_HINSTANCE: return LONG_PTR(reinterpret_cast<ULONG_PTR>(w->instance));
    case GWLP_HWNDPARENT: return LONG_PTR(reinterpret_cast<ULONG_PTR>(w->parent));
    case GWLP_ID: return w->id;
    // Going through LONG keeps the sign, so a style with the top bit set, such as 0x80000000,
    // comes back negative.
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWLP_USERDATA: return w->userData;
  }
  if (!extraSlot(w, index, size)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (size == sizeof(LONG)) {
    LONG v;
    // memcpy, because index is a byte offset that need not be aligned for the type.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

// Only the thread that owns the window may write; findOwn sets the error otherwise. Returns the
// previous value, and changes the record without sending any message.
LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = findOwn(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = LONG_PTR(reinterpret_cast<ULONG_PTR>(w->proc));
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = LONG_PTR(reinterpret_cast<ULONG_PTR>(w->instance));
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      // Visibility changes through ShowWindow only; the other bits are stored.
      old = LONG(w->style);
      // A visible window of style 0x10CF0000 given 0x80000000 ends up as 0x90000000: WS_VISIBLE
      // (0x10000000) survives although the new value lacks it.
      w->style = (DWORD(value) & ~DWORD(WS_VISIBLE)) | (w->style & WS_VISIBLE);
      return old;
    case GWL_EXSTYLE:
      old = LONG(w->exStyle);
      w->exStyle = DWORD(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_HWNDPARENT:
      // Only the owner of a pop-up can change this way.
      if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = LONG_PTR(reinterpret_cast<ULONG_PTR>(w->parent));
      w->parent = reinterpret_cast<HWND>(value);
      return old;
  }
  if (!extraSlot(w, index, size)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (size == sizeof(LONG)) {
    // The value is narrowed before the copy so that just sizeof(LONG) bytes are overwritten and
    // the neighbouring extra bytes stay intact.
    LONG prev, v = LONG(value);
    std::memcpy(&prev, w->extra.data() + index, sizeof prev);
    std::memcpy(w->extra.data() + index, &v, sizeof v);
    return prev;
  }
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  return getLong(hWnd, nIndex, sizeof(LONG_PTR));
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return setLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  return LONG(getLong(hWnd, nIndex, sizeof(LONG)));
}
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return LONG(setLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}

// The text is changed by whatever handles WM_SETTEXT, not here. The handle is checked first to set
// the error, and the lock must be released before send, which may run the window procedure. A
// window that goes away in between yields 0, thus FALSE.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!find(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  return BOOL(send(hWnd, WM_SETTEXT, 0, LPARAM(lpString)));
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Terminated before the handle is checked, so the caller has an empty string even if the handle
  // is bad or the window procedure writes nothing.
  lpString[0] = 0;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!find(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  return int(send(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

// 0 means an empty text or a bad handle; only the latter sets the last error here. The length is
// the window procedure's answer, so a window may report its own.
int WINAPI GetWindowTextLengthW(HWND hWnd) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!find(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  return int(send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}
