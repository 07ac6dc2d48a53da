// Painting: the update rectangle of each window, WM_PAINT generation, BeginPaint with its
// WM_ERASEBKGND, and the documented odd cases of the null window.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

namespace qvwin::user {

namespace {

RECT clientOf(const Window* w) {
  return {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

// Lock held: every visible window of ours gets a whole update with erasing.
void invalidateAllLocked() {
  for (auto& [handle, w] : state().windows)
    if (visibleLocked(w.get())) invalidateLocked(w.get(), nullptr, true);
}

}  // namespace

void invalidateLocked(Window* w, const RECT* rect, bool erase) {
  RECT client = clientOf(w), r;
  if (rect) {
    if (!IntersectRect(&r, rect, &client)) return;
  } else {
    r = client;
  }
  if (IsRectEmpty(&r)) return;
  if (w->hasUpdate) {
    UnionRect(&w->update, &w->update, &r);
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  // Any part marked for erasing makes the whole update erased, as documented.
  w->erasePending = w->erasePending || erase;
  if (w->queue->thread != std::this_thread::get_id()) w->queue->wake();
}

HWND windowToPaintLocked(const Queue& queue, HWND filter) {
  State& s = state();
  for (HWND h : s.order) {
    Window* w = find(h);
    if (w && w->queue.get() == &queue && w->hasUpdate && !w->destroying && visibleLocked(w) &&
        matchesFilterLocked(h, filter))
      return h;
  }
  return nullptr;
}

}  // namespace qvwin::user

using namespace qvwin::user;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (!hWnd) {
    // Documented: the null window stands for every window.
    invalidateAllLocked();
    return TRUE;
  }
  Window* w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  invalidateLocked(w, lpRect, bErase);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (!hWnd) {
    // Documented: with a null window, every window is invalidated and redrawn instead.
    invalidateAllLocked();
    return TRUE;
  }
  Window* w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->hasUpdate) return TRUE;
  if (!lpRect) {
    w->hasUpdate = false;
    w->erasePending = false;
    return TRUE;
  }
  // The update is one rectangle: it shrinks only where the validated part spans a whole side.
  RECT& u = w->update;
  const RECT& v = *lpRect;
  bool spansX = v.left <= u.left && v.right >= u.right;
  bool spansY = v.top <= u.top && v.bottom >= u.bottom;
  if (spansX && spansY) {
    w->hasUpdate = false;
    w->erasePending = false;
  } else if (spansX && v.top <= u.top && v.bottom > u.top) {
    u.top = v.bottom;
  } else if (spansX && v.bottom >= u.bottom && v.top < u.bottom) {
    u.bottom = v.top;
  } else if (spansY && v.left <= u.left && v.right > u.left) {
    u.left = v.right;
  } else if (spansY && v.right >= u.right && v.left < u.right) {
    u.right = v.left;
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  bool erase = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return FALSE;
    if (!w->hasUpdate) {
      if (lpRect) SetRectEmpty(lpRect);
      return FALSE;
    }
    if (lpRect) *lpRect = w->update;
    erase = bErase && w->erasePending;
    if (erase) w->erasePending = false;
  }
  if (erase) {
    if (HDC hdc = openWindowDC(hWnd, nullptr)) {
      send(hWnd, WM_ERASEBKGND, WPARAM(hdc), 0);
      closeWindowDC(hWnd, hdc);
    }
  }
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return FALSE;
    if (!w->hasUpdate || !visibleLocked(w)) return TRUE;
  }
  // Straight to the window procedure, past the queue.
  send(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT paint{};
  bool erase = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return nullptr;
    if (w->hasUpdate) paint = w->update;
    erase = w->hasUpdate && w->erasePending;
    w->hasUpdate = false;
    w->erasePending = false;
  }
  HDC hdc = openWindowDC(hWnd, &paint);
  if (!hdc) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = paint;
  // fErase tells the program that the background is still to be erased.
  if (erase) lpPaint->fErase = send(hWnd, WM_ERASEBKGND, WPARAM(hdc), 0) == 0;
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  closeWindowDC(hWnd, lpPaint->hdc);
  return TRUE;
}
