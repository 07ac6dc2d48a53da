// CreateStreamOnHGlobal: an IStream over a moveable global block, shared with its clones.
#include "../com.h"
#include "../include/qvwin/kernel.h"
#include "../include/qvwin/ole.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// What a stream and its clones have in common.
struct Storage {
  // Every method locks this handle for the length of one call and keeps no pointer, because a
  // write through any clone may put a different block here.
  HGLOBAL block = nullptr;
  ULONGLONG size = 0;      // the stream's length; the block may be larger
  // At least size. Shrinking the stream leaves it unchanged, so the block can be reused when the
  // stream grows again.
  ULONGLONG capacity = 0;  // bytes of the block
  bool ownBlock = false;   // made by the stream: it may be replaced by a larger one
  bool freeOnRelease = false;
  // Counts stream objects, not COM references, which each stream keeps for itself. It starts at 1
  // for the stream made along with the storage.
  std::atomic<unsigned> streams{1};
};

// Called once by each stream's destructor. The last one deletes the storage, and a caller's block
// outlives it unless freeOnRelease was set.
void releaseStorage(Storage* s) {
  if (--s->streams > 0) return;
  // A block the stream made itself has no other owner: no caller can reach it.
  if (s->block && (s->freeOnRelease || s->ownBlock)) GlobalFree(s->block);
  delete s;
}

// A larger block for a stream that owns its own; false when memory runs out.
bool grow(Storage& s, ULONGLONG needed) {
  // Also the only way to succeed for a caller's block, which is never replaced, so the caller's
  // handle stays valid.
  if (needed <= s.capacity) return true;
  if (!s.ownBlock || needed > ULONGLONG(0x7FFFFFFF)) return false;
  // Doubling keeps a run of small writes from reallocating each time. From an empty stream, 10
  // bytes needed gives 256; with 256 held, 300 needed gives 512.
  ULONGLONG capacity = std::max<ULONGLONG>({needed, s.capacity * 2, 256});
  // Doubling can pass the limit checked above, but needed cannot, so the clamped capacity is still
  // large enough.
  capacity = std::min<ULONGLONG>(capacity, 0x7FFFFFFF);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(capacity));
  // The old block is still in place here, so a failed allocation leaves the stream and its clones
  // as they were.
  if (!block) return false;
  if (s.block) {
    void* from = GlobalLock(s.block);
    void* to = GlobalLock(block);
    if (from && to && s.size) std::memcpy(to, from, SIZE_T(s.size));
    GlobalUnlock(block);
    GlobalUnlock(s.block);
    GlobalFree(s.block);
  }
  s.block = block;
  s.capacity = capacity;
  return true;
}

class HGlobalStream final : public qvwin::com::Object<IStream, &IID_ISequentialStream, &IID_IStream> {
 public:
  HGlobalStream(Storage* storage, ULONGLONG position) : storage_(storage), position_(position) {}
  HGlobalStream(const HGlobalStream&) = delete;
  HGlobalStream& operator=(const HGlobalStream&) = delete;

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (cb == 0) return S_OK;
    if (!pv) return STG_E_INVALIDPOINTER;
    Storage& s = *storage_;
    // Reading at or past the end succeeds with zero bytes. This also keeps the subtraction below
    // from wrapping, and returns before the lock when no block has been allocated yet.
    if (position_ >= s.size) return S_OK;
    // With size 10 and position 8, a request for 5 bytes gives 2 and still returns S_OK, so
    // callers must look at the count.
    const ULONG n = ULONG(std::min<ULONGLONG>(cb, s.size - position_));
    const void* data = GlobalLock(s.block);
    if (!data) return STG_E_INVALIDFUNCTION;
    std::memcpy(pv, static_cast<const char*>(data) + position_, n);
    GlobalUnlock(s.block);
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (cb == 0) return S_OK;
    if (!pv) return STG_E_INVALIDPOINTER;
    Storage& s = *storage_;
    // With size 10 and position 20, writing 4 bytes gives end 24: bytes 10 to 19 are zeroed, 20 to
    // 23 are written and the size becomes 24.
    const ULONGLONG end = position_ + cb;
    if (!grow(s, end)) return s.ownBlock ? STG_E_INSUFFICIENTMEMORY : STG_E_MEDIUMFULL;
    // Locked only after grow, which may have replaced the block.
    void* data = GlobalLock(s.block);
    if (!data) return STG_E_INVALIDFUNCTION;
    // A gap left by seeking past the end reads as zeros.
    if (position_ > s.size) std::memset(static_cast<char*>(data) + s.size, 0, SIZE_T(position_ - s.size));
    std::memcpy(static_cast<char*>(data) + position_, pv, cb);
    GlobalUnlock(s.block);
    position_ = end;
    // Overwriting bytes inside the stream must not shorten it.
    s.size = std::max(s.size, end);
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                 ULARGE_INTEGER* plibNewPosition) override {
    LONGLONG base;
    switch (dwOrigin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = LONGLONG(position_);
        break;
      case STREAM_SEEK_END:
        base = LONGLONG(storage_->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG move = dlibMove.QuadPart;
    // Past what a position can hold, or before the start (base is never negative, so adding
    // a negative move cannot overflow).
    if (move > 0 && base > INT64_MAX - move) return STG_E_INVALIDFUNCTION;
    // From position 5, a relative move of -8 gives -3, which is refused with the position
    // unchanged.
    const LONGLONG target = base + move;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    // A position past the end is accepted and does not change the size; only a later write extends
    // the stream.
    position_ = ULONGLONG(target);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    Storage& s = *storage_;
    const ULONGLONG size = libNewSize.QuadPart;
    if (!grow(s, size)) return s.ownBlock ? STG_E_INSUFFICIENTMEMORY : STG_E_MEDIUMFULL;
    if (size > s.size) {
      char* data = static_cast<char*>(GlobalLock(s.block));
      if (!data) return STG_E_INVALIDFUNCTION;
      // The block may still hold bytes from before an earlier shrink, so the new range is cleared
      // explicitly.
      std::memset(data + s.size, 0, SIZE_T(size - s.size));
      GlobalUnlock(s.block);
    }
    // Positions are left alone, here and in the clones. One that now lies past the end reads
    // nothing.
    s.size = size;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (!pstm) return STG_E_INVALIDPOINTER;
    ULONGLONG left = cb.QuadPart, read = 0, written = 0;
    // Going through a local buffer means this block is not locked while pstm writes. That matters
    // when pstm is a clone, whose Write may replace the shared block.
    char chunk[4096];
    while (left > 0) {
      ULONG got = 0;
      HRESULT hr = Read(chunk, ULONG(std::min<ULONGLONG>(left, sizeof chunk)), &got);
      if (FAILED(hr)) return hr;
      // The source ended before cb bytes, which counts as success with smaller totals.
      if (got == 0) break;
      read += got;
      left -= got;
      ULONG put = 0;
      hr = pstm->Write(chunk, got, &put);
      written += put;
      if (FAILED(hr) || put < got) {
        if (pcbRead) pcbRead->QuadPart = read;
        if (pcbWritten) pcbWritten->QuadPart = written;
        return FAILED(hr) ? hr : STG_E_MEDIUMFULL;
      }
    }
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return S_OK;
  }

  // Changes reach the block at once: there is nothing to commit or revert.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  // Global-memory streams do not lock regions, as documented.
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME)
      return STG_E_INVALIDFLAG;
    *pstatstg = STATSTG{};
    pstatstg->pwcsName = nullptr;  // such a stream has no name
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = storage_->size;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    // The clone starts at this stream's position and then moves independently, while bytes and
    // length stay shared.
    auto* clone = new (std::nothrow) HGlobalStream(storage_, position_);
    if (!clone) return E_OUTOFMEMORY;
    // Counted only once the clone exists; its destructor takes this back through releaseStorage.
    ++storage_->streams;
    *ppstm = clone;
    return S_OK;
  }

 private:
  // Private, so a stream can only be destroyed through Release.
  ~HGlobalStream() { releaseStorage(storage_); }

  Storage* storage_;
  ULONGLONG position_;
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  auto* storage = new (std::nothrow) Storage;
  if (!storage) return E_OUTOFMEMORY;
  storage->freeOnRelease = fDeleteOnRelease != FALSE;
  if (hGlobal) {
    // GlobalSize fails for a handle that is not a live block.
    SetLastError(NO_ERROR);
    const SIZE_T size = GlobalSize(hGlobal);
    // A size of 0 alone is not refused, only together with this error. The last error is cleared
    // beforehand so that an old one is not mistaken for it.
    if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) {
      delete storage;
      return E_INVALIDARG;
    }
    storage->block = hGlobal;
    // The whole of a caller's block counts as content, so the stream starts full and cannot grow
    // beyond it.
    storage->size = storage->capacity = size;
  } else {
    // Nothing is allocated yet: the first Write or SetSize that needs room gets the block from
    // grow.
    storage->ownBlock = true;
  }
  auto* stream = new (std::nothrow) HGlobalStream(storage, 0);
  if (!stream) {
    storage->block = nullptr;  // the caller keeps it
    delete storage;
    return E_OUTOFMEMORY;
  }
  *ppstm = stream;
  return S_OK;
}
