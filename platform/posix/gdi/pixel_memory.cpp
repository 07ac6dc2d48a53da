// Pixel memory of bitmaps: bounded free lists per size class for the sizes that programs make
// and delete on every frame, and huge-page mappings for screen-sized bitmaps.
#include "objects.h"

#include <sys/mman.h>

#include <array>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Blocks on a free list are poisoned, so a write through a deleted bitmap's bits is still
// reported; large blocks stay on the heap, where the checker sees their bounds.
#define QV_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
constexpr bool kMapLargeBlocks = false;
#else
#define QV_POOL_POISON(p, n) ((void)(p), (void)(n))
#define QV_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr bool kMapLargeBlocks = true;
#endif

namespace qvwin::gdi {

namespace {

// Four classes per power of two from 256 bytes up to kMaxPooledPixels: a block serves any
// request of its class, wasting at most a quarter of it.
constexpr std::size_t kSmallest = 256;
constexpr int kClassesPerOctave = 4;
constexpr int kClassCount = 1 + (20 - 8 + 1) * kClassesPerOctave;  // octaves 2^8 .. 2^20
static_assert(kMaxPooledPixels == std::size_t(1) << 21);
// Bounds on what is kept: enough for the working set of a frame, little when nothing comes
// back for it.
constexpr int kBlocksPerClass = 8;
constexpr std::size_t kPooledBytesLimit = std::size_t(16) << 20;

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The class of a request of 1 to kMaxPooledPixels bytes, and that class's block size.
int classOf(std::size_t bytes, std::size_t& capacity) {
  if (bytes <= kSmallest) {
    capacity = kSmallest;
    return 0;
  }
  int octave = 63 - __builtin_clzll(static_cast<unsigned long long>(bytes - 1));  // 8 .. 20
  std::size_t base = std::size_t(1) << octave;
  std::size_t step = base / kClassesPerOctave;
  std::size_t quarters = (bytes - base + step - 1) / step;  // 1 .. 4
  capacity = base + quarters * step;
  return 1 + (octave - 8) * kClassesPerOctave + int(quarters) - 1;
}

struct FreeLists {
  std::mutex lock;  // its own: bitmaps die under GDI's lock and outside it (temporaries)
  std::array<std::array<std::uint8_t*, kBlocksPerClass>, kClassCount> blocks{};
  std::array<int, kClassCount> counts{};
  std::size_t bytes = 0;
};

FreeLists& freeLists() {
  static FreeLists* lists = new FreeLists;  // never destroyed: bitmaps may outlive statics
  return *lists;
}

// Screen-sized bitmaps are walked whole on every frame: huge pages spare the TLB misses of
// 4 KiB ones. The mapping comes zeroed from the kernel.
std::uint8_t* mapLarge(std::size_t capacity) {
  std::size_t span = capacity + kHugePage;
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  std::uintptr_t end = aligned + capacity;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  madvise(reinterpret_cast<void*>(aligned), capacity, MADV_HUGEPAGE);  // advice: may be refused
  return reinterpret_cast<std::uint8_t*>(aligned);
}

}  // namespace

PixelMemory takePixelMemory(std::size_t bytes) {
  bool dirty = false;
  PixelMemory memory = takePixelMemory(bytes, dirty);
  // What lies past the request is never read.
  if (memory && dirty) std::memset(memory.get(), 0, bytes);
  return memory;
}

PixelMemory takePixelMemory(std::size_t bytes, bool& dirty) {
  dirty = false;
  if (bytes == 0) bytes = 1;
  if (bytes > kMaxPooledPixels) {
    std::size_t capacity = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (!kMapLargeBlocks)
      return PixelMemory(static_cast<std::uint8_t*>(std::calloc(bytes, 1)), PixelDeleter{capacity});
    return PixelMemory(mapLarge(capacity), PixelDeleter{capacity});
  }
  std::size_t capacity = 0;
  int c = classOf(bytes, capacity);
  FreeLists& f = freeLists();
  {
    std::lock_guard<std::mutex> guard(f.lock);
    if (f.counts[c] > 0) {
      std::uint8_t* p = f.blocks[c][--f.counts[c]];
      f.bytes -= capacity;
      QV_POOL_UNPOISON(p, capacity);
      dirty = true;
      return PixelMemory(p, PixelDeleter{capacity});
    }
  }
  return PixelMemory(static_cast<std::uint8_t*>(std::calloc(capacity, 1)), PixelDeleter{capacity});
}

void PixelDeleter::operator()(std::uint8_t* p) const {
  if (!p) return;
  if (capacity > kMaxPooledPixels) {
    if (kMapLargeBlocks)
      munmap(p, capacity);
    else
      std::free(p);
    return;
  }
  std::size_t classCapacity = 0;
  int c = classOf(capacity, classCapacity);
  FreeLists& f = freeLists();
  {
    std::lock_guard<std::mutex> guard(f.lock);
    if (f.counts[c] < kBlocksPerClass && f.bytes + capacity <= kPooledBytesLimit) {
      f.blocks[c][f.counts[c]++] = p;
      f.bytes += capacity;
      QV_POOL_POISON(p, capacity);
      return;
    }
  }
  std::free(p);
}

}  // namespace qvwin::gdi
