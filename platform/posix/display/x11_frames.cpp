// Frame memory of X11 surfaces: MIT-SHM segments attached to the server, or plain memory for
// XPutImage when the server cannot map ours (a remote display, no extension). When the visual
// does not store pixels as our frames do (15, 16 or 30 bits, other masks or byte order), the
// frame is memory of its own and presenting converts what changed into the image.
#include "x11_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvwin::display::x11 {

void Frames::init(::Display* dpy, const VisualChoice& visual, bool sharedMemory) {
  dpy_ = dpy;
  visual_ = visual;
  shmAvailable_ = sharedMemory;
  if (visual.trueColor && !sameLayout(visual.layout, frameLayout()))
    converter_ = std::make_unique<PixelConverter>(visual.layout);
}

void Frames::allocate(XSurface* s, int w, int h) {
  s->width = std::max(w, 0);
  s->height = std::max(h, 0);
  if (s->width == 0 || s->height == 0) return;
  if (!(shmAvailable_ && allocateShm(s)) && !allocatePlain(s)) {
    s->width = s->height = 0;
    return;
  }
  if (!converter_ && visual_.trueColor) {
    s->pixels = reinterpret_cast<std::uint32_t*>(s->image->data);
    s->stride = s->image->bytes_per_line;
    s->ownsPixels = false;
    return;
  }
  s->stride = s->width * 4;
  s->pixels = static_cast<std::uint32_t*>(
      std::calloc(std::size_t(s->stride) * std::size_t(s->height), 1));
  s->ownsPixels = true;
  if (!s->pixels) {
    release(s);
    s->width = s->height = 0;
  }
}

bool Frames::allocatePlain(XSurface* s) {
  XImage* image = XCreateImage(dpy_, visual_.visual, unsigned(visual_.depth), ZPixmap, 0, nullptr,
                               unsigned(s->width), unsigned(s->height), 32, 0);
  if (!image) return false;
  image->data = static_cast<char*>(
      std::calloc(std::size_t(image->bytes_per_line) * std::size_t(s->height), 1));
  if (!image->data) {
    XDestroyImage(image);
    return false;
  }
  s->image = image;
  s->usesShm = false;
  return true;
}

bool Frames::allocateShm(XSurface* s) {
  XImage* image = XShmCreateImage(dpy_, visual_.visual, unsigned(visual_.depth), ZPixmap, nullptr,
                                  &s->shm, unsigned(s->width), unsigned(s->height));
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

void Frames::detach(XImage* image, XShmSegmentInfo& segment, bool shared) {
  if (shared) {
    XShmDetach(dpy_, &segment);
    XSync(dpy_, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
  }
  XDestroyImage(image);  // frees the calloc'ed data of a plain image
}

void Frames::release(XSurface* s) {
  if (s->ownsPixels) std::free(s->pixels);
  s->pixels = nullptr;
  s->ownsPixels = false;
  if (!s->image) return;
  detach(s->image, s->shm, s->usesShm);
  s->image = nullptr;
  s->usesShm = false;
}

void Frames::reallocate(XSurface* s, int w, int h) {
  XImage* old = s->image;
  bool oldShm = s->usesShm;
  XShmSegmentInfo oldSegment = s->shm;
  std::uint32_t* oldPixels = s->pixels;
  bool oldOwnsPixels = s->ownsPixels;
  int oldStride = s->stride;
  int oldW = s->width, oldH = s->height;
  s->image = nullptr;
  s->pixels = nullptr;
  s->ownsPixels = false;
  allocate(s, w, h);
  if (oldPixels && s->pixels) {
    int keepW = std::min(oldW, s->width), keepH = std::min(oldH, s->height);
    for (int y = 0; y < keepH; ++y)
      std::memcpy(reinterpret_cast<char*>(s->pixels) + std::ptrdiff_t(y) * s->stride,
                  reinterpret_cast<const char*>(oldPixels) + std::ptrdiff_t(y) * oldStride,
                  std::size_t(keepW) * 4);
    update(s, {0, 0, keepW, keepH});
  }
  if (oldOwnsPixels) std::free(oldPixels);
  if (old) detach(old, oldSegment, oldShm);
}

void Frames::update(XSurface* s, const RECT& r) const {
  if (!converter_ || !s->image || !s->pixels) return;
  converter_->convert({s->pixels, s->width, s->height, s->stride},
                      reinterpret_cast<std::uint8_t*>(s->image->data), s->image->bytes_per_line,
                      r);
}

}  // namespace qvwin::display::x11
