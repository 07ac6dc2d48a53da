// The saver window and its message loop, DefScreenSaverProc, and the configuration-dialog
// launch. Plain Win32 code: the same on the real USER and on our Linux layer.
#include "library.h"

#include "diagnostics/diagnostics.h"

#ifndef _WIN32
#include "posix/user/framerate.h"
#include "posix/user/messagebox.h"
#include "switches.h"

#include <cerrno>
#include <cstdio>
#endif

HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
BOOL fChildPreview = FALSE;

namespace qvscrnsave {

namespace {

const WCHAR kClassName[] = TEXT("WindowsScreenSaverClass");

// One saver window per run; reset when it is created.
struct SaverState {
  bool closing = false;
  // Inside WM_CREATE, where the saver starts. A message box that the start shows runs its own
  // message loop, which would hand the saver its first ticks before the start has ended, and
  // the closing of that box deactivates the program: neither may reach the saver yet.
  bool starting = false;
  bool closeWhenStarted = false;
  bool haveFirstPosition = false;
  POINT firstPosition{0, 0};
  bool haveStartInput = false;
  DWORD startInput = 0;  // the session's last-input time as the start-up began
  bool judgedInput = false;
  DWORD judgedInputTime = 0;  // of the last input message DefScreenSaverProc saw
};
SaverState saver;

void beginClosing(HWND hwnd) {
  if (saver.closing) return;
  saver.closing = true;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

// Where the mouse and the session's input stand as the start-up begins.
void noteStartOfInput() {
  POINT p;
  if (GetCursorPos(&p)) {
    saver.haveFirstPosition = true;
    saver.firstPosition = p;
  }
  LASTINPUTINFO input{sizeof input, 0};
  saver.haveStartInput = GetLastInputInfo(&input) != FALSE;
  saver.startInput = input.dwTime;
}

// An input message and the last-input time that it set may be stamped this far apart (Wine: a
// few milliseconds).
constexpr LONG kInputStampSlack = 100;

bool accountsFor(DWORD messageTime, DWORD lastInput) {
  return LONG(lastInput - messageTime) <= kInputStampSlack;
}

// Once the start-up is over. Input that came to the window waits in its queue (or was taken by
// a start-up that let messages through), and DefScreenSaverProc judges it as any other, so a
// key release or a small tremor does not end the saver. Input that went to another program,
// because the system kept that one in front, shows only in the session's last-input time, and
// ends the saver as a key would. The time is read before the queue, which then holds at least
// the input that set it. A move accounts for the time when it came no earlier: the system may
// make one up as the window appears, and count it as input.
void judgeStartupInput(HWND hwnd) {
  LASTINPUTINFO input{sizeof input, 0};
  if (!saver.haveStartInput || !GetLastInputInfo(&input) || input.dwTime == saver.startInput)
    return;
  if (saver.judgedInput && accountsFor(saver.judgedInputTime, input.dwTime)) return;
  MSG m;
  if (PeekMessageW(&m, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
      PeekMessageW(&m, hwnd, WM_LBUTTONDOWN, WM_MOUSELAST, PM_NOREMOVE))
    return;
  if (PeekMessageW(&m, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE) &&
      accountsFor(m.time, input.dwTime))
    return;
  beginClosing(hwnd);
}

// A full-screen saver covers the screen before its start-up runs (loading its pictures can take
// seconds), so that what the user does meanwhile comes to it rather than to the program below.
// Until the start-up is over the window stays black: it is erased with the class brush, and
// the saver sees its first WM_PAINT and WM_TIMER only after its WM_CREATE.
LRESULT startSaver(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  saver.starting = true;
  if (!fChildPreview) {
    // First: whatever comes once the window is up belongs to the start-up.
    noteStartOfInput();
    ShowWindow(hwnd, SW_SHOW);
  }
  LRESULT result = ScreenSaverProc(hwnd, WM_CREATE, wParam, lParam);
  saver.starting = false;
  // A close asked for during the start (a signal, the system) is carried out now, when the
  // saver's object is whole.
  if (saver.closeWhenStarted) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  if (result != -1 && !fChildPreview) judgeStartupInput(hwnd);
  return result;
}

LRESULT whileStarting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_TIMER) return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What the library does around the saver's own procedure.
LRESULT CALLBACK saverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      saver = SaverState{};
      hMainWindow = hwnd;
      break;
    case WM_CREATE:
      return startSaver(hwnd, wParam, lParam);
    case WM_ERASEBKGND:
    case WM_PAINT:
      if (saver.starting) return whileStarting(hwnd, message, wParam, lParam);
      break;
    case WM_SETFOCUS:
      // The focus comes back during the start: a message box of the start had it, and the
      // input until now (the key that closed the box) was the box's.
      if (saver.starting && !fChildPreview) noteStartOfInput();
      break;
    case WM_CLOSE:
      if (saver.starting) {
        saver.closeWhenStarted = true;
        return 0;
      }
      saver.closing = true;
      break;
    case WM_TIMER:
      if (saver.starting) return whileStarting(hwnd, message, wParam, lParam);
      // Once closing has begun, the animation is over.
      if (saver.closing) return 0;
      break;
    case WM_DESTROY:
      // Posted before the saver frees itself, so the loop ends whatever the saver does.
      PostQuitMessage(0);
      break;
    case WM_NCDESTROY:
      hMainWindow = nullptr;
      break;
  }
  return ScreenSaverProc(hwnd, message, wParam, lParam);
}

bool registerSaverClass(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = saverWindowProc;
  wc.hInstance = instance;
  wc.hIcon = instance ? LoadIconW(instance, MAKEINTRESOURCEW(ID_APP)) : nullptr;
  wc.hCursor = nullptr;  // the full-screen saver hides it; a preview shows the parent's
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  return RegisterClassW(&wc) != 0;
}

int messageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

#ifndef _WIN32
std::string utf8(const Text& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}
#endif

int report(const Text& text) {
#ifndef _WIN32
  // A terminal or a script sees the reason too; without a display the box itself goes there.
  if (qvwin::user::messageBoxesOnDisplay())
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, utf8(text).c_str());
#endif
  MessageBoxW(nullptr, text.c_str(), TEXT("Screen saver"), MB_OK | MB_ICONERROR);
  return 1;
}

Text handleText(HWND window) {
  WCHAR buffer[32];
  wsprintfW(buffer, TEXT("0x%X"), unsigned(reinterpret_cast<ULONG_PTR>(window)));
  return buffer;
}

// -fps: the overlay goes on the saver window, once it is on the display.
void showFrameRateIfAsked(HWND hwnd, bool asked) {
#ifdef _WIN32
  (void)hwnd;
  (void)asked;
#else
  if (hwnd && asked) qvwin::user::showFrameRate(hwnd);
#endif
}

int runFullScreen(HINSTANCE instance, bool showFrameRate) {
  fChildPreview = FALSE;
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) {
    // A system without virtual-screen metrics: the primary monitor.
    x = y = 0;
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  }
  ShowCursor(FALSE);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, kClassName, TEXT("Screen saver"),
                              WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                              instance, nullptr);
  showFrameRateIfAsked(hwnd, showFrameRate);
  int code = hwnd ? messageLoop() : 0;
  ShowCursor(TRUE);
  return code;
}

int runPreview(HINSTANCE instance, HWND parent, bool showFrameRate) {
  fChildPreview = TRUE;
  RECT r;
  if (!GetClientRect(parent, &r))
    return report(TEXT("The window ") + handleText(parent) + TEXT(" went away."));
  HWND hwnd = CreateWindowExW(0, kClassName, TEXT("Preview"), WS_CHILD | WS_VISIBLE, 0, 0,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, instance,
                              nullptr);
  showFrameRateIfAsked(hwnd, showFrameRate);
  return hwnd ? messageLoop() : 0;
}

INT_PTR CALLBACK configureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The saver's procedure returns BOOL; a dialog procedure's result is pointer-sized.
  return ScreenSaverConfigureDialog(dialog, message, wParam, lParam) ? TRUE : FALSE;
}

int runConfigure(HINSTANCE instance, HWND parent) {
  if (RegisterDialogClasses(instance))
    // A program that carries no template 2003 gets -1 at once, and exits like any other.
    DialogBoxParamW(instance, MAKEINTRESOURCEW(DLG_SCRNSAVECONFIGURE), parent,
                    configureDialogProc, 0);
  return 0;
}

}  // namespace

int run(HINSTANCE instance, const CommandLine& commandLine) {
  hMainInstance = instance;
  hMainWindow = nullptr;
#ifndef _WIN32
  // The Windows build always writes them, where only a debugger sees them.
  if (commandLine.verbose) enableDiagnostics(true);
#endif
  if (commandLine.mode == Mode::invalid) return report(commandLine.error);

  HWND window = commandLine.window;
  if (commandLine.mode == Mode::preview && !window) window = GetDesktopWindow();
  if (window && !IsWindow(window) && commandLine.mode != Mode::changePassword)
    return report(TEXT("The window handle ") + handleText(window) + TEXT(" names no window."));

  switch (commandLine.mode) {
    case Mode::changePassword:
      return 0;
#ifndef _WIN32
    case Mode::help:
      std::fputs(usageText(program_invocation_short_name).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Mode::version:
      std::printf("%s %s\n", program_invocation_short_name, QV_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
#endif
    case Mode::configure:
      return runConfigure(instance, window);
    default:
      break;
  }
  if (!registerSaverClass(instance)) return report(TEXT("Cannot register the saver window class."));
  int code = commandLine.mode == Mode::fullScreen
                 ? runFullScreen(instance, commandLine.showFrameRate)
                 : runPreview(instance, window, commandLine.showFrameRate);
  UnregisterClassW(kClassName, instance);
  return code;
}

}  // namespace qvscrnsave

using namespace qvscrnsave;

LRESULT WINAPI DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)) {
    saver.judgedInput = true;
    saver.judgedInputTime = DWORD(GetMessageTime());
  }
  // While the saver starts, what happens (a message box of the start closed by a key, the
  // program deactivated with it) is not the user's sign to end: input that comes to the window
  // waits in its queue and is judged once the start is over.
  if (!fChildPreview && !saver.closing && !saver.starting) {
    switch (msg) {
      case WM_SETCURSOR:
        SetCursor(nullptr);
        return TRUE;
      case WM_MOUSEMOVE: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(hWnd, &p);
        if (!saver.haveFirstPosition) {
          // Where the mouse was when the saver started, when the cursor could not be asked.
          saver.haveFirstPosition = true;
          saver.firstPosition = p;
        } else {
          int dx = p.x - saver.firstPosition.x, dy = p.y - saver.firstPosition.y;
          if (dx > kMouseMoveThreshold || dx < -kMouseMoveThreshold ||
              dy > kMouseMoveThreshold || dy < -kMouseMoveThreshold)
            beginClosing(hWnd);
        }
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN:
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        beginClosing(hWnd);
        break;
      case WM_ACTIVATEAPP:
        if (!wParam) beginClosing(hWnd);
        break;
      case WM_SYSCOMMAND:
        // No second saver on top of this one.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE) return FALSE;
        break;
    }
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}
