// Window DCs: GDI DCs over a window's frame memory. What they draw is collected and sent to the
// display when the DC is given back (ReleaseDC, EndPaint); GetDC(NULL) is GDI's screen DC.
#include "user_internal.h"

#include "../gdi/gdi_internal.h"
#include "../include/qvwin/kernel.h"

#include <algorithm>

namespace qvwin::user {

namespace {

struct WindowDC {
  HWND window = nullptr;
  HDC hdc = nullptr;
  std::mutex lock;  // the change listener runs under GDI's lock, never under USER's
  RectList dirty;
  std::uint32_t spare = 0;  // the pixel a zero-sized window draws into, clipped away
};

// Lock held.
std::vector<std::shared_ptr<WindowDC>>& openDCs() {
  static auto* dcs = new std::vector<std::shared_ptr<WindowDC>>;
  return *dcs;
}

gdi::PixelSurface pixelsOf(const display::Frame& f, WindowDC& record) {
  if (f.pixels && f.width > 0 && f.height > 0) return {f.pixels, f.width, f.height, f.stride};
  return {&record.spare, 1, 1, 4};
}

const RECT kNothing{0, 0, 0, 0};

// Lock held: records of closed DCs, kept so that a frame's BeginPaint and EndPaint reach the
// heap only for the first few DCs of the process.
std::vector<std::shared_ptr<WindowDC>>& spareRecords() {
  static auto* spares = new std::vector<std::shared_ptr<WindowDC>>;
  return *spares;
}
constexpr std::size_t kMaxSpareRecords = 8;

std::shared_ptr<WindowDC> takeRecordLocked() {
  auto& spares = spareRecords();
  if (spares.empty()) return std::make_shared<WindowDC>();
  std::shared_ptr<WindowDC> record = std::move(spares.back());
  spares.pop_back();
  record->hdc = nullptr;
  record->dirty.clear();
  return record;
}

void giveBackRecordLocked(std::shared_ptr<WindowDC> record) {
  auto& spares = spareRecords();
  if (spares.size() < kMaxSpareRecords && record.use_count() == 1) spares.push_back(std::move(record));
}

}  // namespace

HDC openWindowDC(HWND hwnd, const RECT* clip) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hwnd);
  if (!w || !w->surface) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::shared_ptr<WindowDC> record = takeRecordLocked();
  record->window = hwnd;
  display::Frame f = display::backend().frame(w->surface);
  bool empty = !f.pixels || f.width <= 0 || f.height <= 0;
  WindowDC* raw = record.get();
  // A zero-sized window draws into the spare pixel, which no record describes.
  HDC hdc = gdi::createSurfaceDC(
      pixelsOf(f, *record),
      [raw](const RECT& r) {
        std::lock_guard<std::mutex> g(raw->lock);
        raw->dirty.add(r);
      },
      empty ? nullptr : &w->frameDamage);
  if (!hdc) return nullptr;
  if (empty)
    gdi::setSystemClip(hdc, &kNothing);
  else if (clip)
    gdi::setSystemClip(hdc, clip);
  record->hdc = hdc;
  openDCs().push_back(record);
  return hdc;
}

bool closeWindowDC(HWND hwnd, HDC hdc) {
  std::shared_ptr<WindowDC> record;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    auto& dcs = openDCs();
    auto it = std::find_if(dcs.begin(), dcs.end(), [&](const std::shared_ptr<WindowDC>& d) {
      return d->hdc == hdc && d->window == hwnd;
    });
    if (it == dcs.end()) return false;
    record = *it;
    dcs.erase(it);
  }
  DeleteDC(hdc);
  RectList dirty;
  {
    std::lock_guard<std::mutex> g(record->lock);
    dirty = record->dirty;
  }
  std::lock_guard<std::mutex> guard(state().lock);
  if (Window* w = find(hwnd); !dirty.empty() && w && w->surface)
    display::backend().present(w->surface, dirty);
  giveBackRecordLocked(std::move(record));
  return true;
}

// Lock held: after a resize the frame memory moved; the open DCs follow it.
void retargetWindowDCsLocked(Window* w) {
  gdi::forgetDamage(w->frameDamage);
  display::Frame f = display::backend().frame(w->surface);
  bool empty = !f.pixels || f.width <= 0 || f.height <= 0;
  for (auto& d : openDCs()) {
    if (d->window != w->handle) continue;
    gdi::setSurface(d->hdc, pixelsOf(f, *d));
    if (empty) gdi::setSystemClip(d->hdc, &kNothing);
  }
}

// Lock held: a destroyed window's DCs are deleted, so later drawing through them fails
// instead of reaching freed memory.
void dropWindowDCsLocked(HWND hwnd) {
  auto& dcs = openDCs();
  for (auto it = dcs.begin(); it != dcs.end();) {
    if ((*it)->window == hwnd) {
      DeleteDC((*it)->hdc);
      it = dcs.erase(it);
    } else {
      ++it;
    }
  }
}

bool eraseWithClassBrush(HWND hwnd, HDC hdc) {
  HBRUSH brush;
  RECT client;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = find(hwnd);
    if (!w) return false;
    brush = w->cls->background;
    client = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  }
  if (!brush || !hdc) return false;
  // A class brush may be a system colour index plus one.
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (value <= COLOR_MENUBAR + 1) {
    HBRUSH solid = CreateSolidBrush(GetSysColor(int(value) - 1));
    if (!solid) return false;
    FillRect(hdc, &client, solid);
    DeleteObject(solid);
    return true;
  }
  // The DC's clip limits the fill to what is being painted.
  return FillRect(hdc, &client, brush) != 0;
}

}  // namespace qvwin::user

using namespace qvwin::user;

HDC WINAPI GetDC(HWND hWnd) {
  if (!hWnd) return qvwin::gdi::getScreenDC();
  return openWindowDC(hWnd, nullptr);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  if (hWnd && closeWindowDC(hWnd, hDC)) return 1;
  return qvwin::gdi::releaseScreenDC(hDC);
}
