// The device's resources: textures in system memory and the back buffer as a surface.
#pragma once

#include "../com.h"
#include "../damage.h"
#include "../include/qvwin/d3d9.h"
#include "raster.h"

#include <cstdint>
#include <vector>

namespace qvwin::d3d9 {

// Declares the two resource objects that applications see as COM interfaces: a texture that owns
// its texels, and a surface that wraps a back buffer owned elsewhere. Both keep a plain pointer to
// their device but differ in lifetime. A texture counts its own references and deletes itself at
// zero, while the back buffer surface starts with no references and lives as long as the device
// holds it.
class Device;

// Made only through create(), as the constructor is private, and destroyed by the last Release.
// The level count and sizes stay fixed after creation, so pointers into the texels remain valid
// for the texture's life.
class Texture final : public IDirect3DTexture9 {
 public:
  // Null when the memory cannot be had.
  static Texture* create(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD PriorityNew) override;
  DWORD STDMETHODCALLTYPE GetPriority() override;
  void STDMETHODCALLTYPE PreLoad() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override;
  DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) override;
  DWORD STDMETHODCALLTYPE GetLOD() override;
  DWORD STDMETHODCALLTYPE GetLevelCount() override;
  HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override;
  D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override;
  void STDMETHODCALLTYPE GenerateMipSubLevels() override;
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT, IDirect3DSurface9**) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                     DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override;

  D3DPOOL pool() const { return pool_; }
  // Level 0 as the rasteriser reads it.
  TextureView view() const;

 private:
  // One mip level, with rows packed without padding: the texel at x, y is texels[y * width + x].
  struct Level {
    UINT width, height;
    std::vector<std::uint32_t> texels;
    // Kept per level, so different levels can be locked at once, but a second lock of the same
    // level is refused.
    bool locked = false;
  };
  Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  com::RefCount refs_;
  // Counted by hand: create() adds the reference and Release() drops it, so code that deletes a
  // texture directly must not have taken it yet.
  Device* device_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  // Changed only for managed textures; in other pools it stays 0, as does lod_.
  DWORD priority_ = 0;
  DWORD lod_ = 0;
  // Largest level first, each side half the previous one, rounded down but never below 1.
  std::vector<Level> levels_;
};

// The device's back buffer as a surface: described, locked (when the device was created with
// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) and drawn on with GDI.
class BackBuffer final : public IDirect3DSurface9 {
 public:
  // Only stores the pointers and takes no reference, so the device, target and damage must outlive
  // this surface.
  BackBuffer(Device* device, const Target* target, HDC dc, Damage* damage)
      : device_(device), target_(target), dc_(dc), damage_(damage) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override;
  DWORD STDMETHODCALLTYPE GetPriority() override;
  void STDMETHODCALLTYPE PreLoad() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override;
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                     DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;
  HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override;

  // The device holds the surface while it lives; applications hold counted references.
  ULONG publicRefs() const { return refs_.count(); }
  bool lockable = false;

 private:
  // Starts at zero, so that publicRefs() does not count the device's own hold on the surface.
  com::RefCount refs_{0};
  Device* device_;
  // Read-only here: the surface cannot change the target's size or pixel pointer through it.
  const Target* target_;
  HDC dc_;
  Damage* damage_;
  bool locked_ = false;
  bool dcOut_ = false;
};

}  // namespace qvwin::d3d9
