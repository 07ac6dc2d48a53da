// The end-to-end driver on Windows (run under Wine): the saver as a Win32 process, the screen
// through the screen DC, the other program's window as one of the test's own, and SendInput.
#include "gui_driver.h"

namespace gui {

namespace {

using Text = std::basic_string<WCHAR>;

// Runs the saver with CreateProcessW and watches it through the screen DC, with windows owned by
// the test standing in for another program. Those windows belong to the test's thread, so
// WinSaver::wait and WinScreen::idle both pump messages while time passes; a plain sleep would
// leave the saver waiting for answers. Saver::start and Screen::open ignore the display and the
// variable, which have no use here. Keys, clicks and moves go through SendInput and so arrive as
// real input.
Text widen(const std::string& text) {
  // The first call asks for the length and the second converts. The terminator is not counted,
  // because the size is passed explicitly. Empty text gives 0 and an empty result.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
  Text out(std::size_t(n > 0 ? n : 0), WCHAR(0));
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n);
  return out;
}

// The test saver sits beside this program.
Text saverPath() {
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  Text p(path, n);
  p.erase(p.find_last_of(TEXT("\\/")) + 1);
  return p + TEXT("qv_test_saver.scr");
}

class WinSaver final : public Saver {
 public:
  explicit WinSaver(const std::string& arguments) {
    // The path is quoted because it may contain spaces; the arguments follow just as given.
    Text line = TEXT("\"") + saverPath() + TEXT("\" ") + widen(arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // With no application name the program is taken from the command line. CreateProcessW may
    // write into that buffer, so it must be a modifiable string.
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi_);
  }
  ~WinSaver() override {
    // Without a started process there are no handles to close.
    if (!started_) return;
    if (!exit_.exited) {
      TerminateProcess(pi_.hProcess, 99);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  Exit wait(DWORD milliseconds) override {
    if (!started_ || exit_.exited) return exit_;
    // The saver may send to our windows (a preview's parent is ours): keep answering.
    DWORD start = GetTickCount();
    for (;;) {
      // Waits in slices of 5 ms, so messages are answered between them.
      if (WaitForSingleObject(pi_.hProcess, 5) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        exit_.exited = true;
        exit_.code = int(code);
        return exit_;
      }
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
      // 32 ms.
      if (GetTickCount() - start >= milliseconds) return exit_;
    }
  }
  void signal(int) override {}
  std::string errors() override { return {}; }

 private:
  PROCESS_INFORMATION pi_{};
  BOOL started_ = FALSE;
  Exit exit_;
};

class WinScreen final : public Screen {
 public:
  WinScreen() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = TEXT("qvGuiTestOtherProgram");
    RegisterClassW(&wc);
  }
  ~WinScreen() override {
    // Windows go first, since a class cannot be unregistered while one of its windows exists.
    for (HWND h : made_) DestroyWindow(h);
    UnregisterClassW(TEXT("qvGuiTestOtherProgram"), nullptr);
  }
  SIZE size() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
  COLORREF pixel(int x, int y) override {
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  void idle(DWORD milliseconds) override {
    DWORD start = GetTickCount();
    // Pumps at least once, even for 0 milliseconds.
    do {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    } while (GetTickCount() - start < milliseconds);
  }
  std::uintptr_t createWindow(const RECT& r) override {
    // A popup without a frame has a client area equal to its window rectangle, which
    // hasChildFilling relies on. WS_CLIPCHILDREN keeps the white background from being painted
    // over the preview.
    HWND h = CreateWindowExW(0, TEXT("qvGuiTestOtherProgram"), TEXT("other program"),
                             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr,
                             nullptr);
    made_.push_back(h);
    UpdateWindow(h);
    return reinterpret_cast<std::uintptr_t>(h);
  }
  void resizeWindow(std::uintptr_t window, int width, int height) override {
    SetWindowPos(reinterpret_cast<HWND>(window), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void destroyWindow(std::uintptr_t window) override {
    HWND h = reinterpret_cast<HWND>(window);
    DestroyWindow(h);
    std::erase(made_, h);
  }
  bool hasChildFilling(std::uintptr_t window) override {
    HWND parent = reinterpret_cast<HWND>(window);
    // Looks for the saver's window class among the direct children. Both rectangles below are in
    // screen coordinates, so they can be compared as they are.
    HWND child = FindWindowExW(parent, nullptr, TEXT("WindowsScreenSaverClass"), nullptr);
    RECT p, c;
    return child && IsWindowVisible(child) && GetWindowRect(parent, &p) &&
           GetWindowRect(child, &c) && EqualRect(&p, &c);
  }
  void pressKey() override {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_SPACE;
    // The second event is the release of the same key, so it does not stay down.
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
  void click() override {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
  }
  void moveMouse(int x, int y) override {
    SIZE s = size();
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute moves run from 0 to 65535 across the screen, rounded to the nearest step. At a
    // width of 640, x = 200 gives 20512 and x = 639 gives 65535. The screen must be wider than one
    // pixel, because of the divisor.
    in.mi.dx = LONG((x * 65535 + s.cx / 2) / (s.cx - 1));
    in.mi.dy = LONG((y * 65535 + s.cy / 2) / (s.cy - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
  }

 private:
  std::vector<HWND> made_;
};

}  // namespace

std::unique_ptr<Saver> Saver::start(const std::string& arguments, const std::string&,
                                    const std::string&) {
  return std::make_unique<WinSaver>(arguments);
}

std::unique_ptr<Screen> Screen::open(const std::string&) { return std::make_unique<WinScreen>(); }

}  // namespace gui
