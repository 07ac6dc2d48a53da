// What the files of the X11 back-end share: the surface record, the frame memory (MIT-SHM or
// plain, converted to the visual's pixels when they are not ours), the covers of the other
// screens and the key mapping.
#pragma once

#include "display.h"
#include "x11_visual.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <vector>

namespace qvwin::display::x11 {

// The code of the last X error; set by the error handler, cleared by whoever provokes one.
extern int lastErrorCode;

struct XSurface : Surface {
  HWND window = nullptr;
  ::Window xid = 0;
  ::Window parentXid = 0;
  std::uintptr_t foreignParent = 0;
  RECT bounds{};
  bool wantVisible = false;
  bool mapped = false;
  bool viewable = false;
  bool wantFocus = false;
  bool topmost = false;
  bool coversScreen = false;  // a full-screen window that follows the screen's size
  bool gone = false;  // destroyed by the server with its foreign parent
  // The image in the visual's pixels that the server is sent.
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool usesShm = false;
  // The frame USER draws: the image's own memory when the visual stores our pixels, else
  // memory of its own, converted into the image as it is presented.
  std::uint32_t* pixels = nullptr;
  int stride = 0;
  bool ownsPixels = false;
  int width = 0, height = 0;
};

// Frame memory for surfaces: shared with the server when it can map our memory, else plain
// memory sent with XPutImage. Frames keep no pixels across a reallocation except what
// reallocate copies.
class Frames {
 public:
  void init(::Display* dpy, const VisualChoice& visual, bool sharedMemory);
  // A cleared frame of the size; none for an empty size or when memory runs out.
  void allocate(XSurface* s, int w, int h);
  void release(XSurface* s);
  // A new size that keeps the pixels that still fit.
  void reallocate(XSurface* s, int w, int h);
  // Brings the part of the image up to date with the frame (nothing to do when they share
  // memory). The rectangle must lie inside the frame.
  void update(XSurface* s, const RECT& r) const;
  // Whether frames can be shown at all: not without a TrueColor visual.
  bool shown() const { return visual_.trueColor; }

 private:
  bool allocateShm(XSurface* s);
  bool allocatePlain(XSurface* s);
  void detach(XImage* image, XShmSegmentInfo& segment, bool shared);
  ::Display* dpy_ = nullptr;
  VisualChoice visual_;
  // Null when frames are the image's memory.
  std::unique_ptr<PixelConverter> converter_;
  bool shmAvailable_ = false;
};

// Black windows over the other screens of the display while a full-screen window of ours is
// up, so that no screen shows the desktop; their input is the full-screen window's.
class ScreenCovers {
 public:
  void init(::Display* dpy, int ownScreen);
  // One window on each other screen, for `owner`; hide removes them.
  void show(XSurface* owner, Cursor cursor);
  void hide();
  XSurface* owner() const { return owner_; }
  // When `window` is a cover: its owner, and the point turned into the owner's client
  // coordinates, the screens taken as side by side in their order (the server's default).
  XSurface* translate(::Window window, int& x, int& y) const;
  // A screen's root changed size: its cover follows.
  void rootResized(::Window root, int width, int height);
  void setCursor(Cursor cursor);

 private:
  struct Cover {
    int screen;
    ::Window xid;
  };
  int offsetOf(int screen) const;
  ::Display* dpy_ = nullptr;
  int ownScreen_ = 0;
  XSurface* owner_ = nullptr;
  std::vector<Cover> covers_;
};

// The virtual-key code of a key symbol; 0xFF for keys Windows has no code for.
UINT virtualKeyOf(KeySym sym, bool& extended);

}  // namespace qvwin::display::x11
