// The device: its back buffer (a GDI DIB section), loss and Reset, scenes, Clear, Present
// through a window DC, and the render, stage and sampler states.
#include "d3d9_internal.h"
#include "device.h"
#include "direct3d.h"
#include "texture.h"

#include "../fill.h"
#include "../gdi/gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvwin::d3d9 {

// Draws into a 32-bit memory bitmap and copies it to a window with GDI when a frame is presented.
// create and Reset both go through allocate, which replaces the bitmap, its DC and the back buffer
// object and puts the states back to their defaults. status() decides whether the device is
// usable; once it has asked for a Reset, only a successful one clears that. The state setters
// mostly check and store, and rasterState() gathers what was stored into one snapshot, whose clip
// Clear uses too. The device holds a reference on its Direct3D object, but none on the textures
// bound to it.
Device::Device(Direct3D* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation)
    : d3d_(d3d), creation_(creation) {
  d3d_->AddRef();
  softwareVertexProcessing_ =
      (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  epoch_ = hooks().resetEpoch;
}

Device::~Device() {
  freeBuffer();
  d3d_->Release();
}

// Gives a device with one reference, or null when memory or the buffer cannot be had. A half-built
// device is deleted directly, which also gives back the reference its constructor took on d3d.
Device* Device::create(Direct3D* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation,
                       const D3DPRESENT_PARAMETERS& params) {
  Device* device = new (std::nothrow) Device(d3d, creation);
  if (!device) return nullptr;
  if (!device->allocate(params)) {
    delete device;
    return nullptr;
  }
  return device;
}

// Frees the old buffer before making the new one, so pointers into the old pixels are dead even
// when this returns false. params_ is replaced only once everything has been made.
bool Device::allocate(const D3DPRESENT_PARAMETERS& params) {
  freeBuffer();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(params.BackBufferWidth);
  info.bmiHeader.biHeight = -LONG(params.BackBufferHeight);  // top-down, as surfaces are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  memoryDC_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
  if (!bitmap_ || !memoryDC_ || !bits) {
    freeBuffer();
    return false;
  }
  previousBitmap_ = SelectObject(memoryDC_, bitmap_);
  target_.pixels = static_cast<std::uint32_t*>(bits);
  target_.width = int(params.BackBufferWidth);
  target_.height = int(params.BackBufferHeight);
  // Counted in pixels, not bytes. Rows of 32-bit pixels need no padding to the DWORD boundary of a
  // DIB, so the stride equals the width.
  target_.stride = target_.width;
  // Starts black, and the damage record is told so below: the record and the pixels must agree,
  // since Clear relies on it to repaint less than the whole.
  std::memset(bits, 0, std::size_t(target_.width) * std::size_t(target_.height) * 4);
  damage_ = gdi::ownDibSectionDamage(bitmap_);
  if (damage_) damage_->filledSolid(0);
  // The back buffer is given the address of target_, a member, and the DC and damage record of
  // this bitmap. It must not outlive them, so freeBuffer deletes it first.
  backBuffer_ = new (std::nothrow) BackBuffer(this, &target_, memoryDC_, damage_);
  if (!backBuffer_) {
    freeBuffer();
    return false;
  }
  params_ = params;
  backBuffer_->lockable = (params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  screenAtReset_ = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Must come after target_ is set: the default viewport and scissor take their size from it.
  setDefaultStates();
  return true;
}

// Also cleans up after an allocate that stopped half way, hence the null checks. Nobody may still
// hold the back buffer here, as it is deleted whatever its count; Reset checks that beforehand.
void Device::freeBuffer() {
  delete backBuffer_;
  backBuffer_ = nullptr;
  if (memoryDC_) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
    // first.
    SelectObject(memoryDC_, previousBitmap_);
    DeleteDC(memoryDC_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  memoryDC_ = nullptr;
  bitmap_ = nullptr;
  damage_ = nullptr;
  target_ = Target{};
}

void Device::setDefaultStates() {
  // States not named below stay 0, which leaves alpha blending and the scissor test off.
  std::fill(std::begin(renderStates_), std::end(renderStates_), 0);
  DWORD* rs = renderStates_;
  rs[D3DRS_ZENABLE] = D3DZB_FALSE;  // no automatic depth buffer
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (int s = 0; s < kStages; ++s) {
    DWORD* st = stageStates_[s];
    // State types run from 1 to 32, so each stage has 33 entries and entry 0 is unused.
    std::fill(st, st + 33, 0);
    // Only stage 0 is active: it multiplies the texture's colour by the current one, which in the
    // first stage is the diffuse colour, and takes alpha from the texture alone. A disabled colour
    // operation ends the cascade at stage 1.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    st[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (int s = 0; s < kSamplers; ++s) {
    DWORD* sm = samplerStates_[s];
    // Sampler state types run from 1 to 13, with entry 0 unused as above.
    std::fill(sm, sm + 14, 0);
    sm[D3DSAMP_ADDRESSU] = sm[D3DSAMP_ADDRESSV] = sm[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sm[D3DSAMP_MAGFILTER] = sm[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sm[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sm[D3DSAMP_MAXANISOTROPY] = 1;
  }
  // No Release is needed, since bindings are not counted.
  std::fill(std::begin(textures_), std::end(textures_), nullptr);
  fvf_ = 0;
  viewport_ = {0, 0, DWORD(target_.width), DWORD(target_.height), 0.0f, 1.0f};
  scissor_ = {0, 0, target_.width, target_.height};
  // A Reset between BeginScene and EndScene drops the scene, and BeginScene is accepted again.
  inScene_ = false;
}

HWND Device::window() const {
  return params_.hDeviceWindow ? params_.hDeviceWindow : creation_.hFocusWindow;
}

// Not a plain query: it records in needsReset_ what it finds. A window that was hidden and is
// shown again therefore moves from D3DERR_DEVICELOST to D3DERR_DEVICENOTRESET, and stays there
// until Reset succeeds.
HRESULT Device::status() {
  HWND w = window();
  // A windowed device only needs its window to exist; a full-screen one needs it visible as well.
  bool shown = IsWindow(w) && (params_.Windowed || IsWindowVisible(w));
  if (hooks().lost || !shown) {
    needsReset_ = true;
    if (damage_) damage_->forget();
    return D3DERR_DEVICELOST;
  }
  if (epoch_ != hooks().resetEpoch) {
    // The new epoch is adopted at once, so one step of it asks for one Reset; needsReset_ carries
    // the demand from here on.
    epoch_ = hooks().resetEpoch;
    needsReset_ = true;
  }
  // The screen changed under the device: its buffers no longer match the display.
  if (GetSystemMetrics(SM_CXSCREEN) != screenAtReset_.cx ||
      GetSystemMetrics(SM_CYSCREEN) != screenAtReset_.cy)
    needsReset_ = true;
  return needsReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::QueryInterface(REFIID riid, void** ppv) {
  return com::queryInterface<&IID_IDirect3DDevice9>(static_cast<IDirect3DDevice9*>(this), riid, ppv);
}

ULONG Device::AddRef() { return refs_.addRef(); }

// The first reference to the back buffer takes one on the device, so the count cannot reach zero,
// and the buffer cannot be freed, while a caller still holds that surface.
ULONG Device::Release() {
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT Device::TestCooperativeLevel() { return status(); }

// A fixed 512 MiB (536870912 bytes), whatever textures have been created.
UINT Device::GetAvailableTextureMem() { return 512u << 20; }

HRESULT Device::EvictManagedResources() { return D3D_OK; }  // they live in memory only

HRESULT Device::GetDirect3D(IDirect3D9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // The caller gets a counted reference and must release it.
  d3d_->AddRef();
  *pp = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = currentMode();
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = creation_;
  return D3D_OK;
}

// No cursor of its own is drawn: the flag is kept for the documented previous-state result.
BOOL Device::ShowCursor(BOOL show) {
  BOOL was = cursorShown_ ? TRUE : FALSE;
  cursorShown_ = show != FALSE;
  return was;
}

UINT Device::GetNumberOfSwapChains() { return 1; }

// Only a lost device is turned away at once; one that reports D3DERR_DEVICENOTRESET is what this
// is for. Success also returns every render, stage and sampler state to its default and unbinds
// the textures, through allocate.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  if (status() == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // Checked as a copy, so the caller's structure is written only on success.
  D3DPRESENT_PARAMETERS checked = *params;
  HWND w = checked.hDeviceWindow ? checked.hDeviceWindow : creation_.hFocusWindow;
  HRESULT hr = validatePresentParameters(checked, w);
  // Resources in the default pool and references to the back buffer must be gone first.
  if (SUCCEEDED(hr) && (defaultPoolTextures_ > 0 || backBuffer_->publicRefs() > 0))
    hr = D3DERR_INVALIDCALL;
  // A child window cannot be the focus window of a full-screen device.
  if (SUCCEEDED(hr) && !checked.Windowed && (GetWindowLongW(creation_.hFocusWindow, GWL_STYLE) & WS_CHILD))
    hr = D3DERR_INVALIDCALL;
  if (FAILED(hr)) {
    // A refused Reset makes even a working device unusable: Present fails and TestCooperativeLevel
    // asks for a Reset until one succeeds.
    needsReset_ = true;
    return hr;
  }
  D3DPRESENT_PARAMETERS previous = params_;
  if (!allocate(checked)) {
    needsReset_ = true;
    allocate(previous);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *params = checked;
  needsReset_ = false;
  epoch_ = hooks().resetEpoch;
  return D3D_OK;
}

// Copies the back buffer to the window and leaves its pixels as they are, whatever the swap
// effect.
HRESULT Device::Present(const RECT* source, const RECT* dest, HWND override,
                        const RGNDATA*) {
  HRESULT st = status();
  // A device that only needs a Reset is reported as lost too; TestCooperativeLevel tells the two
  // apart.
  if (st != D3D_OK) return D3DERR_DEVICELOST;
  // Rectangles and another window are for windowed and copying swap chains only.
  if (!params_.Windowed && params_.SwapEffect != D3DSWAPEFFECT_COPY &&
      (source || dest || override))
    return D3DERR_INVALIDCALL;
  RECT from = source ? *source : RECT{0, 0, target_.width, target_.height};
  HWND to = override ? override : window();
  RECT client{};
  if (!GetClientRect(to, &client)) return D3DERR_INVALIDCALL;
  // Without a destination a windowed device fills the client area, stretching if need be, while a
  // full-screen one copies pixel for pixel.
  RECT onto = dest ? *dest : (params_.Windowed ? client : from);
  HDC dc = ::GetDC(to);
  if (!dc) return D3DERR_DEVICELOST;
  const int fw = from.right - from.left, fh = from.bottom - from.top;
  const int ow = onto.right - onto.left, oh = onto.bottom - onto.top;
  // An 800 x 600 buffer goes to an 800 x 600 client area by BitBlt, and to one of 400 x 300 by
  // StretchBlt, where COLORONCOLOR drops rows and columns instead of blending them.
  if (fw == ow && fh == oh) {
    BitBlt(dc, onto.left, onto.top, ow, oh, memoryDC_, from.left, from.top, SRCCOPY);
  } else {
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, onto.left, onto.top, ow, oh, memoryDC_, from.left, from.top, fw, fh, SRCCOPY);
  }
  ::ReleaseDC(to, dc);
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE,
                              IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // Any index below the back buffer count is accepted, and each gives the same surface object.
  if (swapChain != 0 || index >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  // Every back buffer of a discarding chain shows the same memory: only the next one drawn.
  backBuffer_->AddRef();
  *pp = backBuffer_;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (index != 0) return D3DERR_NOTFOUND;
  // The render target is the back buffer itself, so this reference too blocks a Reset until it is
  // released.
  backBuffer_->AddRef();
  *pp = backBuffer_;
  return D3D_OK;
}

D3DSURFACE_DESC Device::backBufferDesc() const {
  D3DSURFACE_DESC d{};
  d.Format = params_.BackBufferFormat;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.MultiSampleType = D3DMULTISAMPLE_NONE;
  d.Width = UINT(target_.width);
  d.Height = UINT(target_.height);
  return d;
}

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Fills the rectangles, or the whole clip area when count is 0. The flags and pointers are checked
// before the device's state, so a bad call fails even on a lost device, while a good one there
// does nothing and succeeds.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float,
                      DWORD) {
  if (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
    return D3DERR_INVALIDCALL;
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;  // no depth
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  if (status() != D3D_OK || !(flags & D3DCLEAR_TARGET)) return D3D_OK;
  // Clearing is limited to the viewport, and to the scissor rectangle when its test is on, just as
  // drawing is.
  RECT area = rasterState().clip;
  // The alpha byte of the colour is dropped: pixels are stored with their top byte 0.
  const std::uint32_t value = colour & 0x00FFFFFF;
  // GDI's fill, and its rule for streaming a big one past the cache.
  auto paint = [&](const RECT& r) {
    // target_.stride counts pixels, so it moves the pointer as it is, and is multiplied by 4 for
    // the byte stride.
    fillPixels32(target_.pixels + std::ptrdiff_t(r.top) * target_.stride + r.left,
                 std::ptrdiff_t(target_.stride) * 4, r.right - r.left, r.bottom - r.top, value);
  };
  auto fill = [&](RECT r) {
    // IntersectRect gives FALSE for an empty result, so paint sees only rectangles with a positive
    // size inside the target.
    if (!IntersectRect(&r, &r, &area)) return;
    paint(r);
    if (damage_) damage_->drew(r);
  };
  const RECT whole{0, 0, target_.width, target_.height};
  // What this call is sure to fill as one rectangle. On an 800 x 600 target with the default
  // viewport, one rectangle of 900 x 600 from the corner is clipped to the whole target and takes
  // the short way below. Several rectangles count as none, even if together they cover everything.
  RECT covered = area;
  if (count > 0) {
    RECT first{rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2};
    if (count > 1 || !IntersectRect(&covered, &covered, &first)) covered = RECT{};
  }
  if (damage_ && EqualRect(&covered, &whole)) {
    // A frame's background: only where the last frame drew over the same colour.
    damage_->fillWhole(value, whole, paint);
    return D3D_OK;
  }
  if (count == 0) {
    fill(area);
  } else {
    for (DWORD i = 0; i < count; ++i) fill(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  }
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  // Summed in 64 bits, because in 32 an X of 0xFFFFFFFF with a Width of 2 would wrap to 1 and
  // pass. A viewport that SetViewport accepts lies within the target.
  if (std::uint64_t(vp->X) + vp->Width > std::uint64_t(target_.width) ||
      std::uint64_t(vp->Y) + vp->Height > std::uint64_t(target_.height))
    return D3DERR_INVALIDCALL;
  viewport_ = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Only the index is checked; the value is stored as given, also for states that rasterState()
  // does not read.
  if (DWORD(state) >= DWORD(kRenderStates)) return D3DERR_INVALIDCALL;
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || DWORD(state) >= DWORD(kRenderStates)) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** pp) {
  if (!pp || stage >= DWORD(kStages)) return D3DERR_INVALIDCALL;
  *pp = textures_[stage];
  // The caller must release this reference, although the binding itself holds none.
  if (textures_[stage]) textures_[stage]->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= DWORD(kStages)) return D3DERR_INVALIDCALL;
  if (!texture) {
    textures_[stage] = nullptr;
    return D3D_OK;
  }
  // Ours are the only textures there are; the device cannot read the CPU-only pools.
  auto* ours = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
  if (texture->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  IDirect3DDevice9* owner = nullptr;
  texture->GetDevice(&owner);
  // GetDevice gave a counted reference. It is returned at once, as owner is only compared from
  // here on.
  if (owner) owner->Release();
  if (owner != this) return D3DERR_INVALIDCALL;
  if (ours->pool() == D3DPOOL_SCRATCH || ours->pool() == D3DPOOL_SYSTEMMEM)
    return D3DERR_INVALIDCALL;
  // Not counted: a texture unbinds itself when it goes (textureDestroyed).
  textures_[stage] = ours;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  // The bounds match the 33 entries of a stage: types 1 to 32.
  if (!value || stage >= DWORD(kStages) || DWORD(type) == 0 || DWORD(type) > 32)
    return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= DWORD(kStages) || DWORD(type) == 0 || DWORD(type) > 32) return D3DERR_INVALIDCALL;
  stageStates_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value || sampler >= DWORD(kSamplers) || DWORD(type) == 0 || DWORD(type) > 13)
    return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // Types 1 to 13 fit the 14 entries of a sampler, and sampler numbers from 16 up are refused.
  if (sampler >= DWORD(kSamplers) || DWORD(type) == 0 || DWORD(type) > 13)
    return D3DERR_INVALIDCALL;
  samplerStates_[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  // Kept as given; it has an effect only while D3DRS_SCISSORTESTENABLE is set, when rasterState()
  // intersects it with the viewport.
  scissor_ = *r;
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  *r = scissor_;
  return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
  // Only a mixed device may switch.
  if (!(creation_.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) {
    // Asking for the mode the device already has succeeds. Both sides are compared with FALSE
    // first, so that any nonzero value counts as TRUE.
    return (software != FALSE) == (softwareVertexProcessing_ != FALSE) ? D3D_OK
                                                                        : D3DERR_INVALIDCALL;
  }
  softwareVertexProcessing_ = software ? TRUE : FALSE;
  return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() { return softwareVertexProcessing_; }

HRESULT Device::SetFVF(DWORD fvf) {
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

void Device::textureCreated(D3DPOOL pool) {
  // Reset refuses to run while this count is above zero, so each creation must be matched by one
  // textureDestroyed with the same pool.
  if (pool == D3DPOOL_DEFAULT) ++defaultPoolTextures_;
}

// Every stage is searched, since one texture may be bound to several. Without this the uncounted
// pointers in textures_ would dangle.
void Device::textureDestroyed(Texture* texture, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) --defaultPoolTextures_;
  for (auto& bound : textures_)
    if (bound == texture) bound = nullptr;
}

// A copy of the states as they are now; later changes to the device do not reach it.
RasterState Device::rasterState() const {
  RasterState s;
  const DWORD* rs = renderStates_;
  RECT clip{LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
            LONG(viewport_.Y + viewport_.Height)};
  RECT whole{0, 0, target_.width, target_.height};
  IntersectRect(&clip, &clip, &whole);
  // Viewport 400 x 300 at (100, 100) gives the clip (100, 100, 500, 400); a scissor of (0, 0, 200,
  // 200) cuts it to (100, 100, 200, 200). Where the two do not meet, the clip is empty and nothing
  // is filled.
  if (rs[D3DRS_SCISSORTESTENABLE] && !IntersectRect(&clip, &clip, &scissor_)) clip = RECT{};
  s.clip = clip;
  s.cull = rs[D3DRS_CULLMODE];
  s.shade = rs[D3DRS_SHADEMODE];
  s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  s.srcBlend = rs[D3DRS_SRCBLEND];
  s.destBlend = rs[D3DRS_DESTBLEND];
  // The two "both" factors set the destination factor too and override it.
  if (s.srcBlend == D3DBLEND_BOTHSRCALPHA) {
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_INVSRCALPHA;
  } else if (s.srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    s.srcBlend = D3DBLEND_INVSRCALPHA;
    s.destBlend = D3DBLEND_SRCALPHA;
  }
  s.blendOp = rs[D3DRS_BLENDOP];
  s.blendFactor = rs[D3DRS_BLENDFACTOR];
  s.colorWrite = rs[D3DRS_COLORWRITEENABLE];
  s.textureFactor = rs[D3DRS_TEXTUREFACTOR];
  // Only stage 0 and sampler 0 go into the snapshot; what is set on the others is stored but not
  // passed on here.
  const DWORD* st = stageStates_[0];
  s.colorOp = st[D3DTSS_COLOROP];
  s.colorArg1 = st[D3DTSS_COLORARG1];
  s.colorArg2 = st[D3DTSS_COLORARG2];
  s.alphaOp = st[D3DTSS_ALPHAOP];
  s.alphaArg1 = st[D3DTSS_ALPHAARG1];
  s.alphaArg2 = st[D3DTSS_ALPHAARG2];
  s.addressU = samplerStates_[0][D3DSAMP_ADDRESSU];
  s.addressV = samplerStates_[0][D3DSAMP_ADDRESSV];
  s.borderColor = samplerStates_[0][D3DSAMP_BORDERCOLOR];
  s.forceGeneral = hooks().forceGeneral;
  s.baselineSimd = hooks().baselineSimd;
  return s;
}

}  // namespace qvwin::d3d9
