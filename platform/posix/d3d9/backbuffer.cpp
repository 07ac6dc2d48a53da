// The back buffer surface: its description, locking (with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)
// and GDI drawing through the DC it already is.
#include "device.h"
#include "texture.h"

namespace qvwin::d3d9 {

HRESULT BackBuffer::QueryInterface(REFIID riid, void** ppv) {
  return com::queryInterface<&IID_IDirect3DResource9, &IID_IDirect3DSurface9>(
      static_cast<IDirect3DSurface9*>(this), riid, ppv);
}

// The device owns the object; a counted reference holds the device instead.
ULONG BackBuffer::AddRef() {
  const ULONG now = refs_.addRef();
  if (now == 1) device_->AddRef();
  return now;
}

ULONG BackBuffer::Release() {
  const ULONG left = refs_.release();
  if (left == 0) device_->Release();
  return left;
}

HRESULT BackBuffer::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *pp = device_;
  return D3D_OK;
}

HRESULT BackBuffer::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT BackBuffer::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT BackBuffer::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }
DWORD BackBuffer::SetPriority(DWORD) { return 0; }  // not a managed resource
DWORD BackBuffer::GetPriority() { return 0; }
void BackBuffer::PreLoad() {}
D3DRESOURCETYPE BackBuffer::GetType() { return D3DRTYPE_SURFACE; }

HRESULT BackBuffer::GetContainer(REFIID riid, void** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  return device_->QueryInterface(riid, pp);
}

HRESULT BackBuffer::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = device_->backBufferDesc();
  return D3D_OK;
}

HRESULT BackBuffer::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || !lockable || locked_ || dcOut_) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, target_->width, target_->height};
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > target_->width || r.bottom > target_->height)
    return D3DERR_INVALIDCALL;
  // The caller writes the locked pixels itself, unless it promised only to read them.
  if (damage_ && !(flags & D3DLOCK_READONLY)) {
    if (rect) damage_->drew(r);
    else damage_->forget();
  }
  locked_ = true;
  locked->Pitch = INT(target_->stride * 4);
  locked->pBits = target_->pixels + r.top * target_->stride + r.left;
  return D3D_OK;
}

HRESULT BackBuffer::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT BackBuffer::GetDC(HDC* phdc) {
  if (!phdc || locked_ || dcOut_) return D3DERR_INVALIDCALL;
  dcOut_ = true;
  *phdc = dc_;
  return D3D_OK;
}

HRESULT BackBuffer::ReleaseDC(HDC hdc) {
  if (!dcOut_ || hdc != dc_) return D3DERR_INVALIDCALL;
  dcOut_ = false;
  return D3D_OK;
}

}  // namespace qvwin::d3d9
