// The counting allocator: glibc's own entry points do the work, the program's definitions of
// the public names take precedence over the C library's for every shared library too.
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <csignal>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> armed{false};
// With QV_BENCH_ALLOC_TRAP set, a counted allocation stops the program under a debugger: the
// way to find where a frame allocates.
bool trap = false;
std::atomic<std::uint64_t> allocations{0};

inline void count() {
  if (!armed.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (trap) raise(SIGTRAP);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) noexcept {
  count();
  return __libc_calloc(n, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  count();
  return __libc_realloc(block, size);
}

void free(void* block) noexcept { __libc_free(block); }

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  count();
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* p = __libc_memalign(alignment, size);
  if (!p && size) return 12;  // ENOMEM
  *out = p;
  return 0;
}

}  // extern "C"

namespace bench {

void armAllocationCounter() {
  allocations.store(0, std::memory_order_relaxed);
  trap = std::getenv("QV_BENCH_ALLOC_TRAP") != nullptr;
  armed.store(true, std::memory_order_seq_cst);
}

std::uint64_t disarmAllocationCounter() {
  armed.store(false, std::memory_order_seq_cst);
  return allocations.load(std::memory_order_relaxed);
}

}  // namespace bench
