// The seam between USER and the display back-ends: where windows appear, what they show and the
// input that comes back. USER is the only caller; a back-end never calls USER.
#pragma once

#include "../damage.h"
#include "../include/qvwin/base.h"
#include "overlay.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qvwin::display {

// A window's frame memory: 0x00RRGGBB words, rows top-down, owned by the back-end.
struct Frame {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes
};

// One per window; each back-end derives its own. Opaque to USER.
class Surface {
 public:
  virtual ~Surface() = default;
  // Set for the saver window of a program run with -fps: drawn on every frame it presents.
  std::unique_ptr<FrameRateOverlay> overlay;
};

struct SurfaceParams {
  HWND window = nullptr;             // the USER window; events name it
  Surface* parent = nullptr;         // the surface of our own parent window, or null
  std::uintptr_t foreignParent = 0;  // or the id of a window of another program
  RECT bounds{};                     // in the parent's client area, or on the screen
  bool topmost = false;              // a full-screen saver: above everything, takes the input
};

enum class EventKind {
  mouseMove,
  buttonDown,
  buttonUp,
  wheel,
  keyDown,
  keyUp,
  focusIn,         // the program's window got the keyboard focus
  focusOut,        // the focus went to another program
  parentResized,   // a foreign parent has a new client size
  parentGone,      // a foreign parent was destroyed
  closeRequest,    // the window manager asks to close a top-level window
};

// Mouse buttons as the events number them.
enum class Button { left, middle, right, x1, x2 };

struct Event {
  EventKind kind{};
  HWND window = nullptr;  // the window the event is for
  int x = 0, y = 0;       // pointer events: client coordinates of `window`
  Button button = Button::left;
  int wheelDelta = 0;     // multiples of WHEEL_DELTA, positive away from the user
  UINT vk = 0;            // key events: the virtual-key code
  UINT scanCode = 0;
  bool extendedKey = false;
  int width = 0, height = 0;  // parentResized
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;

  virtual RECT primaryMonitor() = 0;
  virtual RECT virtualScreen() = 0;
  virtual int monitorCount() = 0;

  // Null when the surface cannot be made (a foreign parent that is gone, no memory).
  virtual Surface* createSurface(const SurfaceParams& params) = 0;
  virtual void destroySurface(Surface* surface) = 0;
  // New bounds; the frame keeps the pixels that still fit.
  virtual void setBounds(Surface* surface, const RECT& bounds) = 0;
  virtual void setVisible(Surface* surface, bool visible) = 0;
  virtual void setTitle(Surface* surface, const std::string& utf8) = 0;
  virtual void setKeyboardFocus(Surface* surface) = 0;
  // A full-screen window lets go of the keyboard and pointer, so that a dialog of the toolkit's
  // own can have them; setKeyboardFocus takes them again. Nothing to do where nothing grabs.
  virtual void releaseInput() {}
  virtual Frame frame(Surface* surface) = 0;
  // The parts of the frame that changed; they reach the display now, with the surface's
  // overlay on top when it has one (the frame memory itself is left as the caller drew it).
  void present(Surface* surface, const RectList& changed);
  void present(Surface* surface, const RECT& changed) {
    RectList one;
    one.add(changed);
    present(surface, one);
  }

  virtual void setCursorVisible(bool visible) = 0;
  virtual bool cursorVisible() = 0;
  virtual POINT cursorPos() = 0;
  // How many milliseconds ago the display last had input from the user, whichever program it
  // went to; false when the display cannot tell.
  virtual bool idleTime(DWORD& milliseconds) = 0;

  // Whether id names a live window of another program; its client size when it does.
  virtual bool foreignWindow(std::uintptr_t id, SIZE* clientSize) = 0;
  // A foreign window's origin on the screen.
  virtual POINT foreignOrigin(std::uintptr_t id) = 0;
  // The foreign window that stands for the whole screen (X11's root window).
  virtual std::uintptr_t desktopWindow() = 0;

  // A descriptor that becomes readable when events may be waiting, or -1.
  virtual int eventFd() = 0;
  // The next waiting event, without blocking.
  virtual bool nextEvent(Event& event) = 0;
  // Events already read from the descriptor and not yet taken: then waiting on it would sleep
  // past them.
  virtual bool eventsWaiting() = 0;
  // Sends buffered requests before the caller sleeps.
  virtual void flush() = 0;

 protected:
  // What present sends: each rectangle of `changed` (they may overlap). The pixels of
  // `transient` (inside one of them, or empty) are taken as they are now, before the call
  // returns: the caller puts back what was under them at once, and no frame waits for the
  // display to read its memory.
  virtual void presentChanged(Surface* surface, const RectList& changed,
                              const RECT& transient) = 0;
};

// X11 when a display opens, otherwise headless; chosen at the first call.
Backend& backend();

// The two back-ends; the X11 one is null when no display opens.
Backend* openX11Backend();
Backend* makeHeadlessBackend();

// Foreign window ids live below this value; the handles of our own windows above it (X11
// resource ids use 29 bits).
constexpr std::uintptr_t kForeignIdLimit = 0x20000000u;

}  // namespace qvwin::display
