// The reference counting and QueryInterface that the COM objects of the Linux layer share.
#pragma once

#include "include/qvwin/ole.h"

#include <atomic>

namespace qvwin::com {

// A reference count; addRef and release return the count they leave, as AddRef and Release do.
class RefCount {
 public:
  explicit RefCount(ULONG initial = 1) : count_(initial) {}
  ULONG addRef() { return ++count_; }
  ULONG release() { return --count_; }
  ULONG count() const { return count_; }

 private:
  std::atomic<ULONG> count_;
};

// QueryInterface for an object answering to IUnknown and ids: self, the pointer its callers are
// given, with a counted reference; otherwise a null pointer and E_NOINTERFACE.
template <const IID*... ids, typename Interface>
HRESULT queryInterface(Interface* self, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid != IID_IUnknown && ((riid != *ids) && ...)) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = self;
  self->AddRef();
  return S_OK;
}

// The whole of IUnknown for an object that its last Release deletes. Interface is the one its
// pointers are given as; ids are the interfaces it answers to besides IUnknown.
template <typename Interface, const IID*... ids>
class Object : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    return queryInterface<ids...>(static_cast<Interface*>(this), riid, ppvObject);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return references_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = references_.release();
    if (left == 0) delete this;
    return left;
  }

 protected:
  Object() = default;
  virtual ~Object() = default;

 private:
  RefCount references_;
};

}  // namespace qvwin::com
