// What the files of the X11 back-end share: the surface record, the frame memory (MIT-SHM or
// plain) and the key mapping.
#pragma once

#include "display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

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
  bool gone = false;  // destroyed by the server with its foreign parent
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool usesShm = false;
  int width = 0, height = 0;
};


// Frame memory for surfaces: shared with the server when it can map our memory, else plain
// memory sent with XPutImage. Frames keep no pixels across a reallocation except what
// reallocate copies.
class Frames {
 public:
  void init(::Display* dpy, Visual* visual, int depth, bool sharedMemory) {
    dpy_ = dpy;
    visual_ = visual;
    depth_ = depth;
    shmAvailable_ = sharedMemory;
  }
  // A cleared frame of the size; none for an empty size or when memory runs out.
  void allocate(XSurface* s, int w, int h);
  void release(XSurface* s);
  // A new size that keeps the pixels that still fit.
  void reallocate(XSurface* s, int w, int h);

 private:
  bool allocateShm(XSurface* s);
  ::Display* dpy_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  bool shmAvailable_ = false;
};

// The virtual-key code of a key symbol; 0xFF for keys Windows has no code for.
UINT virtualKeyOf(KeySym sym, bool& extended);

}  // namespace qvwin::display::x11
