// The headless display: windows are memory surfaces, input comes from the test controls of
// testing.h, and "foreign" windows are records that tests create and destroy. The test rig of
// USER, chosen when no X display opens.
#include "display.h"

#include "../gdi/gdi_internal.h"
#include "../testing.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace qvwin::display {

namespace {

// Simulates a display in memory: each surface holds the frame its window draws into and a second
// copy standing for the screen. Presenting copies changed rectangles from the first to the second,
// which tests read back. Input runs the other way: the qvtest functions reach the Headless object
// through backend(), it queues events and signals an eventfd, and nextEvent hands them out in
// order. One mutex guards the surfaces, queue, foreign records and cursor, and the private helpers
// that use this state expect it to be held already.
struct MemorySurface : Surface {
  HWND window = nullptr;
  MemorySurface* parent = nullptr;
  std::uintptr_t foreignParent = 0;
  RECT bounds{};
  bool visible = false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // the frame memory
  std::vector<std::uint32_t> shown;   // what presents delivered: the display's own copy

  // A move keeps the memory where it is: open DCs keep drawing into it.
  void resize(int w, int h) {
    if (w == width && h == height) return;
    // Both calls read the old width and height as the source layout, so these may change only
    // afterwards.
    keep(pixels, w, h);
    keep(shown, w, h);
    width = w;
    height = h;
  }

 private:
  // Copies the overlap row by row, because the row length differs between the blocks. Going from
  // 4x3 to 6x2 copies two rows of 4 pixels and leaves the last 2 pixels of each new row zero.
  void keep(std::vector<std::uint32_t>& block, int w, int h) const {
    std::vector<std::uint32_t> next(std::size_t(w) * std::size_t(h), 0);
    int keepW = std::min(w, width), keepH = std::min(h, height);
    for (int y = 0; y < keepH; ++y)
      std::copy_n(block.begin() + std::ptrdiff_t(y) * width, keepW,
                  next.begin() + std::ptrdiff_t(y) * w);
    // The old block is freed on return, so a Frame obtained before a change of size no longer
    // points to valid memory.
    block.swap(next);
  }
};

struct ForeignWindow {
  SIZE size{};
  POINT origin{};
};

class Headless final : public Backend {
 public:
  // Non-blocking mode is what lets the draining loop in nextEvent end: a read of an empty counter
  // fails instead of waiting.
  Headless() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Headless() override {
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  const char* name() const override { return "headless"; }
  // The screen GDI reports, so that qvtest::setScreenSize moves both.
  RECT primaryMonitor() override {
    SIZE size = gdi::screenSize();
    return {0, 0, size.cx, size.cy};
  }
  RECT virtualScreen() override { return primaryMonitor(); }
  int monitorCount() override { return 1; }

  Surface* createSurface(const SurfaceParams& params) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Zero means no foreign parent; any other id must have a record in foreign_, or no surface is
    // made.
    if (params.foreignParent && !foreign_.count(params.foreignParent)) return nullptr;
    auto* s = new MemorySurface;
    s->window = params.window;
    s->parent = static_cast<MemorySurface*>(params.parent);
    s->foreignParent = params.foreignParent;
    s->bounds = params.bounds;
    // Inverted bounds become an empty surface: left 10 and right 4 give width 0, not a negative
    // size that would turn huge as a size_t.
    s->resize(std::max<int>(params.bounds.right - params.bounds.left, 0),
              std::max<int>(params.bounds.bottom - params.bounds.top, 0));
    surfaces_.push_back(s);
    return s;
  }

  void destroySurface(Surface* surface) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<MemorySurface*>(surface);
    // Every pointer to the surface held here goes before the delete: the list entry, the focus and
    // the parent links, which originOf would otherwise follow into freed memory.
    std::erase(surfaces_, s);
    if (focus_ == s) focus_ = nullptr;
    for (MemorySurface* other : surfaces_)
      if (other->parent == s) other->parent = nullptr;
    // Events already queued for the window are dropped with it.
    std::erase_if(events_, [s](const Event& e) { return e.window == s->window; });
    delete s;
  }

  void setBounds(Surface* surface, const RECT& bounds) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<MemorySurface*>(surface);
    s->bounds = bounds;
    s->resize(std::max<int>(bounds.right - bounds.left, 0),
              std::max<int>(bounds.bottom - bounds.top, 0));
  }

  void setVisible(Surface* surface, bool visible) override {
    std::lock_guard<std::mutex> guard(lock_);
    static_cast<MemorySurface*>(surface)->visible = visible;
  }

  void setTitle(Surface*, const std::string&) override {}

  void setKeyboardFocus(Surface* surface) override {
    std::lock_guard<std::mutex> guard(lock_);
    // A null surface clears the focus; key events then carry a null window.
    focus_ = static_cast<MemorySurface*>(surface);
  }

  // The returned pointer outlives the lock. It stays valid until the surface changes size or is
  // destroyed.
  Frame frame(Surface* surface) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<MemorySurface*>(surface);
    return {s->pixels.data(), s->width, s->height, s->width * 4};
  }

  // The copy a real display makes of what is presented, rectangle by rectangle.
  void presentChanged(Surface* surface, const RectList& changed, const RECT&) override {
    // The transient rectangle needs no special treatment: its pixels are copied before this
    // returns, so Backend::present can restore the frame straight afterwards.
    std::lock_guard<std::mutex> guard(lock_);
    auto* s = static_cast<MemorySurface*>(surface);
    for (const RECT& each : changed) {
      // Clips to the surface. On an 8x8 surface, {-5, 0, 10, 4} becomes columns 0 to 8 and rows 0
      // to 4, adding 32 to the pixel count.
      const int x0 = std::max<int>(each.left, 0), y0 = std::max<int>(each.top, 0);
      const int x1 = std::min<int>(each.right, s->width), y1 = std::min<int>(each.bottom, s->height);
      if (x1 <= x0 || y1 <= y0) continue;
      for (int y = y0; y < y1; ++y) {
        const std::size_t row = std::size_t(y) * std::size_t(s->width);
        std::copy_n(s->pixels.begin() + std::ptrdiff_t(row + x0), x1 - x0,
                    s->shown.begin() + std::ptrdiff_t(row + x0));
      }
      // Overlapping rectangles are counted once each, so the total measures copying work, not
      // distinct pixels.
      presentedPixels_ += std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
    }
  }

  // Reads the presented copy, so drawing that has not been presented yet does not appear in it.
  bool readPresented(HWND window, qvtest::WindowPixels& out) {
    std::lock_guard<std::mutex> guard(lock_);
    MemorySurface* s = surfaceOf(window);
    if (!s) return false;
    out.width = s->width;
    out.height = s->height;
    out.pixels.assign(s->shown.begin(), s->shown.end());
    return true;
  }

  std::uint64_t presentedPixels() {
    std::lock_guard<std::mutex> guard(lock_);
    return presentedPixels_;
  }

  void setCursorVisible(bool visible) override {
    std::lock_guard<std::mutex> guard(lock_);
    cursorVisible_ = visible;
  }

  // The test rig's input reaches only our windows, which USER sees for itself.
  bool idleTime(DWORD&) override { return false; }

  POINT cursorPos() override {
    std::lock_guard<std::mutex> guard(lock_);
    return cursor_;
  }

  bool foreignWindow(std::uintptr_t id, SIZE* clientSize) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = foreign_.find(id);
    if (it == foreign_.end()) return false;
    if (clientSize) *clientSize = it->second.size;
    return true;
  }

  POINT foreignOrigin(std::uintptr_t id) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = foreign_.find(id);
    return it == foreign_.end() ? POINT{0, 0} : it->second.origin;
  }

  // A foreign record of the screen's size, made at the first call.
  std::uintptr_t desktopWindow() override {
    SIZE size = gdi::screenSize();
    std::lock_guard<std::mutex> guard(lock_);
    // Zero marks the record as not made yet; later calls return the same id.
    if (!desktop_) {
      desktop_ = nextForeign_;
      nextForeign_ += 0x10;
      foreign_[desktop_] = {size, {0, 0}};
    }
    return desktop_;
  }

  int eventFd() override { return wakeFd_; }

  bool nextEvent(Event& event) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (events_.empty()) {
      // The descriptor is drained only once the queue is empty, so it stays readable while events
      // remain. A read returns the whole counter and zeroes it. Since push also runs under the
      // lock, no new event can lose its wake-up here.
      std::uint64_t value;
      while (read(wakeFd_, &value, sizeof value) > 0) {
      }
      return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
  }

  bool eventsWaiting() override {
    std::lock_guard<std::mutex> guard(lock_);
    return !events_.empty();
  }

  void flush() override {}

  // ---- the test controls ----

  bool feedPointer(HWND window, Event e) {
    std::lock_guard<std::mutex> guard(lock_);
    MemorySurface* s = surfaceOf(window);
    if (!s) return false;
    e.window = window;
    POINT origin = originOf(s);
    // The event keeps client coordinates while the cursor is stored in screen coordinates. A
    // window at (10, 20) in a parent at (100, 50), fed (3, 4), puts the cursor at (113, 74).
    cursor_ = {origin.x + e.x, origin.y + e.y};
    push(e);
    return true;
  }

  bool feedKey(UINT vk, bool down) {
    std::lock_guard<std::mutex> guard(lock_);
    Event e;
    e.kind = down ? EventKind::keyDown : EventKind::keyUp;
    // Keys go to the focused surface's window, not to one the test names; without focus the event
    // is still queued, with a null window.
    e.window = focus_ ? focus_->window : nullptr;
    e.vk = vk & 0xFF;
    e.scanCode = scanCodeOf(e.vk);
    push(e);
    return true;
  }

  bool feedFocusLoss() {
    std::lock_guard<std::mutex> guard(lock_);
    Event e;
    e.kind = EventKind::focusOut;
    e.window = focus_ ? focus_->window : nullptr;
    push(e);
    return true;
  }

  HWND createForeign(int width, int height) {
    std::lock_guard<std::mutex> guard(lock_);
    std::uintptr_t id = nextForeign_;
    nextForeign_ += 0x10;
    foreign_[id] = {{std::max(width, 0), std::max(height, 0)}, {0, 0}};
    // The handle is just the id as a pointer value; nothing is stored at that address.
    return reinterpret_cast<HWND>(id);
  }

  bool resizeForeign(HWND window, int width, int height) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = foreign_.find(reinterpret_cast<std::uintptr_t>(window));
    if (it == foreign_.end()) return false;
    it->second.size = {std::max(width, 0), std::max(height, 0)};
    // Only surfaces placed directly in this foreign window are told; their own child surfaces get
    // no event unless they name the same id.
    for (MemorySurface* s : surfaces_) {
      if (s->foreignParent != it->first) continue;
      Event e;
      e.kind = EventKind::parentResized;
      e.window = s->window;
      e.width = it->second.size.cx;
      e.height = it->second.size.cy;
      push(e);
    }
    return true;
  }

  bool destroyForeign(HWND window) {
    std::lock_guard<std::mutex> guard(lock_);
    auto id = reinterpret_cast<std::uintptr_t>(window);
    // The record goes first, but the surfaces keep the old id until they are destroyed. originOf
    // then finds no record and adds no offset for it.
    if (!foreign_.erase(id)) return false;
    for (MemorySurface* s : surfaces_) {
      if (s->foreignParent != id) continue;
      Event e;
      e.kind = EventKind::parentGone;
      e.window = s->window;
      push(e);
    }
    return true;
  }

  bool cursorVisible() override {
    std::lock_guard<std::mutex> guard(lock_);
    return cursorVisible_;
  }

  bool feedWheel(HWND window, int notches) {
    std::lock_guard<std::mutex> guard(lock_);
    MemorySurface* s = surfaceOf(window);
    if (!s) return false;
    // The wheel leaves the pointer where it is.
    POINT origin = originOf(s);
    Event e;
    e.kind = EventKind::wheel;
    e.window = window;
    // The reverse of feedPointer: with the cursor at (113, 74) and the window's origin at (110,
    // 70), the event gets (3, 4).
    e.x = cursor_.x - origin.x;
    e.y = cursor_.y - origin.y;
    e.wheelDelta = notches;
    push(e);
    return true;
  }

 private:
  MemorySurface* surfaceOf(HWND window) {
    for (MemorySurface* s : surfaces_)
      if (s->window == window) return s;
    return nullptr;
  }

  // Adds up offsets through the chain of parents to reach screen coordinates. A surface of our own
  // as parent takes precedence over a foreign id, and the chain must not form a loop.
  POINT originOf(const MemorySurface* s) {
    POINT p{s->bounds.left, s->bounds.top};
    if (s->parent) {
      POINT q = originOf(s->parent);
      p.x += q.x;
      p.y += q.y;
    } else if (s->foreignParent) {
      auto it = foreign_.find(s->foreignParent);
      if (it != foreign_.end()) {
        p.x += it->second.origin.x;
        p.y += it->second.origin.y;
      }
    }
    return p;
  }

  // The set-1 scan codes of a PC keyboard, for the keys tests press.
  static UINT scanCodeOf(UINT vk) {
    static const char* const letters = "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32"
                                       "\x31\x18\x19\x10\x13\x1f\x14\x16\x2f\x11\x2d\x15\x2c";
    // The table is indexed by distance from 'A', so it needs one entry per letter in alphabetical
    // order.
    if (vk >= 'A' && vk <= 'Z') return UINT(static_cast<unsigned char>(letters[vk - 'A']));
    // These codes are consecutive, so '3' gives 0x04. '0' comes after '9' on the keyboard and has
    // its own case below.
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    switch (vk) {
      case '0': return 0x0B;
      case 0x1B: return 0x01;  // Escape
      case 0x0D: return 0x1C;  // Return
      case 0x20: return 0x39;  // Space
      case 0x10: return 0x2A;  // Shift
      case 0x11: return 0x1D;  // Control
      case 0x12: return 0x38;  // Alt
      case 0x09: return 0x0F;  // Tab
      case 0x08: return 0x0E;  // Backspace
    }
    // Also consecutive: F5 is 0x74 and gives 0x3F. Keys not covered here get 0.
    if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1-F10
    return 0;
  }

  // Needs lock_ held by the caller. The event is queued before the descriptor is signalled, and it
  // stays in the queue even if the write fails.
  void push(const Event& e) {
    events_.push_back(e);
    std::uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
  }

  // Not recursive: a public method that locks it must not call another one that does.
  std::mutex lock_;
  int wakeFd_;
  std::vector<MemorySurface*> surfaces_;
  std::deque<Event> events_;
  std::map<std::uintptr_t, ForeignWindow> foreign_;
  // Ids advance by 0x10, so the first two are 0x00A00010 and 0x00A00020. They have to stay below
  // kForeignIdLimit to be told apart from our own window handles.
  std::uintptr_t nextForeign_ = 0x00A00010;
  std::uintptr_t desktop_ = 0;
  MemorySurface* focus_ = nullptr;
  // A running total that is not reset; to measure one step, compare the values before and after
  // it.
  std::uint64_t presentedPixels_ = 0;
  POINT cursor_{0, 0};
  bool cursorVisible_ = true;
};

// Null when the X11 back-end was chosen, which callers must check. The first call may itself make
// that choice through backend().
Headless* headless() { return dynamic_cast<Headless*>(&backend()); }

Event pointerEvent(EventKind kind, int x, int y) {
  Event e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

Button buttonOf(qvtest::MouseButton b) {
  switch (b) {
    case qvtest::MouseButton::left: return Button::left;
    case qvtest::MouseButton::middle: return Button::middle;
    case qvtest::MouseButton::right: return Button::right;
    case qvtest::MouseButton::x1: return Button::x1;
    case qvtest::MouseButton::x2: return Button::x2;
  }
  return Button::left;
}

}  // namespace

// backend() keeps the object in a static pointer and does not delete it, so it lasts until the
// process ends.
Backend* makeHeadlessBackend() { return new Headless; }

}  // namespace qvwin::display

using qvwin::display::Event;
using qvwin::display::EventKind;

bool qvtest::feedMouseMove(HWND window, int x, int y) {
  auto* h = qvwin::display::headless();
  return h && h->feedPointer(window, qvwin::display::pointerEvent(EventKind::mouseMove, x, y));
}

bool qvtest::feedMouseButton(HWND window, MouseButton button, bool down, int x, int y) {
  auto* h = qvwin::display::headless();
  if (!h) return false;
  Event e = qvwin::display::pointerEvent(down ? EventKind::buttonDown : EventKind::buttonUp, x, y);
  e.button = qvwin::display::buttonOf(button);
  return h->feedPointer(window, e);
}

bool qvtest::feedMouseWheel(HWND window, int notches) {
  auto* h = qvwin::display::headless();
  return h && h->feedWheel(window, notches);
}

bool qvtest::feedKey(UINT vk, bool down) {
  auto* h = qvwin::display::headless();
  return h && h->feedKey(vk, down);
}

bool qvtest::feedFocusLoss() {
  auto* h = qvwin::display::headless();
  return h && h->feedFocusLoss();
}

// Null means the headless display is not in use; negative sizes are raised to 0 rather than
// refused.
HWND qvtest::createForeignWindow(int width, int height) {
  auto* h = qvwin::display::headless();
  return h ? h->createForeign(width, height) : nullptr;
}

bool qvtest::resizeForeignWindow(HWND window, int width, int height) {
  auto* h = qvwin::display::headless();
  return h && h->resizeForeign(window, width, height);
}

bool qvtest::destroyForeignWindow(HWND window) {
  auto* h = qvwin::display::headless();
  return h && h->destroyForeign(window);
}

bool qvtest::readPresentedPixels(HWND window, WindowPixels& out) {
  auto* h = qvwin::display::headless();
  return h && h->readPresented(window, out);
}

std::uint64_t qvtest::presentedPixelCount() {
  auto* h = qvwin::display::headless();
  return h ? h->presentedPixels() : 0;
}

// Asks whichever back-end is in use, so unlike the feeders it also works on X11.
bool qvtest::isCursorVisible() { return qvwin::display::backend().cursorVisible(); }

const char* qvtest::displayName() { return qvwin::display::backend().name(); }
