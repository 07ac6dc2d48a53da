// The X11 back-end's class, whose members several files implement: x11.cpp the connection,
// the monitors and the calls that only read its state; x11_windows.cpp the windows, foreign
// parents, focus and grabs; x11_present.cpp the puts of frames; x11_input.cpp the events.
#pragma once

#include "x11_internal.h"

#include <deque>
#include <mutex>
#include <vector>

namespace qvwin::display::x11 {

class X11 final : public Backend {
 public:
  explicit X11(::Display* dpy);

  const char* name() const override { return "x11"; }
  RECT primaryMonitor() override;
  RECT virtualScreen() override;
  int monitorCount() override;

  Surface* createSurface(const SurfaceParams& params) override;
  void destroySurface(Surface* surface) override;
  void setBounds(Surface* surface, const RECT& bounds) override;
  void setVisible(Surface* surface, bool visible) override;
  void setTitle(Surface* surface, const std::string& utf8) override;
  void setKeyboardFocus(Surface* surface) override;
  void releaseInput() override;
  Frame frame(Surface* surface) override;
  void presentChanged(Surface* surface, const RectList& changed, const RECT& transient) override;

  void setCursorVisible(bool visible) override;
  bool cursorVisible() override;
  POINT cursorPos() override;
  bool idleTime(DWORD& milliseconds) override;

  bool foreignWindow(std::uintptr_t id, SIZE* clientSize) override;
  POINT foreignOrigin(std::uintptr_t id) override;
  std::uintptr_t desktopWindow() override { return root_; }

  int eventFd() override { return ConnectionNumber(dpy_); }
  bool nextEvent(Event& event) override;
  bool eventsWaiting() override;
  void flush() override;

 private:
  // x11.cpp: the screen and its monitors.
  void initCursors();
  void initScreenNotices();
  RECT screenRect();
  void refreshMonitors();
  void screenChanged();
  Cursor currentCursor() const { return cursorVisible_ ? arrowCursor_ : blankCursor_; }

  // x11_windows.cpp
  bool coversScreen(bool topmost, ::Window parent, const RECT& bounds);
  ::Window createWindow(::Window parent, const SurfaceParams& params);
  bool aliveLocked(::Window id, SIZE* size);
  void updateMapping(XSurface* s);
  bool viewableNow(XSurface* s);
  void takeFocus(XSurface* s);
  void releaseGrabs();
  XSurface* byXid(::Window xid);
  bool isOurs(::Window xid) { return byXid(xid) != nullptr; }
  bool isRoot(::Window xid);

  // x11_present.cpp
  RECT clipped(const XSurface* s, const RECT& r);
  void putLocked(XSurface* s, const RECT& changed, bool copy);

  // x11_input.cpp: one handler a kind of event; the pointer and key events go to the surface
  // pointerTarget names.
  void translate(XEvent& xe);
  bool translateRandr(XEvent& xe);
  void onExpose(const XExposeEvent& e);
  void onMap(const XMapEvent& e);
  void onConfigure(XEvent& xe);
  void onDestroy(const XDestroyWindowEvent& e);
  void onClientMessage(const XClientMessageEvent& e);
  void onMotion(const XMotionEvent& e);
  void onButton(const XButtonEvent& e);
  void onKey(const XKeyEvent& e);
  void onFocusIn(const XFocusChangeEvent& e);
  void onFocusOut(const XFocusChangeEvent& e);
  XSurface* pointerTarget(::Window xid, int& x, int& y);
  void push(Event e) { events_.push_back(e); }

  std::mutex lock_;
  ::Display* dpy_;
  int screen_ = 0;
  ::Window root_ = 0;
  VisualChoice visual_;
  Colormap colormap_ = 0;
  Frames frames_;
  ScreenCovers covers_;
  bool randr_ = false;
  bool screenSaver_ = false;
  int randrEvent_ = 0;
  // Notices of a new screen or monitors came: acted on once the waiting events are read.
  bool screenStale_ = false;
  RECT primary_{};
  int monitorCount_ = 1;
  Cursor blankCursor_ = 0;
  Cursor arrowCursor_ = 0;
  bool cursorVisible_ = true;
  bool pointerGrabbed_ = false;
  ::Atom wmDelete_ = 0, wmProtocols_ = 0, motifHints_ = 0;
  std::vector<XSurface*> surfaces_;
  std::deque<Event> events_;
};

}  // namespace qvwin::display::x11
