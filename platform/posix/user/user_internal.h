// What the files of USER share: the window, class, queue and timer records and the one lock
// that guards them. Nothing outside platform/posix/user includes this.
#pragma once

#include "../include/qvwin/user.h"
#include "../damage.h"
#include "../display/display.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qvwin::user {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtraBytes = 0;
  int windowExtraBytes = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windows = 0;
};

struct Queue;

// A message sent from another thread, waiting for its window's thread to handle it.
struct CrossThreadSend {
  MSG msg{};
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<Queue> sender;
};

struct Queue {
  std::thread::id thread;
  std::deque<MSG> posted;
  std::deque<MSG> input;  // hardware input, taken after the posted messages
  std::deque<std::shared_ptr<CrossThreadSend>> sent;
  bool quit = false;
  int quitCode = 0;
  LONG lastMessageTime = 0;
  int wakeFd = -1;  // an eventfd: other threads post here
  Queue();
  ~Queue();
  void wake();
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::shared_ptr<Queue> queue;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;     // our own parent window, or a foreign one
  bool foreignParent = false;
  bool followsParent = false;  // fills a foreign parent and keeps filling it
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates, or on the screen for a top-level window
  std::vector<HWND> children;
  display::Surface* surface = nullptr;
  // What the frame memory holds, kept by GDI through the window's DCs (under GDI's lock).
  Damage frameDamage;
  bool hasUpdate = false;
  RECT update{};
  bool erasePending = false;
  bool destroying = false;
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;  // milliseconds
  TIMERPROC proc = nullptr;
  std::shared_ptr<Queue> queue;
  std::int64_t due = 0;  // nanoseconds on the monotonic clock
  bool pending = false;
};

// All of USER's state. `lock` guards it; it is never held while a window procedure, a timer
// procedure or a hook runs, so those may call USER again.
struct State {
  std::mutex lock;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order: the order in which paint is generated
  std::uintptr_t nextHandle = display::kForeignIdLimit + 0x10;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7F00;
  HWND active = nullptr;
  HWND focus = nullptr;
  bool appActive = false;
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  POINT cursorPos{};
  // Bit 7 down, bit 0 toggled. `keys` moves as the program takes input messages (GetKeyState),
  // `asyncKeys` as the display reports input (GetAsyncKeyState).
  unsigned char keys[256] = {};
  unsigned char asyncKeys[256] = {};
};

State& state();

// The calling thread's queue, made at the first use.
std::shared_ptr<Queue> currentQueue();

// Lock held. Null when the handle is not one of our live windows.
Window* find(HWND hwnd);
// Lock held. Our window, owned by the calling thread; else null with the documented error.
Window* findOwn(HWND hwnd);
// Whether the handle names a live window of another program (X11) or of the test rig.
bool isForeign(HWND hwnd);
// Lock held: the window and all its ancestors are visible.
bool visibleLocked(const Window* w);
// Lock held: the client rectangle's origin on the screen.
POINT screenOriginLocked(const Window* w);

// Lock held.
void invalidateLocked(Window* w, const RECT* rect, bool erase);

// Lock not held. Calls the window procedure on this thread, or waits while another thread's
// queue runs it. 0 for a window that is gone.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Lock held. Appends to the window's queue; false when the window is gone.
bool postLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool postInputLocked(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);

// Windows (windows.cpp). Lock not held; no checks of the handle or the thread.
BOOL showWindowInternal(HWND hwnd, int cmd);
BOOL setWindowPosInternal(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void followParentSize(HWND hwnd, int cx, int cy);

// Timers (timers.cpp). Lock held.
void updateTimersLocked(std::int64_t now);
// The monotonic time of the next tick at which a timer of this queue is due, or -1.
std::int64_t nextTimerTickLocked(const Queue& queue);
// Takes one due timer of this queue matching the filter; false when none.
bool takeTimerLocked(Queue& queue, HWND filter, bool remove, MSG& out);
void killWindowTimersLocked(HWND hwnd);
// Whether a WM_TIMER's procedure belongs to a live timer: DispatchMessageW calls no other.
bool timerProcRegisteredLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc);
std::int64_t monotonicNow();

// Paint (paint.cpp). Lock held: a window of this queue that needs WM_PAINT.
HWND windowToPaintLocked(const Queue& queue, HWND filter);

// Window DCs (windowdc.cpp). Lock not held. A DC that draws into the window's frame memory,
// clipped to `clip` when given; closing it sends what changed to the display. closeWindowDC
// is false when the DC is not one of that window's.
HDC openWindowDC(HWND hwnd, const RECT* clip);
bool closeWindowDC(HWND hwnd, HDC hdc);
// WM_ERASEBKGND's default: fills the DC's clip box with the class brush (a brush, or a system
// colour index plus one). False when the class has none.
bool eraseWithClassBrush(HWND hwnd, HDC hdc);
// Lock held: the open DCs of a resized window draw into its new frame; those of a destroyed one
// are deleted.
void retargetWindowDCsLocked(Window* w);
void dropWindowDCsLocked(HWND hwnd);

// Input (input.cpp). Lock not held: turns waiting display events into messages.
void pumpDisplay();
// Lock held: the key state as the program sees it follows a key or button message it takes.
void takeInputStateLocked(const MSG& msg);
// Lock held: forget a window that is being destroyed.
void forgetInputWindowLocked(HWND hwnd);
// Lock not held: activation when a top-level window is shown or destroyed.
void activateShownWindow(HWND hwnd);
// The cursor that shows before the program sets one.
HCURSOR arrowCursor();
void deactivateDestroyedWindow(HWND hwnd);
// An input event came from the display (last_input.cpp): GetLastInputInfo's time when the
// display keeps none of its own.
void noteInputEvent();

// Signals that close our windows (termination.cpp): the descriptor the queue waits on, or -1,
// and the work to do when it is readable.
int terminationFd();
void handleTermination();

// A window filter: null takes every window of the thread, -1 only thread messages, otherwise
// the window and its descendants.
bool matchesFilterLocked(HWND messageWindow, HWND filter);

// Lock held. The class registered under a name or an atom, or null.
std::shared_ptr<WindowClass> lookupClassLocked(LPCWSTR name);
std::u16string classNameOf(LPCWSTR name);
std::string utf8(const std::u16string& text);

}  // namespace qvwin::user
