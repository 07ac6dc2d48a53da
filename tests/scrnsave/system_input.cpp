// The two ways of making input: the headless display's feed (Linux), SendInput (Windows).
#include "system_input.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace systemInput {

namespace {

// Lets what was just made reach the queues.
void arrive() {
  MSG m;
  // Peeking without removal leaves the input queued for the message loop that is to handle it.
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
}

#ifdef _WIN32
void send(INPUT input) {
  SendInput(1, &input, sizeof input);
  arrive();
}
#else
// GetCursorPos answers in screen coordinates, so the point is converted to the window's client
// area; it turns negative when the cursor is left of or above that area.
POINT clientCursor(HWND window) {
  POINT p{0, 0};
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  return p;
}
#endif

}  // namespace

void key(UINT vk, bool down) {
#ifdef _WIN32
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = WORD(vk);
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  send(input);
#else
  qvtest::feedKey(vk, down);
  arrive();
#endif
}

void click(HWND window) {
#ifdef _WIN32
  (void)window;
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  send(input);
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  send(input);
#else
  POINT p = clientCursor(window);
  // Press and release share the one point read above, so no movement comes between them.
  qvtest::feedMouseButton(window, qvtest::MouseButton::left, true, p.x, p.y);
  qvtest::feedMouseButton(window, qvtest::MouseButton::left, false, p.x, p.y);
  arrive();
#endif
}

void moveBy(HWND window, int dx, int dy) {
#ifdef _WIN32
  (void)window;
  // Absolute, so that no pointer acceleration changes the distance.
  POINT p{0, 0};
  GetCursorPos(&p);
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute positions run from 0 to 65535 across the virtual screen, whose left edge may be
  // negative. With left 0 and width 1920, pixel 1919 gives 65535, hence width - 1.
  input.mi.dx = MulDiv(p.x + dx - left, 65535, width - 1);
  input.mi.dy = MulDiv(p.y + dy - top, 65535, height - 1);
  // Without the virtual-desk flag these numbers would be scaled to the primary monitor alone.
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  send(input);
#else
  POINT p = clientCursor(window);
  qvtest::feedMouseMove(window, p.x + dx, p.y + dy);
  arrive();
#endif
}

}  // namespace systemInput
