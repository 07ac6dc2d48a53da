// Input: display events become mouse and keyboard messages; activation, focus, the key state
// and the character translation of TranslateMessage (a US keyboard layout).
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

namespace qvwin::user {

namespace {

// Reads the state as of the last input message taken from the queue (takeInputStateLocked), while
// downNow reads what the display has already reported. The two differ while messages wait. Neither
// takes the lock.
bool down(UINT vk) { return state().keys[vk & 0xFF] & 0x80; }
bool downNow(UINT vk) { return state().asyncKeys[vk & 0xFF] & 0x80; }

// The state as the display reports it, which mouse messages carry.
WPARAM mouseKeys() {
  WPARAM mk = 0;
  if (downNow(VK_LBUTTON)) mk |= MK_LBUTTON;
  if (downNow(VK_RBUTTON)) mk |= MK_RBUTTON;
  if (downNow(VK_MBUTTON)) mk |= MK_MBUTTON;
  if (downNow(VK_XBUTTON1)) mk |= MK_XBUTTON1;
  if (downNow(VK_XBUTTON2)) mk |= MK_XBUTTON2;
  if (downNow(VK_SHIFT)) mk |= MK_SHIFT;
  if (downNow(VK_CONTROL)) mk |= MK_CONTROL;
  return mk;
}

// Bit 0x80 means held, bit 1 is the toggle. From 0x00 a press gives 0x81, an autorepeat leaves
// 0x81, release gives 0x01, the next press 0x80 and its release 0x00.
void press(unsigned char* keys, UINT vk, bool isDown) {
  unsigned char& k = keys[vk & 0xFF];
  if (isDown && !(k & 0x80)) k ^= 1;  // the toggle flips on each press
  k = isDown ? (k | 0x80) : (k & ~0x80);
}

// Lock held: our top-level windows that are not on their way out.
std::vector<HWND> topLevelWindowsLocked() {
  // The handles are copied out so that callers can release the lock before they send messages to
  // them.
  std::vector<HWND> out;
  State& s = state();
  for (HWND h : s.order) {
    Window* w = find(h);
    if (w && !(w->style & WS_CHILD)) out.push_back(h);
  }
  return out;
}

// Lock held: the top-level window that holds hwnd.
HWND topLevelOfLocked(HWND hwnd) {
  Window* w = find(hwnd);
  // The climb also stops at a child whose parent is foreign or not found, so the result can still
  // have WS_CHILD; callers that activate it test for that. An unknown hwnd gives null.
  while (w && (w->style & WS_CHILD) && !w->foreignParent) {
    Window* p = find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// The new focus is stored before any message goes out, so a WM_KILLFOCUS handler that asks already
// sees it. The sends come after the lock is released, because handlers may call functions such as
// GetFocus that take this non-recursive mutex.
void setFocusInternal(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    old = state().focus;
    if (old == hwnd) return;
    state().focus = hwnd;
    if (Window* w = find(hwnd); w && w->surface) display::backend().setKeyboardFocus(w->surface);
  }
  if (old) send(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  if (hwnd) send(hwnd, WM_SETFOCUS, WPARAM(old), 0);
}

void sendActivateApp(bool active) {
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    // Only a real change is announced, so activation moving between two of our own windows sends
    // no WM_ACTIVATEAPP.
    if (state().appActive == active) return;
    state().appActive = active;
    windows = topLevelWindowsLocked();
  }
  for (HWND h : windows) send(h, WM_ACTIVATEAPP, active, 0);
}

// The old window hears of its loss first, then the program if it was inactive, then the new
// window. state().active still names the old window while its messages run. Must be called without
// the lock.
void activate(HWND hwnd) {
  HWND previous;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    previous = state().active;
    if (previous == hwnd) return;
  }
  if (previous) {
    send(previous, WM_NCACTIVATE, FALSE, 0);
    send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(hwnd));
  }
  sendActivateApp(true);
  {
    std::lock_guard<std::mutex> guard(state().lock);
    // The handlers run by the sends above may have destroyed hwnd, and a dead handle must not
    // become the active window.
    if (!find(hwnd)) return;
    state().active = hwnd;
  }
  send(hwnd, WM_NCACTIVATE, TRUE, 0);
  // DefWindowProcW gives the window the focus on WM_ACTIVATE.
  send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), LPARAM(previous));
}

// Another program took the focus: our active window and the whole program lose it.
void deactivateProgram() {
  HWND active, focus;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    active = state().active;
    focus = state().focus;
    // Cleared before the messages below, so their handlers find no active window and no focus.
    state().active = nullptr;
    state().focus = nullptr;
  }
  if (focus) send(focus, WM_KILLFOCUS, 0, 0);
  if (active) {
    send(active, WM_NCACTIVATE, FALSE, 0);
    send(active, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  sendActivateApp(false);
}

UINT buttonMessage(display::Button b, bool isDown) {
  switch (b) {
    case display::Button::left: return isDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case display::Button::middle: return isDown ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case display::Button::right: return isDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    // Both X buttons share one message; handle() puts which one it was into the high word of
    // wParam.
    default: return isDown ? WM_XBUTTONDOWN : WM_XBUTTONUP;
  }
}

UINT buttonKey(display::Button b) {
  switch (b) {
    case display::Button::left: return VK_LBUTTON;
    case display::Button::middle: return VK_MBUTTON;
    case display::Button::right: return VK_RBUTTON;
    case display::Button::x1: return VK_XBUTTON1;
    case display::Button::x2: return VK_XBUTTON2;
  }
  return VK_LBUTTON;
}

// Lock held.
void postKeyLocked(const display::Event& e, bool isDown) {
  State& s = state();
  // Has to be read before press() changes the state; a key that was already down is an autorepeat
  // and sets bit 30.
  bool wasDown = downNow(e.vk);
  press(s.asyncKeys, e.vk, isDown);
  // Read after press(), so pressing Alt counts itself as held and releasing it does not. The
  // explicit VK_MENU test below therefore keeps the release a system key too.
  bool alt = downNow(VK_MENU);
  // Alt combinations, F10 and Alt itself are system keys.
  bool sys = (alt && !downNow(VK_CONTROL)) || e.vk == VK_F10 || e.vk == VK_MENU;
  // Repeat count 1 in the low word, scan code in bits 16 to 23, extended key in bit 24, Alt in bit
  // 29. Scan code 0x1E gives 0x001E0001 on the first press, 0x401E0001 on a repeat and 0xC01E0001
  // on release.
  LPARAM lParam = 1 | LPARAM((e.scanCode & 0xFF) << 16) | (e.extendedKey ? LPARAM(1) << 24 : 0) |
                  (alt ? LPARAM(1) << 29 : 0);
  if (isDown) {
    if (wasDown) lParam |= LPARAM(1) << 30;
  } else {
    lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
  }
  // Keys follow the focus, then the active window, and go to the window the display named only
  // when there is neither. asyncKeys is already updated by now, even if no window takes the
  // message.
  HWND target = s.focus ? s.focus : s.active ? s.active : e.window;
  Window* w = find(target);
  if (!w || w->destroying) return;
  UINT msg = isDown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  postInputLocked(w, msg, e.vk, lParam & 0xFFFFFFFF);
}

bool isUserInput(display::EventKind kind) {
  using display::EventKind;
  switch (kind) {
    case EventKind::mouseMove:
    case EventKind::buttonDown:
    case EventKind::buttonUp:
    case EventKind::wheel:
    case EventKind::keyDown:
    case EventKind::keyUp:
      return true;
    default:
      return false;
  }
}

// Each case takes the lock for itself, because activate and deactivateProgram lock and send
// messages and must be entered without it.
void handle(const display::Event& e) {
  using display::EventKind;
  State& s = state();
  if (isUserInput(e.kind)) noteInputEvent();
  switch (e.kind) {
    case EventKind::mouseMove:
    case EventKind::buttonDown:
    case EventKind::buttonUp: {
      std::lock_guard<std::mutex> guard(s.lock);
      Window* w = find(e.window);
      if (!w || w->destroying) return;
      // The event's position is relative to its window. With the origin at (100, 50), an event at
      // (10, 20) puts the cursor at (110, 70), while lParam keeps (10, 20).
      POINT origin = screenOriginLocked(w);
      s.cursorPos = {origin.x + e.x, origin.y + e.y};
      LPARAM where = MAKELPARAM(e.x, e.y);
      if (e.kind == EventKind::mouseMove) {
        postInputLocked(w, WM_MOUSEMOVE, mouseKeys(), where);
        return;
      }
      bool isDown = e.kind == EventKind::buttonDown;
      // Comes before mouseKeys(), so a button-down message carries its own MK_ flag and a
      // button-up message does not.
      press(s.asyncKeys, buttonKey(e.button), isDown);
      WPARAM wParam = mouseKeys();
      if (e.button == display::Button::x1 || e.button == display::Button::x2)
        wParam = MAKEWPARAM(wParam, e.button == display::Button::x1 ? XBUTTON1 : XBUTTON2);
      postInputLocked(w, buttonMessage(e.button, isDown), wParam, where);
      return;
    }
    case EventKind::wheel: {
      std::lock_guard<std::mutex> guard(s.lock);
      // The wheel goes to the focus window, with screen coordinates.
      Window* w = find(s.focus ? s.focus : e.window);
      // The position is relative to the window that got the event, not to the focus window that
      // receives the message, so the origin is taken from this one.
      Window* at = find(e.window);
      if (!w || w->destroying || !at) return;
      POINT origin = screenOriginLocked(at);
      s.cursorPos = {origin.x + e.x, origin.y + e.y};
      // One notch backwards, -1, becomes -120; the casts through short and WORD store it as
      // 0xFF88, which the receiver reads back as a signed value.
      postInputLocked(w, WM_MOUSEWHEEL,
                      MAKEWPARAM(mouseKeys(), WORD(short(e.wheelDelta * WHEEL_DELTA))),
                      MAKELPARAM(s.cursorPos.x, s.cursorPos.y));
      return;
    }
    case EventKind::keyDown:
    case EventKind::keyUp: {
      std::lock_guard<std::mutex> guard(s.lock);
      postKeyLocked(e, e.kind == EventKind::keyDown);
      return;
    }
    case EventKind::focusIn: {
      HWND top;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        top = topLevelOfLocked(e.window);
        Window* w = find(top);
        // A window embedded in a foreign parent keeps WS_CHILD and is not activated.
        if (!w || (w->style & WS_CHILD) || w->destroying) return;
      }
      activate(top);
      return;
    }
    case EventKind::focusOut:
      deactivateProgram();
      return;
    case EventKind::parentResized:
      followParentSize(e.window, e.width, e.height);
      return;
    case EventKind::parentGone:
    // Losing the parent is treated like a close request. WM_CLOSE is posted, not sent, so the
    // window handles it when its thread gets to it.
    case EventKind::closeRequest: {
      std::lock_guard<std::mutex> guard(s.lock);
      postLocked(e.window, WM_CLOSE, 0, 0);
      return;
    }
  }
}

// The character of a key on a US layout, or 0.
WCHAR characterOf(UINT vk) {
  // Uses the message-time state, so fast typing gives the right case even if Shift has been
  // released since the key was queued.
  bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL);
  bool caps = state().keys[VK_CAPITAL] & 1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say. Otherwise Shift and
    // Caps Lock cancel each other out: both together give 'a' (65 + 32 = 97).
    if (ctrl) return WCHAR(vk - 'A' + 1);
    return WCHAR((shift != caps) ? vk : vk + ('a' - 'A'));
  }
  // With Ctrl held no other key yields a character, Enter and Tab included. The table further down
  // is reached only without Ctrl.
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : WCHAR(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return WCHAR('0' + (vk - VK_NUMPAD0));
  struct Pair {
    UINT vk;
    WCHAR plain, shifted;
  };
  static const Pair table[] = {
      {VK_SPACE, ' ', ' '},       {VK_RETURN, '\r', '\r'},   {VK_BACK, 8, 8},
      {VK_TAB, '\t', '\t'},       {VK_ESCAPE, 27, 27},       {VK_MULTIPLY, '*', '*'},
      {VK_ADD, '+', '+'},         {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},
      {VK_DIVIDE, '/', '/'},      {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},
      {VK_OEM_COMMA, ',', '<'},   {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'},
      {VK_OEM_2, '/', '?'},       {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},
      {VK_OEM_5, '\\', '|'},      {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
  };
  for (const Pair& p : table)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

// Carries no image: the address of an entry serves as its handle, so the tables must stay in
// static storage.
struct SystemCursor {
  WORD id;
};
SystemCursor cursors[] = {{32512}, {32513}, {32514}, {32515}, {32649}};
SystemCursor icons[] = {{32512}, {32517}};

void updateCursorLocked() {
  State& s = state();
  // Hidden by either a negative count or a null cursor; for example, ShowCursor(FALSE) at count 0
  // gives -1 and hides it.
  display::backend().setCursorVisible(s.cursorCount >= 0 && s.cursor != nullptr);
}

}  // namespace

// The same handle that LoadCursorW returns for id 32512, so the two compare equal.
HCURSOR arrowCursor() { return reinterpret_cast<HCURSOR>(&cursors[0]); }

// Drains every waiting event. Handlers may run inside handle(), so the caller must not hold the
// lock.
void pumpDisplay() {
  display::Backend& backend = display::backend();
  display::Event e;
  while (backend.nextEvent(e)) handle(e);
}

// Brings keys up to date with a message as it leaves the queue; asyncKeys changed earlier, when
// the display event was handled.
void takeInputStateLocked(const MSG& msg) {
  unsigned char* keys = state().keys;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: press(keys, UINT(msg.wParam), true); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: press(keys, UINT(msg.wParam), false); return;
    case WM_LBUTTONDOWN: press(keys, VK_LBUTTON, true); return;
    case WM_LBUTTONUP: press(keys, VK_LBUTTON, false); return;
    case WM_RBUTTONDOWN: press(keys, VK_RBUTTON, true); return;
    case WM_RBUTTONUP: press(keys, VK_RBUTTON, false); return;
    case WM_MBUTTONDOWN: press(keys, VK_MBUTTON, true); return;
    case WM_MBUTTONUP: press(keys, VK_MBUTTON, false); return;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      press(keys, GET_XBUTTON_WPARAM(msg.wParam) == XBUTTON1 ? VK_XBUTTON1 : VK_XBUTTON2,
            msg.message == WM_XBUTTONDOWN);
      return;
  }
}

// Only drops the references and sends nothing, unlike deactivateDestroyedWindow.
void forgetInputWindowLocked(HWND hwnd) {
  State& s = state();
  if (s.active == hwnd) s.active = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
}

void activateShownWindow(HWND hwnd) { activate(hwnd); }

void deactivateDestroyedWindow(HWND hwnd) {
  HWND focus = nullptr, next = nullptr;
  bool wasActive;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    State& s = state();
    // The focus may sit on a child, so its top-level window is compared, not the focus itself.
    if (s.focus && topLevelOfLocked(s.focus) == hwnd) focus = s.focus;
    if (focus) s.focus = nullptr;
    wasActive = s.active == hwnd;
    if (wasActive) {
      // Cleared here so that activate(next) finds no previous window and does not deactivate this
      // one a second time.
      s.active = nullptr;
      for (HWND h : topLevelWindowsLocked()) {
        Window* w = find(h);
        // No break: the last match in s.order wins. w is not null, since the list was built from
        // found windows under the same lock.
        if (h != hwnd && !w->destroying && visibleLocked(w)) next = h;
      }
    }
  }
  if (focus) send(focus, WM_KILLFOCUS, 0, 0);
  if (!wasActive) return;
  send(hwnd, WM_NCACTIVATE, FALSE, 0);
  send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(next));
  // Activation moves to another of our windows, or leaves the program.
  if (next) {
    activate(next);
  } else {
    sendActivateApp(false);
  }
}

}  // namespace qvwin::user

using namespace qvwin::user;

HWND WINAPI GetActiveWindow(void) {
  std::lock_guard<std::mutex> guard(state().lock);
  return state().active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  HWND previous;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    previous = state().active;
  }
  activate(hWnd);
  return previous;
}

HWND WINAPI GetForegroundWindow(void) {
  std::lock_guard<std::mutex> guard(state().lock);
  // state().active can be set while the program is inactive, so the flag decides.
  return state().appActive ? state().active : nullptr;
}

HWND WINAPI GetFocus(void) {
  std::lock_guard<std::mutex> guard(state().lock);
  HWND focus = state().focus;
  Window* w = find(focus);
  // A thread sees the focus only when the focused window belongs to its own queue; other threads
  // get null.
  return w && w->queue->thread == std::this_thread::get_id() ? focus : nullptr;
}

HWND WINAPI SetFocus(HWND hWnd) {
  HWND previous, top = nullptr;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    previous = state().focus;
    if (hWnd) {
      if (!findOwn(hWnd)) return nullptr;
      top = topLevelOfLocked(hWnd);
      // An embedded child has no top-level window of ours to activate, so it gets the focus alone.
      if (Window* t = find(top); t && (t->style & WS_CHILD)) top = nullptr;
    }
  }
  // Focusing a window activates its top-level window first.
  if (top) activate(top);
  // Activation may already have moved the focus through WM_ACTIVATE. If it landed on hWnd this
  // returns at once, otherwise it moves on to hWnd.
  setFocusInternal(hWnd);
  return previous;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  UINT m = lpMsg->message;
  // Key releases count as translated but produce no character. A press returns TRUE even when its
  // key has none.
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
  std::lock_guard<std::mutex> guard(state().lock);
  WCHAR ch = characterOf(UINT(lpMsg->wParam));
  Window* w = find(lpMsg->hwnd);
  if (ch && w) {
    // Posted like any other message, behind what is already waiting (as Wine does).
    MSG c = *lpMsg;
    c.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    w->queue->posted.push_back(c);
    // The calling thread will look at its own queue anyway; only another thread may be asleep
    // waiting.
    if (w->queue->thread != std::this_thread::get_id()) w->queue->wake();
  }
  return TRUE;
}

short WINAPI GetKeyState(int nVirtKey) {
  std::lock_guard<std::mutex> guard(state().lock);
  unsigned char k = state().keys[nVirtKey & 0xFF];
  // The held bit becomes the sign bit, so a held key reads as negative: 0x81 turns into 0x8001.
  return short(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

short WINAPI GetAsyncKeyState(int vKey) {
  std::lock_guard<std::mutex> guard(state().lock);
  // The low bit is 0 in every result, so callers can't learn from it whether the key was pressed
  // since the last call.
  return short((state().asyncKeys[vKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

int WINAPI ShowCursor(BOOL bShow) {
  std::lock_guard<std::mutex> guard(state().lock);
  state().cursorCount += bShow ? 1 : -1;
  updateCursorLocked();
  return state().cursorCount;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  std::lock_guard<std::mutex> guard(state().lock);
  HCURSOR old = state().cursor;
  state().cursor = hCursor;
  updateCursorLocked();
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  std::lock_guard<std::mutex> guard(state().lock);
  return state().cursor;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  // The position is asked of the display, not read from state().cursorPos, which moves only when
  // events are handled.
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = qvwin::display::backend().cursorPos();
  return TRUE;
}

namespace {

HICON loadSystem(HINSTANCE instance, LPCWSTR name, SystemCursor* table, std::size_t count) {
  // Resources of the program itself are not part of the Linux build.
  if (!instance && IS_INTRESOURCE(name)) {
    // An integer resource name carries its id in the low word of the pointer, so it must not be
    // dereferenced as a string.
    WORD id = WORD(reinterpret_cast<ULONG_PTR>(name));
    for (std::size_t i = 0; i < count; ++i)
      if (table[i].id == id) return reinterpret_cast<HICON>(&table[i]);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // namespace

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  return loadSystem(hInstance, lpCursorName, cursors, std::size(cursors));
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return loadSystem(hInstance, lpIconName, icons, std::size(icons));
}
