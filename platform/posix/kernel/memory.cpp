// Global memory: fixed blocks whose handle is the pointer, and moveable blocks whose handle is
// a small record with the pointer and a lock count. Every live block is registered, so a
// stale or foreign handle fails with ERROR_INVALID_HANDLE instead of corrupting the heap.
#include "../include/qvwin/kernel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  bool moveable;
  void* data;  // null for a discarded (zero-byte) moveable block
  SIZE_T size;
  unsigned locks = 0;
};

std::mutex blocksMutex;
std::unordered_map<void*, std::unique_ptr<Block>>& blocks() {
  static auto* map = new std::unordered_map<void*, std::unique_ptr<Block>>;
  return *map;
}

Block* find(HGLOBAL handle) {
  auto it = blocks().find(handle);
  return it == blocks().end() ? nullptr : it->second.get();
}

}  // namespace

// Flags other than GMEM_MOVEABLE and GMEM_ZEROINIT (discardable, DDE sharing, ...) are
// accepted and change nothing, as on the NT family.
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if (dwBytes > SIZE_T(PTRDIFF_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  // A zero-byte moveable block is created discarded, as documented; a fixed one still gets a
  // unique address.
  if (dwBytes > 0 || !moveable) {
    data = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  auto block = std::make_unique<Block>(Block{moveable, data, dwBytes, 0});
  void* handle = moveable ? static_cast<void*>(block.get()) : data;
  std::lock_guard<std::mutex> lock(blocksMutex);
  blocks().emplace(handle, std::move(block));
  return handle;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(blocksMutex);
  Block* block = find(hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!block->moveable) return block->data;
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  ++block->locks;
  return block->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(blocksMutex);
  Block* block = find(hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Fixed memory is documented to answer TRUE.
  if (!block->moveable) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

// A block is freed even while locked, as on Windows.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  std::unique_ptr<Block> block;
  {
    std::lock_guard<std::mutex> lock(blocksMutex);
    auto it = blocks().find(hMem);
    if (it == blocks().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    block = std::move(it->second);
    blocks().erase(it);
  }
  std::free(block->data);
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  std::lock_guard<std::mutex> lock(blocksMutex);
  Block* block = find(hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->data ? block->size : 0;
}
