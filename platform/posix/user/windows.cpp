// Windows: the window table, creation and destruction with their message order, showing,
// moving and sizing.
#include "user_internal.h"

#include "../gdi/gdi_internal.h"

#include "../include/qvwin/kernel.h"

#include <algorithm>

namespace qvwin::user {

// Keeps the window table behind one state object and its lock, and takes windows through creation,
// showing, moving, sizing and destruction. Creation enters the record in the table first and then
// sends the creation messages, so a window procedure can already use its handle; destruction marks
// a subtree, sends its messages and then removes the records. Helpers ending in Locked, and find
// and findOwn, expect the caller to hold the lock. Messages are sent with the lock released,
// because a window procedure may call back into these functions. A handler may therefore destroy
// the window, and code that still needs the record afterwards looks it up again.
State& state() {
  // Never destroyed: windows may outlive static destruction of the program.
  static State* s = [] {
    // This runs inside the initialisation of the static, so arrowCursor() must not call state()
    // itself.
    auto* created = new State;
    created->cursor = arrowCursor();
    return created;
  }();
  return *s;
}

// Gives null for an unknown handle without setting an error. The pointer belongs to the table and
// dies with the record, so it must not be kept after the lock is released.
Window* find(HWND hwnd) {
  auto& windows = state().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

Window* findOwn(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window belongs to the thread whose queue it was created on; another thread gets
  // ERROR_ACCESS_DENIED, not the error for a bad handle.
  if (w->queue->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

// Callers reach this both with and without the state lock, so it must not take the lock itself.
// The null and range tests come first and spare the backend a query for handles that cannot be
// foreign.
bool isForeign(HWND hwnd) {
  auto id = reinterpret_cast<std::uintptr_t>(hwnd);
  return id != 0 && id < display::kForeignIdLimit && display::backend().foreignWindow(id, nullptr);
}

bool visibleLocked(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    // The climb ends at a top-level window, so a hidden owner does not make its pop-up invisible,
    // and at a foreign parent, which has no record here to test.
    if (!(w->style & WS_CHILD) || w->foreignParent) return true;
    w = find(w->parent);
  }
  return false;
}

// A child's rect is relative to its parent, so the origins are added up the chain: a child at (10,
// 20) in a child at (5, 5) in a top-level window at (100, 100) gives (115, 125).
POINT screenOriginLocked(const Window* w) {
  POINT origin{w->rect.left, w->rect.top};
  if (!(w->style & WS_CHILD)) return origin;
  if (w->foreignParent) {
    POINT p = display::backend().foreignOrigin(reinterpret_cast<std::uintptr_t>(w->parent));
    return {origin.x + p.x, origin.y + p.y};
  }
  if (const Window* p = find(w->parent)) {
    POINT q = screenOriginLocked(p);
    return {origin.x + q.x, origin.y + q.y};
  }
  return origin;
}

std::string utf8(const std::u16string& text) {
  // The first call only measures. Since the length is passed explicitly, the count has no
  // terminator, and an empty text gives 0 and skips the second call.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(std::size_t(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

namespace {

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

// Lock held: the subtree rooted at hwnd, parents before children.
void collectSubtreeLocked(HWND hwnd, std::vector<HWND>& out) {
  Window* w = find(hwnd);
  if (!w) return;
  out.push_back(hwnd);
  // Owned pop-ups are not in this list; they refer to their owner only through their own parent
  // field.
  for (HWND child : w->children) collectSubtreeLocked(child, out);
}

// Lock held: removes the record and everything that refers to it.
void releaseWindowLocked(HWND hwnd) {
  State& s = state();
  Window* w = find(hwnd);
  if (!w) return;
  // Only a child of one of our windows was entered in a parent's list; owned pop-ups and children
  // of foreign windows were not.
  if ((w->style & WS_CHILD) && !w->foreignParent)
    if (Window* p = find(w->parent)) std::erase(p->children, hwnd);
  killWindowTimersLocked(hwnd);
  forgetInputWindowLocked(hwnd);
  // Messages still posted to a destroyed window would only be dropped by DispatchMessageW.
  auto dead = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
  std::erase_if(w->queue->posted, dead);
  std::erase_if(w->queue->input, dead);
  dropWindowDCsLocked(hwnd);
  if (w->surface) display::backend().destroySurface(w->surface);
  // Balances the increment in CreateWindowExW.
  w->cls->windows--;
  std::erase(s.order, hwnd);
  // Must stay last: erasing the entry frees the record that w points to.
  s.windows.erase(hwnd);
}

// WM_DESTROY to the window, then its children the same way, then WM_NCDESTROY: the documented
// order. Every window of the subtree is already marked as destroying.
void destroyTree(HWND hwnd) {
  send(hwnd, WM_DESTROY, 0, 0);
  // A copy, taken after WM_DESTROY so that it reflects what the handler did to the children.
  // Iterating the live list would break, since releasing a child erases it from there.
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (Window* w = find(hwnd)) children = w->children;
  }
  for (HWND child : children) destroyTree(child);
  // For a parent P with one child C the order is WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to
  // C, WM_NCDESTROY to P.
  send(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> guard(state().lock);
  releaseWindowLocked(hwnd);
}

// Lock not held. Marks the subtree, hides it and sends the destruction messages.
void destroyWindowInternal(HWND hwnd) {
  std::vector<HWND> owned;
  {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Owners keep no list of what they own, so the whole table is scanned. The handles are
    // gathered first because DestroyWindow takes the lock and changes the table.
    for (auto& [handle, w] : s.windows)
      if (!(w->style & WS_CHILD) && w->parent == hwnd && !w->destroying) owned.push_back(handle);
  }
  // Owned windows go first, as documented.
  for (HWND o : owned) DestroyWindow(o);

  bool wasVisible = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    std::vector<HWND> subtree;
    collectSubtreeLocked(hwnd, subtree);
    // With the mark set, a handler that calls DestroyWindow on a window of this subtree gets TRUE
    // at once and does not start a second destruction.
    for (HWND h : subtree) find(h)->destroying = true;
    Window* w = find(hwnd);
    wasVisible = w->style & WS_VISIBLE;
    // Only the surface is hidden here; the WS_VISIBLE bit stays in the style while the destruction
    // messages run.
    if (wasVisible && w->surface) display::backend().setVisible(w->surface, false);
  }
  if (wasVisible) deactivateDestroyedWindow(hwnd);
  destroyTree(hwnd);
}

// Lock held: the bounding rectangle of what a resize from `before` to `after` uncovers.
void invalidateResizeLocked(Window* w, const RECT& before, const RECT& after) {
  LONG oldW = width(before), oldH = height(before), newW = width(after), newH = height(after);
  if (oldW == newW && oldH == newH) return;
  // These class styles ask for a full repaint when the width or the height changes, in shrinking
  // as well as growing.
  bool whole = ((w->cls->style & CS_HREDRAW) && oldW != newW) ||
               ((w->cls->style & CS_VREDRAW) && oldH != newH);
  if (whole) {
    invalidateLocked(w, nullptr, true);
    return;
  }
  // Starts as an empty rectangle, which UnionRect ignores, so shrinking invalidates nothing.
  // Growing from 100x50 to 120x50 gives {100, 0, 120, 50}; growing to 120x60 joins the right and
  // bottom strips into {0, 0, 120, 60}, the whole area.
  RECT uncovered{newW, newH, 0, 0};
  if (newW > oldW) uncovered = {oldW, 0, newW, newH};
  if (newH > oldH) {
    RECT bottom{0, oldH, newW, newH};
    UnionRect(&uncovered, &uncovered, &bottom);
  }
  if (!IsRectEmpty(&uncovered)) invalidateLocked(w, &uncovered, true);
}

// A window refused by its WM_NCCREATE or WM_CREATE never existed for the program: children it
// made meanwhile are destroyed as usual, the window itself gets only the final WM_NCDESTROY.
void abandonCreation(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    std::vector<HWND> subtree;
    collectSubtreeLocked(hwnd, subtree);
    // As in destroyWindowInternal, the mark turns a DestroyWindow call from a handler into a no-op
    // during the teardown.
    for (HWND h : subtree) find(h)->destroying = true;
    if (Window* w = find(hwnd)) {
      children = w->children;
      if (w->surface) display::backend().setVisible(w->surface, false);
    }
  }
  for (HWND child : children) destroyTree(child);
  send(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> guard(state().lock);
  // Returns early if the handler had already destroyed the window before creation was refused.
  releaseWindowLocked(hwnd);
}

}  // namespace

// Lock not held: shows or hides without checks; returns whether the window was visible.
BOOL showWindowInternal(HWND hwnd, int cmd) {
  bool show = cmd != SW_HIDE;
  bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
                  cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
  bool wasVisible = false, topLevel = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    wasVisible = w->style & WS_VISIBLE;
    topLevel = !(w->style & WS_CHILD);  // a child of a foreign window is not activated either
  }
  if (show != wasVisible) {
    send(hwnd, WM_SHOWWINDOW, show, 0);
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) return wasVisible;
    if (show) {
      w->style |= WS_VISIBLE;
      invalidateLocked(w, nullptr, true);
    } else {
      w->style &= ~DWORD(WS_VISIBLE);
    }
    if (w->surface) display::backend().setVisible(w->surface, show);
    // A back-end may put its frame memory right on showing: start again from nothing known.
    gdi::forgetDamage(w->frameDamage);
  }
  if (show && activate && topLevel) activateShownWindow(hwnd);
  if (!show && wasVisible) deactivateDestroyedWindow(hwnd);
  return wasVisible;
}

// Lock not held: moves and sizes with WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
BOOL setWindowPosInternal(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS pos{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = width(w->rect);
      pos.cy = height(w->rect);
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) send(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  bool moved = false, sized = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    RECT before = w->rect;
    RECT after{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    moved = after.left != before.left || after.top != before.top;
    sized = width(after) != width(before) || height(after) != height(before);
    if (!(flags & SWP_NOZORDER) && !(w->style & WS_CHILD)) {
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
    }
    w->rect = after;
    if ((moved || sized) && w->surface) {
      display::backend().setBounds(w->surface, after);
      gdi::forgetDamage(w->frameDamage);
      if (sized) retargetWindowDCsLocked(w);
    }
    if (sized && !(flags & SWP_NOREDRAW)) invalidateResizeLocked(w, before, after);
  }
  if (flags & SWP_SHOWWINDOW)
    showWindowInternal(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) showWindowInternal(hwnd, SW_HIDE);
  pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  send(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  return TRUE;
}

// A foreign parent took a new size: a child that filled it fills it again.
void followParentSize(HWND hwnd, int cx, int cy) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w || !w->followsParent || w->destroying) return;
  }
  // The origin is (0, 0) because followsParent is set only for a child created there. The lock is
  // released by now, as setWindowPosInternal takes it.
  setWindowPosInternal(hwnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qvwin::user

using namespace qvwin::user;
namespace display = qvwin::display;

namespace {

// 0, or the error for a parent that the style does not allow. A child's parent is one of our
// windows or a foreign one (parent stays null for the latter); a pop-up's "parent" is its owner,
// which must be one of ours.
DWORD findParentLocked(const CREATESTRUCTW& cs, Window*& parent, bool& foreign) {
  parent = nullptr;
  foreign = false;
  if (cs.style & WS_CHILD) {
    if (!cs.hwndParent) return ERROR_TLW_WITH_WSCHILD;
    parent = find(cs.hwndParent);
    if (parent) return 0;
    if (!isForeign(cs.hwndParent)) return ERROR_INVALID_WINDOW_HANDLE;
    foreign = true;
    return 0;
  }
  return cs.hwndParent && !find(cs.hwndParent) ? ERROR_INVALID_WINDOW_HANDLE : 0;
}

// CW_USEDEFAULT: pop-ups and children get the origin and no size; overlapped windows three
// quarters of the primary monitor. A negative size counts as none.
void resolveGeometry(CREATESTRUCTW& cs) {
  const RECT monitor = display::backend().primaryMonitor();
  const bool overlapped = !(cs.style & (WS_POPUP | WS_CHILD));
  if (cs.x == CW_USEDEFAULT) cs.x = cs.y = 0;
  if (cs.cx == CW_USEDEFAULT) {
    cs.cx = overlapped ? (monitor.right - monitor.left) * 3 / 4 : 0;
    cs.cy = overlapped ? (monitor.bottom - monitor.top) * 3 / 4 : 0;
  }
  cs.cx = std::max(cs.cx, 0);
  cs.cy = std::max(cs.cy, 0);
}

// The record of a new window, with the next handle, before it has a surface.
std::unique_ptr<Window> newWindowLocked(State& s, const CREATESTRUCTW& cs, std::shared_ptr<WindowClass> cls,
                                        bool foreign) {
  const auto style = DWORD(cs.style);
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 2;
  w->cls = cls;
  w->queue = currentQueue();
  w->proc = cls->proc;
  w->style = style & ~DWORD(WS_VISIBLE);  // set when shown, after WM_CREATE
  w->exStyle = cs.dwExStyle;
  w->parent = cs.hwndParent;
  w->foreignParent = foreign;
  w->instance = cs.hInstance;
  w->id = (style & WS_CHILD) ? LONG_PTR(reinterpret_cast<ULONG_PTR>(cs.hMenu)) : 0;
  w->extra.assign(std::size_t(cls->windowExtraBytes), 0);
  w->rect = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  if (foreign) {
    SIZE size{};
    display::backend().foreignWindow(reinterpret_cast<std::uintptr_t>(cs.hwndParent), &size);
    w->followsParent = cs.x == 0 && cs.y == 0 && cs.cx == size.cx && cs.cy == size.cy;
  }
  return w;
}

// The window's surface on the display, inside its parent's; false with the last error set.
bool createSurfaceLocked(Window& w, const Window* parent) {
  display::SurfaceParams params;
  params.window = w.handle;
  params.parent = parent ? parent->surface : nullptr;
  params.foreignParent = w.foreignParent ? reinterpret_cast<std::uintptr_t>(w.parent) : 0;
  params.bounds = w.rect;
  params.topmost = !(w.style & WS_CHILD) && (w.exStyle & WS_EX_TOPMOST);
  w.surface = display::backend().createSurface(params);
  if (w.surface) return true;
  SetLastError(w.foreignParent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// Lock not held: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, then the showing. False
// when the window refused its creation or is gone.
bool sendCreationMessages(HWND hwnd, CREATESTRUCTW& cs) {
  if (!send(hwnd, WM_NCCREATE, 0, LPARAM(&cs))) {
    abandonCreation(hwnd);
    return false;
  }
  RECT client{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  send(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&client));
  if (send(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    abandonCreation(hwnd);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!find(hwnd)) return false;  // destroyed by its own WM_CREATE
  }
  send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
  send(hwnd, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
  if (DWORD(cs.style) & WS_VISIBLE) showWindowInternal(hwnd, SW_SHOW);
  return true;
}

}  // namespace

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  State& s = state();
  HWND hwnd = nullptr;
  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, LONG(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  std::u16string className;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto cls = lookupClassLocked(lpClassName);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = nullptr;
    bool foreign = false;
    if (const DWORD error = findParentLocked(cs, parent, foreign)) {
      SetLastError(error);
      return nullptr;
    }
    resolveGeometry(cs);
    auto w = newWindowLocked(s, cs, cls, foreign);
    if (!createSurfaceLocked(*w, parent)) return nullptr;
    hwnd = w->handle;
    if (parent) parent->children.push_back(hwnd);
    cls->windows++;
    className = cls->name;
    s.order.push_back(hwnd);
    s.windows.emplace(hwnd, std::move(w));
  }
  if (IS_INTRESOURCE(lpClassName)) cs.lpszClass = className.c_str();
  if (!sendCreationMessages(hwnd, cs)) return nullptr;
  std::lock_guard<std::mutex> guard(s.lock);
  return find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  {
    // The lock covers only the checks; destroyWindowInternal takes it again and sends messages
    // without it.
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;  // already on its way out
  }
  destroyWindowInternal(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (find(hWnd)) return TRUE;
  }
  return isForeign(hWnd);
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hWnd);
  while (w && (w->style & WS_CHILD)) {
    // Compared before the foreign test, so a direct child of a foreign window is recognised,
    // although the climb cannot go beyond that parent. The window itself does not count as its own
    // child.
    if (w->parent == hWndParent) return TRUE;
    if (w->foreignParent) return FALSE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND WINAPI GetParent(HWND hWnd) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child's parent, or a pop-up's owner.
  if ((w->style & WS_CHILD) || (w->style & WS_POPUP)) return w->parent;
  // An overlapped window gets null even if it has an owner, and no error is set, unlike for a bad
  // handle.
  return nullptr;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    // This check exists for the error code. The window can still vanish before the internal call,
    // which looks it up again.
    if (!find(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  return showWindowInternal(hWnd, nCmdShow);
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (Window* w = find(hWnd)) return visibleLocked(w);
  }
  return isForeign(hWnd);
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!find(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  return setWindowPosInternal(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // The null insert-after handle has no effect because of SWP_NOZORDER. Without bRepaint the newly
  // uncovered area is not invalidated.
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}
