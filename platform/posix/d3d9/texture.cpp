// Textures (32-bit formats, every pool, a mip chain of which drawing samples level 0, as the
// default D3DSAMP_MIPFILTER of none does), CreateTexture and D3DXCreateTexture.
#include "d3d9_internal.h"
#include "device.h"
#include "texture.h"

#include <algorithm>
#include <new>

namespace qvwin::d3d9 {

namespace {

// Creates 32-bit textures in system memory and lets applications write them through locks.
// D3DXCreateTexture adjusts a request until it fits and passes it to the device's CreateTexture,
// which checks it and refuses what does not fit; Texture::create then allocates each mip level.
// LockRect hands out a pointer straight into a level, and view() exposes level 0 of the same
// memory, so nothing is copied between them. Each texture holds a reference on its device from
// creation until its last Release.
bool isTextureFormat(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }

// Halves both sides, holding each at 1, until both are 1: 256x64 goes 128x32, 64x16, 32x8, 16x4,
// 8x2, 4x1, 2x1, 1x1, which makes 9 levels.
UINT fullChain(UINT w, UINT h) {
  UINT levels = 1;
  while (w > 1 || h > 1) {
    w = std::max(w / 2, 1u);
    h = std::max(h / 2, 1u);
    ++levels;
  }
  return levels;
}

// Gives 300 as 512, and 0 or 1 as 1. Callers must bound n first: above 2^31 the shift would wrap p
// to 0 and the loop would not end.
UINT roundUpToPowerOfTwo(UINT n) {
  UINT p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

Texture::Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), usage_(usage), format_(format), pool_(pool) {}

// Takes sizes and a level count already checked by CreateTexture. The device is touched only once
// every level is allocated.
Texture* Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool) {
  Texture* t = new (std::nothrow) Texture(device, usage, format, pool);
  if (!t) return nullptr;
  try {
    t->levels_.reserve(levels);
    for (UINT i = 0; i < levels; ++i) {
      Level level;
      level.width = width;
      level.height = height;
      // Widening before the multiplication keeps the product out of 32-bit arithmetic. Texels
      // start as zero.
      level.texels.assign(std::size_t(width) * height, 0u);
      t->levels_.push_back(std::move(level));
      width = std::max(width / 2, 1u);
      height = std::max(height / 2, 1u);
    }
  } catch (const std::bad_alloc&) {
    // Plain delete, not Release: the device has not yet been referenced or told of this texture,
    // so Release would undo steps that never happened.
    delete t;
    return nullptr;
  }
  // Balanced by the device->Release() in Texture::Release, as textureCreated is by
  // textureDestroyed.
  device->AddRef();
  device->textureCreated(pool);
  return t;
}

HRESULT Texture::QueryInterface(REFIID riid, void** ppv) {
  return com::queryInterface<&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9>(
      static_cast<IDirect3DTexture9*>(this), riid, ppv);
}

ULONG Texture::AddRef() { return refs_.addRef(); }

ULONG Texture::Release() {
  const ULONG left = refs_.release();
  if (left == 0) {
    // Copied to a local because device_ is gone after delete this. The device's Release comes
    // last, since this may be the reference that keeps it alive.
    Device* device = device_;
    device->textureDestroyed(this, pool_);
    delete this;
    device->Release();
  }
  return left;
}

// The caller receives a counted reference and must release it.
HRESULT Texture::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *pp = device_;
  return D3D_OK;
}

HRESULT Texture::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT Texture::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT Texture::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

// Priorities order managed textures for eviction, which never happens here; kept for Get.
DWORD Texture::SetPriority(DWORD priority) {
  if (pool_ != D3DPOOL_MANAGED) return 0;
  DWORD was = priority_;
  priority_ = priority;
  return was;
}
DWORD Texture::GetPriority() { return priority_; }
void Texture::PreLoad() {}  // always resident
D3DRESOURCETYPE Texture::GetType() { return D3DRTYPE_TEXTURE; }

DWORD Texture::SetLOD(DWORD lod) {
  if (pool_ != D3DPOOL_MANAGED) return 0;
  DWORD was = lod_;
  // Clamped to the last level: with 3 levels, a request for 7 stores 2. At least one level exists,
  // since CreateTexture turns 0 into the full chain.
  lod_ = std::min<DWORD>(lod, DWORD(levels_.size() - 1));
  return was;
}
DWORD Texture::GetLOD() { return lod_; }
DWORD Texture::GetLevelCount() { return DWORD(levels_.size()); }
HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) { return D3DERR_INVALIDCALL; }
D3DTEXTUREFILTERTYPE Texture::GetAutoGenFilterType() { return D3DTEXF_NONE; }
void Texture::GenerateMipSubLevels() {}  // no D3DUSAGE_AUTOGENMIPMAP textures exist

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = levels_[level].width;
  desc->Height = levels_[level].height;
  return D3D_OK;
}

// Leaves the out pointer unwritten; texels are reached through the texture's own LockRect.
HRESULT Texture::GetSurfaceLevel(UINT, IDirect3DSurface9**) { return E_NOTIMPL; }

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // Default-pool memory is the device's unless the texture was made dynamic.
  if (l.locked || (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)))
    return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, LONG(l.width), LONG(l.height)};
  // Empty and reversed rectangles are refused too. This runs before the locked flag is set, so a
  // failed call leaves the level unlocked.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > LONG(l.width) || r.bottom > LONG(l.height))
    return D3DERR_INVALIDCALL;
  l.locked = true;
  // Pitch is the whole level's row in bytes even for a partial rectangle, while pBits steps in
  // texels. In a 64-wide level the pitch is 256, and a rectangle at left 8, top 2 starts 2 * 64 +
  // 8 = 136 texels in.
  locked->Pitch = INT(l.width * 4);
  locked->pBits = l.texels.data() + std::size_t(r.top) * l.width + std::size_t(r.left);
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT*) { return D3D_OK; }  // nothing to upload

// The view borrows the texel memory, so it must not outlive the texture. Its stride counts texels,
// unlike the byte pitch from LockRect.
TextureView Texture::view() const {
  TextureView v;
  const Level& l = levels_[0];
  v.texels = l.texels.data();
  v.width = int(l.width);
  v.height = int(l.height);
  v.stride = l.width;
  v.opaque = format_ == D3DFMT_X8R8G8B8;
  return v;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** pp,
                              HANDLE* shared) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (shared) return D3DERR_INVALIDCALL;  // no sharing between devices
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return D3DERR_INVALIDCALL;
  if (hooks().powerOfTwo && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
    return D3DERR_INVALIDCALL;
  if (!isTextureFormat(format)) return D3DERR_INVALIDCALL;
  if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (usage & ~DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING))
    return D3DERR_INVALIDCALL;  // no render-target, depth or auto-generated textures
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const UINT chain = fullChain(width, height);
  // Zero asks for the full chain; a 64x64 texture accepts 1 to 7 levels.
  if (levels == 0) levels = chain;
  if (levels > chain) return D3DERR_INVALIDCALL;
  // Tested after the argument checks, so a bad request still reports D3DERR_INVALIDCALL while this
  // failure is switched on.
  if (hooks().failures.createTexture) return D3DERR_OUTOFVIDEOMEMORY;
  Texture* t = Texture::create(this, width, height, levels, usage, format, pool);
  if (!t) return D3DERR_OUTOFVIDEOMEMORY;
  *pp = t;
  return D3D_OK;
}

}  // namespace qvwin::d3d9

using namespace qvwin::d3d9;

HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height,
                                 UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture9** pp) {
  if (!device || !pp) return D3DERR_INVALIDCALL;
  if (width == 0 || width == D3DX_DEFAULT) width = 256;
  if (height == 0 || height == D3DX_DEFAULT) height = 256;
  if (hooks().powerOfTwo) {
    // Clamping first keeps the argument within what roundUpToPowerOfTwo can handle.
    width = roundUpToPowerOfTwo(std::min(width, kMaxTextureSize));
    height = roundUpToPowerOfTwo(std::min(height, kMaxTextureSize));
  }
  width = std::min(width, kMaxTextureSize);
  height = std::min(height, kMaxTextureSize);
  if (!isTextureFormat(format)) format = D3DFMT_A8R8G8B8;
  const UINT chain = fullChain(width, height);
  // The chain is counted from the adjusted size: 100x50 rounded up to 128x64 gets 8 levels.
  if (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels > chain) mipLevels = chain;
  return device->CreateTexture(width, height, mipLevels, usage, format, pool, pp, nullptr);
}
