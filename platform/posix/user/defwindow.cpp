// DefWindowProcW: the default answers to the messages our windows receive, and
// CallWindowProcW.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

#include <algorithm>

namespace qvwin::user {

namespace {

// Answers the messages that a window procedure passes on, often by turning one into another:
// Alt+F4 becomes SC_CLOSE, then WM_CLOSE, then DestroyWindow. The window text lives in the window
// record and is read and written under the state lock. That lock is released before any message is
// sent, because the receiving procedure may come back here and take it again. Messages without a
// case answer 0.
LRESULT setText(HWND hwnd, LPCWSTR text) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hwnd);
  if (!w) return FALSE;
  w->text = text ? text : u"";
  if (w->surface) display::backend().setTitle(w->surface, utf8(w->text));
  return TRUE;
}

LRESULT getText(HWND hwnd, WPARAM size, LPWSTR buffer) {
  if (!buffer || size == 0) return 0;
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hwnd);
  if (!w) return 0;
  // WPARAM can be wider than int, so the clamp keeps a huge size from turning negative in the
  // cast. The size includes the terminator.
  lstrcpynW(buffer, w->text.c_str(), int(std::min<WPARAM>(size, 0x7FFFFFFF)));
  return lstrlenW(buffer);
}

}  // namespace

}  // namespace qvwin::user

using namespace qvwin::user;

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName) setText(hWnd, cs->lpszName);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing still matters: BeginPaint validates the update region, and without that
      // WM_PAINT would keep coming.
      if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return eraseWithClassBrush(hWnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_SETTEXT:
      return setText(hWnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return getText(hWnd, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> guard(state().lock);
      Window* w = find(hWnd);
      // The length leaves out the terminator, so a buffer for WM_GETTEXT needs one more.
      return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) return FALSE;
      HWND parent = nullptr;
      HCURSOR cursor = nullptr;
      {
        std::lock_guard<std::mutex> guard(state().lock);
        Window* w = find(hWnd);
        if (!w) return FALSE;
        // Only a child with a parent in this program asks it. Parent and cursor are copied out
        // here, as the record is not touched once the lock is gone.
        if ((w->style & WS_CHILD) && !w->foreignParent) parent = w->parent;
        cursor = w->cls->cursor;
      }
      // The parent may settle the cursor first, as documented.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // A class without a cursor leaves the current one as it is.
      if (cursor) {
        SetCursor(cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hWnd);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_WINDOWPOSCHANGED: {
      // The documented default: WM_SIZE and WM_MOVE follow a change of size or place.
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      // The flags name what did not change: SWP_NOMOVE alone sends WM_SIZE but no WM_MOVE. A
      // procedure that keeps this message to itself gets neither from here.
      if (!(pos->flags & SWP_NOSIZE))
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(pos->cx, pos->cy));
      if (!(pos->flags & SWP_NOMOVE)) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes a top-level window through WM_SYSCOMMAND.
      if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29))) {
        bool child;
        {
          std::lock_guard<std::mutex> guard(state().lock);
          Window* w = find(hWnd);
          // A window that is no longer found counts as a child, so nothing is sent to it.
          child = !w || (w->style & WS_CHILD);
        }
        if (!child) SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are not part of its code: 0xF063 still matches SC_CLOSE,
      // 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
  }
  return 0;
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
  // A null procedure answers 0 instead of being called.
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
