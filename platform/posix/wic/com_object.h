// Private to wic/: the reference counting and QueryInterface that every object of the layer
// shares. Interface is the one its pointers are given as; ids are the interfaces it answers to
// besides IUnknown.
#pragma once

#include "../include/qvwin/wincodec.h"

#include <atomic>

namespace qvwin::wic {

template <typename Interface, const IID*... ids>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && ((riid != *ids) && ...)) return E_NOINTERFACE;
    *ppvObject = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace qvwin::wic
