// The shell allocator: one process-wide IMalloc over the C heap, each block prefixed with its
// size so GetSize and Realloc work; and the item lists it hands out.
#include "shell_internal.h"

#include "../com.h"

#include "../include/qvwin/kernel.h"

#include <cstdlib>
#include <cstring>

const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace qvwin::shell {
namespace {

// Keeps the blocks 16-byte aligned, as the C heap's are.
struct alignas(16) Header {
  SIZE_T size;
};

Header* headerOf(void* block) { return static_cast<Header*>(block) - 1; }

class ShellMalloc final : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return com::queryInterface<&IID_IMalloc>(static_cast<IMalloc*>(this), riid, out);
  }
  // The allocator lives as long as the process: references are not counted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override { return allocate(cb); }
  void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override {
    if (!pv) return allocate(cb);
    if (cb == 0) {
      release(pv);
      return nullptr;
    }
    auto* h = static_cast<Header*>(std::realloc(headerOf(pv), sizeof(Header) + cb));
    if (!h) return nullptr;
    h->size = cb;
    return h + 1;
  }
  void STDMETHODCALLTYPE Free(void* pv) override { release(pv); }
  SIZE_T STDMETHODCALLTYPE GetSize(void* pv) override {
    return pv ? headerOf(pv)->size : SIZE_T(-1);
  }
  // Every block of ours has the header; a foreign pointer cannot be told apart, so: unknown.
  int STDMETHODCALLTYPE DidAlloc(void* pv) override { return pv ? -1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

ShellMalloc theMalloc;

}  // namespace

void* allocate(SIZE_T bytes) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
  if (!h) return nullptr;
  h->size = bytes;
  return h + 1;
}

void release(void* block) {
  if (block) std::free(headerOf(block));
}

LPITEMIDLIST makeItemList(const std::u16string& win32Path) {
  SIZE_T pathBytes = (win32Path.size() + 1) * sizeof(char16_t);
  SIZE_T itemBytes = sizeof(USHORT) + pathBytes;
  if (itemBytes > 0xFFFF) return nullptr;
  auto* bytes = static_cast<BYTE*>(allocate(itemBytes + sizeof(USHORT)));
  if (!bytes) return nullptr;
  USHORT cb = USHORT(itemBytes), end = 0;
  std::memcpy(bytes, &cb, sizeof cb);
  std::memcpy(bytes + sizeof cb, win32Path.c_str(), pathBytes);
  std::memcpy(bytes + itemBytes, &end, sizeof end);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

}  // namespace qvwin::shell

HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  *ppMalloc = &qvwin::shell::theMalloc;
  return S_OK;
}

BOOL WINAPI SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = 0;
  if (!pidl) return FALSE;
  USHORT cb;
  std::memcpy(&cb, pidl, sizeof cb);
  // The empty list is the desktop, which has no folder path of its own here.
  if (cb <= sizeof(USHORT) + sizeof(char16_t)) return FALSE;
  const BYTE* text = reinterpret_cast<const BYTE*>(pidl) + sizeof cb;
  std::size_t chars = (cb - sizeof cb) / sizeof(char16_t);
  if (chars > MAX_PATH) return FALSE;
  std::memcpy(pszPath, text, chars * sizeof(char16_t));
  pszPath[chars - 1] = 0;
  return TRUE;
}
