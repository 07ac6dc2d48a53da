// The recording window class and the pumping helpers of the USER tests.
#include "window_fixture.h"

// Registers a window class for each test, logs what its procedure receives and gives the tests
// helpers to make windows, read the log and work the queue. The static procedure finds the running
// test through current_, which SetUp sets before any window exists and TearDown clears last. pump
// dispatches what it takes, so it reaches the log, while drainQueue only returns it.
WindowFixture* WindowFixture::current_ = nullptr;

const WCHAR* WindowFixture::className() { return TEXT("qvUserTestWindow"); }

void WindowFixture::SetUp() {
  current_ = this;
  WNDCLASSW wc{};
  wc.lpfnWndProc = procedure;
  // Room for two values in each window, at offsets 0 and sizeof(LONG_PTR).
  wc.cbWndExtra = int(2 * sizeof(LONG_PTR));
  wc.lpszClassName = className();
  registered_ = RegisterClassW(&wc) != 0;
  ASSERT_TRUE(registered_) << GetLastError();
}

void WindowFixture::TearDown() {
  // A handler may refer to locals of the test body, which are gone by now, and destroying the
  // windows still sends messages.
  handler = nullptr;
  // Some of these are gone already, destroyed by the test or along with their parent.
  for (HWND h : created_)
    if (IsWindow(h)) DestroyWindow(h);
  pump();
  if (registered_) UnregisterClassW(className(), nullptr);
  // Leave no quit message or timer behind for the next test of the same process.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  current_ = nullptr;
}

HWND WindowFixture::createPopup(int width, int height, DWORD style, DWORD exStyle) {
  HWND h = CreateWindowExW(exStyle, className(), TEXT("test"), style, 10, 20, width, height,
                           nullptr, nullptr, nullptr, nullptr);
  if (h) created_.push_back(h);
  return h;
}

HWND WindowFixture::createChild(HWND parent, int x, int y, int width, int height, DWORD style) {
  HWND h = CreateWindowExW(0, className(), TEXT("child"), style, x, y, width, height, parent,
                           nullptr, nullptr, nullptr);
  if (h) created_.push_back(h);
  return h;
}

std::vector<UINT> WindowFixture::seen(HWND hwnd, std::initializer_list<UINT> wanted) const {
  std::vector<UINT> out;
  for (const Message& m : log_) {
    if (hwnd && m.hwnd != hwnd) continue;
    for (UINT w : wanted)
      if (m.message == w) out.push_back(m.message);
  }
  return out;
}

std::vector<Message> WindowFixture::seenMessages(HWND hwnd, UINT message) const {
  std::vector<Message> out;
  for (const Message& m : log_)
    if ((!hwnd || m.hwnd == hwnd) && m.message == message) out.push_back(m);
  return out;
}

std::vector<Message> WindowFixture::seenAll(std::initializer_list<UINT> wanted) const {
  std::vector<Message> out;
  for (const Message& m : log_)
    for (UINT w : wanted)
      if (m.message == w) out.push_back(m);
  return out;
}

void WindowFixture::pump() {
  MSG m;
  // A window that is never validated gets WM_PAINT again and again, and the limit ends that.
  for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void WindowFixture::pumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    pump();
    Sleep(1);
  } while (GetTickCount() - start < milliseconds);
}

void WindowFixture::settle(HWND hwnd) {
  pumpFor(50);
  // Drops whatever area is still unpainted, so that no WM_PAINT turns up later in the test.
  ValidateRect(hwnd, nullptr);
  pump();
}

LRESULT CALLBACK WindowFixture::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowFixture* self = current_;
  if (self) {
    // Logged before the handler is asked, so answered messages are recorded too, and those sent
    // from inside the handler come after their cause.
    self->log_.push_back({hwnd, message, wParam, lParam});
    if (self->handler)
      if (std::optional<LRESULT> r = self->handler(hwnd, message, wParam, lParam)) return *r;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<Message> drainQueue(HWND filter) {
  std::vector<Message> out;
  MSG m;
  for (int i = 0; i < 1000 && PeekMessageW(&m, filter, 0, 0, PM_REMOVE); ++i) {
    out.push_back({m.hwnd, m.message, m.wParam, m.lParam});
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
  }
  return out;
}
