// Frame memory of X11 surfaces: MIT-SHM segments attached to the server, or plain memory for
// XPutImage when the server cannot map ours (a remote display, no extension).
#include "x11_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvwin::display::x11 {

void Frames::allocate(XSurface* s, int w, int h) {
  s->width = std::max(w, 0);
  s->height = std::max(h, 0);
  if (s->width == 0 || s->height == 0) return;
  if (shmAvailable_ && allocateShm(s)) return;
  s->usesShm = false;
  std::size_t stride = std::size_t(s->width) * 4;
  char* data = static_cast<char*>(std::calloc(stride * std::size_t(s->height), 1));
  if (!data) {
    s->width = s->height = 0;
    return;
  }
  s->image = XCreateImage(dpy_, visual_, unsigned(depth_), ZPixmap, 0, data,
                          unsigned(s->width), unsigned(s->height), 32, int(stride));
  if (!s->image) {
    std::free(data);
    s->width = s->height = 0;
  }
}

bool Frames::allocateShm(XSurface* s) {
  XImage* image = XShmCreateImage(dpy_, visual_, unsigned(depth_), ZPixmap, nullptr, &s->shm,
                                  unsigned(s->width), unsigned(s->height));
  if (!image) return false;
  std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(s->height);
  s->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s->shm.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  s->shm.shmaddr = image->data = static_cast<char*>(shmat(s->shm.shmid, nullptr, 0));
  if (s->shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s->shm.shmid, IPC_RMID, nullptr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  s->shm.readOnly = False;
  XSync(dpy_, False);
  lastErrorCode = 0;
  XShmAttach(dpy_, &s->shm);
  XSync(dpy_, False);
  // The segment goes away by itself once both sides have detached.
  shmctl(s->shm.shmid, IPC_RMID, nullptr);
  if (lastErrorCode) {
    // A remote server cannot map our memory: from now on every frame goes by XPutImage.
    shmdt(s->shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    shmAvailable_ = false;
    return false;
  }
  std::memset(image->data, 0, bytes);
  s->image = image;
  s->usesShm = true;
  return true;
}

void Frames::release(XSurface* s) {
  if (!s->image) return;
  if (s->usesShm) {
    XShmDetach(dpy_, &s->shm);
    XSync(dpy_, False);
    shmdt(s->shm.shmaddr);
    s->image->data = nullptr;
  }
  XDestroyImage(s->image);  // frees the calloc'ed data of a plain image
  s->image = nullptr;
  s->usesShm = false;
}

void Frames::reallocate(XSurface* s, int w, int h) {
  XImage* old = s->image;
  bool oldShm = s->usesShm;
  XShmSegmentInfo oldSegment = s->shm;
  int oldW = s->width, oldH = s->height;
  s->image = nullptr;
  allocate(s, w, h);
  if (old && s->image) {
    int keepW = std::min(oldW, s->width), keepH = std::min(oldH, s->height);
    for (int y = 0; y < keepH; ++y)
      std::memcpy(s->image->data + std::ptrdiff_t(y) * s->image->bytes_per_line,
                  old->data + std::ptrdiff_t(y) * old->bytes_per_line, std::size_t(keepW) * 4);
  }
  if (old) {
    if (oldShm) {
      XShmDetach(dpy_, &oldSegment);
      XSync(dpy_, False);
      shmdt(oldSegment.shmaddr);
      old->data = nullptr;
    }
    XDestroyImage(old);
  }
}

}  // namespace qvwin::display::x11
