// Counts the waits for X replies at the one place every Xlib round trip passes: Xlib's calls
// into XCB. A program linked with this file defines the two XCB functions itself, so the
// dynamic linker binds libX11's calls to them; they count and hand on to XCB's own. Linked
// into test programs and benchmarks only.
#include "reply_counter.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> awaited{0};

template <typename F>
F next(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) {
    std::fprintf(stderr, "reply counter: XCB has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(found);
}

}  // namespace

extern "C" {

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  using Real = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
  static const Real real = next<Real>("xcb_wait_for_reply");
  awaited.fetch_add(1, std::memory_order_relaxed);
  return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
  using Real = void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
  static const Real real = next<Real>("xcb_wait_for_reply64");
  awaited.fetch_add(1, std::memory_order_relaxed);
  return real(c, request, e);
}

}  // extern "C"

std::uint64_t qvtest::xRepliesAwaited() { return awaited.load(std::memory_order_relaxed); }
