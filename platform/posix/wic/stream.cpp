// IWICStream over memory that the caller owns, which lends its bytes to the decoders made from
// it instead of their copying them.
#include "source.h"

#include "../com.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvwin::wic {

namespace {

// How decoders find a stream of ours: an interface that only this layer knows.
const IID IID_QvMemoryView = {0x5d1f4a8e, 0x2b7c, 0x4e39, {0x9a, 0x61, 0x0c, 0x8e, 0x47, 0xd2, 0x13, 0xb5}};

// Gives direct access to the stream's memory. The pointer is to the block passed to
// InitializeFromMemory, and holding the stream does not keep that block alive.
struct MemoryView : public IUnknown {
  // The size is that of the whole block and the position counts from its start; readSource works
  // out what remains.
  virtual void bytes(const unsigned char** data, std::size_t* size, std::size_t* position) = 0;
};

using StreamObject = com::Object<IWICStream, &IID_ISequentialStream, &IID_IStream, &IID_IWICStream>;

// A null data_ means not initialised, and the IStream methods refuse to work until it is set.
// Read, Write and Seek keep position_ between 0 and size_, with size_ itself allowed as the end.
class MemoryStream final : public StreamObject, public MemoryView {
 public:
  // Once initialised, the stream also answers to the view of its memory.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    // Without memory the view is not offered, so readSource falls back to Read, which fails, and
    // the caller gets WINCODEC_ERR_STREAMREAD.
    if (!ppvObject || riid != IID_QvMemoryView || !data_) return StreamObject::QueryInterface(riid, ppvObject);
    *ppvObject = static_cast<MemoryView*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return StreamObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return StreamObject::Release(); }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    // Cleared before any check, so every early return reports zero bytes.
    if (pcbRead) *pcbRead = 0;
    if (!data_) return WINCODEC_ERR_NOTINITIALIZED;
    if (cb == 0) return S_OK;
    if (!pv) return STG_E_INVALIDPOINTER;
    if (position_ >= size_) return S_FALSE;
    // The minimum is at most cb, so it fits in ULONG. With 10 bytes, position 7 and cb 8, three
    // bytes are copied and the result is S_FALSE.
    const ULONG n = ULONG(std::min<std::size_t>(cb, size_ - position_));
    std::memcpy(pv, data_ + position_, n);
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return n < cb ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!data_) return WINCODEC_ERR_NOTINITIALIZED;
    if (cb == 0) return S_OK;
    if (!pv) return STG_E_INVALIDPOINTER;
    // The block keeps its size: a write past its end writes nothing.
    if (position_ > size_ || cb > size_ - position_) return STG_E_MEDIUMFULL;
    // This changes the caller's own block, and with it the bytes already lent to any decoder.
    std::memcpy(data_ + position_, pv, cb);
    position_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    if (!data_) return WINCODEC_ERR_NOTINITIALIZED;
    // Must come before the table below, which is indexed by the origin.
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    const LONGLONG origins[] = {0, LONGLONG(position_), LONGLONG(size_)};  // SET, CUR, END
    const LONGLONG base = origins[dwOrigin];
    const LONGLONG move = dlibMove.QuadPart;
    // The position stays inside the block (base and size are far below the limits of LONGLONG).
    if (move < -base || move > LONGLONG(size_) - base) return E_INVALIDARG;
    // The move was compared before being added, so an extreme value cannot overflow the sum. In a
    // block of 100 bytes at position 40, a relative move of 60 lands on the end, while 61 or -41
    // is refused and leaves the position alone.
    position_ = std::size_t(base + move);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return data_ ? E_NOTIMPL : WINCODEC_ERR_NOTINITIALIZED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return data_ ? E_NOTIMPL : WINCODEC_ERR_NOTINITIALIZED;
  }
  // Writes reach the memory at once: there is nothing to commit or revert.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return data_ ? S_OK : WINCODEC_ERR_NOTINITIALIZED; }
  HRESULT STDMETHODCALLTYPE Revert() override { return data_ ? E_NOTIMPL : WINCODEC_ERR_NOTINITIALIZED; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return data_ ? STG_E_INVALIDFUNCTION : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return data_ ? STG_E_INVALIDFUNCTION : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!data_) return WINCODEC_ERR_NOTINITIALIZED;
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    *pstatstg = STATSTG{};
    // The cleared structure has a null name, so both flags give the same answer and the caller has
    // no name to free.
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = size_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return data_ ? E_NOTIMPL : WINCODEC_ERR_NOTINITIALIZED; }

  HRESULT STDMETHODCALLTYPE InitializeFromIStream(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitializeFromFilename(LPCWSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitializeFromMemory(WICInProcPointer pbBuffer, DWORD cbBufferSize) override {
    if (!pbBuffer) return E_INVALIDARG;
    // A stream is initialised once only. The test is on the pointer, so a block of zero length
    // counts as initialised too.
    if (data_) return WINCODEC_ERR_WRONGSTATE;
    // The block is not copied: it must outlive the stream and every source that borrows from it.
    data_ = pbBuffer;
    size_ = cbBufferSize;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitializeFromIStreamRegion(IStream*, ULARGE_INTEGER, ULARGE_INTEGER) override {
    return E_NOTIMPL;
  }

  void bytes(const unsigned char** data, std::size_t* size, std::size_t* position) override {
    *data = data_;
    *size = size_;
    *position = position_;
  }

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

Source::~Source() {
  // Gives back the reference that readSource took, once the last decoder, frame or reader lets go
  // of the source.
  if (lender) lender->Release();
}

HRESULT readSource(IStream* stream, SharedSource& out) {
  out.reset();
  if (!stream) return E_INVALIDARG;
  auto source = std::make_shared<Source>();
  MemoryView* view = nullptr;
  if (SUCCEEDED(stream->QueryInterface(IID_QvMemoryView, reinterpret_cast<void**>(&view)))) {
    const unsigned char* data = nullptr;
    std::size_t size = 0, position = 0;
    view->bytes(&data, &size, &position);
    // Only what follows the position is lent: 100 bytes at position 8 give 92 bytes from offset 8.
    // Later seeks do not move this window, and the stream's position stays where it was, whereas
    // the reading path below runs to the end.
    source->data = data + position;
    source->size = size - position;
    // The source keeps its own reference to the stream; the one that came with the view is
    // released separately below.
    stream->AddRef();
    source->lender = stream;
    view->Release();
  } else {
    unsigned char chunk[64 * 1024];
    for (;;) {
      ULONG got = 0;
      const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
      if (FAILED(hr)) return WINCODEC_ERR_STREAMREAD;
      source->owned.insert(source->owned.end(), chunk, chunk + got);
      // Only a read of zero bytes ends the loop. A short read, even one with S_FALSE, keeps its
      // bytes and the loop goes on.
      if (got == 0) break;
    }
    // Set only after the loop, because growing the vector can move its bytes.
    source->data = source->owned.data();
    source->size = source->owned.size();
  }
  out = std::move(source);
  return S_OK;
}

// Null when memory runs out.
IWICStream* newStream() { return new (std::nothrow) MemoryStream; }

}  // namespace qvwin::wic
