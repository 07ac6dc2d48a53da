// Recording fakes of the Direct3D 9 objects, for the tests of the presenter, the sprites and the
// Direct3D back-end: every method is there (the interfaces are abstract) and refuses by default;
// the few that the saver calls record what they are given and answer as the test sets them.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// Reference counts only: the test owns every fake, so nothing deletes itself.
#define QV_FAKE_UNKNOWN                                                                       \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {                  \
    *object = nullptr;                                                                         \
    return E_NOINTERFACE;                                                                      \
  }                                                                                            \
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }      \
  ULONG STDMETHODCALLTYPE Release() override {                                                 \
    ++releases;                                                                                \
    return static_cast<ULONG>(--references);                                                   \
  }                                                                                            \
  int references = 1;                                                                          \
  int releases = 0;

// Every method of IDirect3D9 refusing.
class Direct3DBase : public IDirect3D9 {
 public:
  // The count starts at one, standing for the reference a creator hands out. Release lowers
  // references and raises releases but frees nothing, so a test can still read both after the code
  // under test has let go. QueryInterface clears the caller's pointer before it refuses.
  QV_FAKE_UNKNOWN
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  // Methods that return a count rather than an HRESULT refuse by answering zero.
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 0; }
  // A refusal leaves the output argument as the caller had it, here and in the other refusing
  // methods below, so callers must look at the result before they read the output.
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return D3DERR_INVALIDCALL; }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
  // No HRESULT to refuse with, so the answer is a null monitor.
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
};

// Every method of IDirect3DDevice9 refusing.
class DeviceBase : public IDirect3DDevice9 {
 public:
  // Expanded again in each base, so every fake object has counts of its own, separate from those
  // of the Direct3D object that hands it out.
  QV_FAKE_UNKNOWN
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return D3DERR_INVALIDCALL; }
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 0; }
  HRESULT STDMETHODCALLTYPE EvictManagedResources() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT, UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  // Returns nothing, so it cannot refuse: the call has no effect and leaves no trace.
  void STDMETHODCALLTYPE SetCursorPosition(int, int, DWORD) override {}
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetSwapChain(UINT, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
  UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override { return 0; }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3DERR_INVALIDCALL; }
  // Device keeps this refusal, so code tested with it cannot fetch the back buffer and has to draw
  // through the device alone.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL) override { return D3DERR_INVALIDCALL; }
  void STDMETHODCALLTYPE SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
  void STDMETHODCALLTYPE GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  // Device does not override the buffer creators either. Vertices can reach it only from the
  // caller's memory, through DrawPrimitiveUP.
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD, const D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  // Device accepts SetRenderState but keeps this refusal, so states cannot be read back. A test
  // checks them through the log of calls.
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD, IDirect3DBaseTexture9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  // Still refused by Device, and not logged there: code that calls it sees D3DERR_INVALIDCALL, and
  // a test sees nothing in calls.
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  // As with the texture stage states, Device neither accepts nor logs this.
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL) override { return D3DERR_INVALIDCALL; }
  BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override { return FALSE; }
  HRESULT STDMETHODCALLTYPE SetNPatchMode(float) override { return D3DERR_INVALIDCALL; }
  float STDMETHODCALLTYPE GetNPatchMode() override { return 0; }
  // Of the four drawing calls that take primitives, Device overrides only DrawPrimitiveUP; this
  // one and both indexed forms go on refusing.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT, UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return D3DERR_INVALIDCALL; }
};

// Every method of IDirect3DTexture9 refusing.
class TextureBase : public IDirect3DTexture9 {
 public:
  // Release on a texture only changes the counts too, so its texels can be examined after the code
  // under test has released it.
  QV_FAKE_UNKNOWN
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  // A true answer rather than a refusal, since the type is the same for every object of this
  // class.
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
  // Texture inherits this zero although its level 0 can be described and locked, so the count says
  // nothing about which levels work.
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return 0; }
  HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3DERR_INVALIDCALL; }
  D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
  void STDMETHODCALLTYPE GenerateMipSubLevels() override {}
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
  // Texture inherits the refusal, so its texels are reached through LockRect and not through a
  // surface.
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return D3DERR_INVALIDCALL; }
};

// A texture of a given size whose rows are wider than asked (Pitch), filled with a sentinel so
// that a test sees which texels were written.
class Texture : public TextureBase {
 public:
  // The value of a word nobody has written. A test has to draw with other colours, since a texel
  // written with exactly this value looks the same as one left alone.
  static constexpr std::uint32_t untouched = 0xDEADBEEF;
  // Three spare words end each row, so code that takes the width for the pitch writes to the wrong
  // places. For a 5x4 texture pitchWords is 8 and texels holds 32 words, 20 of them visible. The
  // product is taken in size_t so that it is not cut to UINT.
  Texture(UINT width, UINT height)
      : width(width), height(height), pitchWords(width + 3), texels(std::size_t(pitchWords) * height, untouched) {}

  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    // Whatever failure levelDescResult holds, the caller gets D3DERR_INVALIDCALL. The value works
    // as a switch here, whereas lockResult is returned as it is.
    if (level != 0 || levelDescResult != D3D_OK) return D3DERR_INVALIDCALL;
    *desc = {};
    // The fields not set below stay zero from the clearing above, among them Usage.
    desc->Format = D3DFMT_A8R8G8B8;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = D3DPOOL_MANAGED;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) override {
    // Counted before any check, so refused locks are included. After a failed lock a correct
    // caller leaves locks one higher than unlocks.
    ++locks;
    // Comes before the arguments are looked at, so a forced failure hides a wrong level, area or
    // flag.
    if (lockResult != D3D_OK) return lockResult;
    // Accepts just a lock of the whole of level 0, for writing or with D3DLOCK_READONLY alone. A
    // partial area or any other flag is refused, which makes a change in how the caller locks show
    // up as a failure.
    if (level != 0 || area != nullptr || (flags != 0 && flags != D3DLOCK_READONLY)) return D3DERR_INVALIDCALL;
    // Pitch is in bytes and a texel takes four: the 5 texel wide texture with its 8 words gives
    // 32, not 20.
    locked->Pitch = static_cast<INT>(pitchWords * 4);
    // The caller gets the vector's own storage, so what it writes is visible through at
    // immediately, even before UnlockRect. The pointer holds as long as texels is not resized,
    // which nothing in this class does.
    locked->pBits = texels.data();
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override {
    // Counts calls without checking that a lock is held. Tests find an unbalanced pair by
    // comparing locks with unlocks.
    ++unlocks;
    return level == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  }

  // Texel (i, j), j from the top.
  std::uint32_t at(UINT i, UINT j) const { return texels[std::size_t(j) * pitchWords + i]; }

  // The order matters: members are initialised as declared, and texels is sized from pitchWords,
  // so pitchWords has to stand before it. Both width and pitchWords count texels, not bytes.
  UINT width, height, pitchWords;
  // Rows from the top, pitchWords apart. In the 5 texel wide texture, at(2, 1) reads word 1 x 8 +
  // 2 = 10, while words 5 to 7 of each row are padding that should still hold untouched after a
  // correct write.
  std::vector<std::uint32_t> texels;
  // What LockRect returns when it is not D3D_OK. Device sets it on each new texture from
  // newTextureLockResult, and a test may change it later for one texture.
  HRESULT lockResult = D3D_OK;
  HRESULT levelDescResult = D3D_OK;
  // Calls made, whether they succeeded or not.
  int locks = 0, unlocks = 0;
};

// One DrawPrimitiveUP as the device saw it.
struct Draw {
  // The texture bound to stage 0 at the time of the draw, or null if none was. It is a plain
  // pointer for comparing: no reference is taken on it.
  IDirect3DBaseTexture9* texture;
  DWORD fvf;
  D3DPRIMITIVETYPE type;
  UINT primitives;
  // Bytes from one vertex to the next, as the caller gave it.
  UINT stride;
  // Two triangles with a stride of 24, for instance, give 4 vertices and 96 bytes.
  std::vector<unsigned char> vertices;  // stride x (primitives + 2) bytes of a strip
};

// A device that logs the frame protocol and keeps every texture it creates.
class Device : public DeviceBase {
 public:
  // Plays back the answers queued in cooperative, one for each call. With D3DERR_DEVICELOST and
  // D3DERR_DEVICENOTRESET queued, the first call reports the loss and all later ones report that a
  // reset is due, until Reset succeeds or the test changes the queue.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    calls.push_back("TestCooperativeLevel");
    if (cooperative.empty()) return D3D_OK;
    HRESULT next = cooperative.front();
    // The last answer is never removed: an empty queue means D3D_OK, so a lost device would
    // otherwise recover by itself after one more question.
    if (cooperative.size() > 1) cooperative.pop_front();  // the last state lasts
    return next;
  }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override {
    calls.push_back("Reset");
    // Keeps the address and not the contents, so a test can tell whose parameters were passed.
    // Reading through it needs the caller's structure to be still alive.
    resetWith = parameters;
    // A successful reset throws away any answers still queued and leaves the device usable. A
    // failed one keeps the queue, so the device stays in the state it was in.
    if (resetResult == D3D_OK) cooperative.assign(1, D3D_OK);
    return resetResult;
  }
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                                  DWORD stencil) override {
    calls.push_back("Clear");
    // The arguments of the latest Clear replace those of the one before. How many there were, and
    // where they came in the frame, is seen in calls.
    clearCount = count;
    clearRects = rects;
    clearFlags = flags;
    clearColour = colour;
    clearZ = z;
    clearStencil = stencil;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginScene() override {
    // Logged before the result is known, so a refused scene still shows in the sequence and a test
    // can check that no drawing or EndScene follows it.
    calls.push_back("BeginScene");
    return beginSceneResult;
  }
  HRESULT STDMETHODCALLTYPE EndScene() override {
    calls.push_back("EndScene");
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* target, HWND window, const RGNDATA* dirty) override {
    // Any argument that is not null changes the logged text. A test that expects plain "Present"
    // therefore also checks that the whole back buffer goes to the device's own window.
    calls.push_back(source || target || window || dirty ? "Present with arguments" : "Present");
    return presentResult;
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // State and value are written as decimal numbers: turning on D3DRS_ALPHABLENDENABLE, which is
    // 27, logs "SetRenderState 27=1".
    calls.push_back("SetRenderState " + std::to_string(state) + "=" + std::to_string(value));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    calls.push_back("SetTexture " + std::to_string(stage));
    // Only stage 0 is remembered for the draws; other stages are just logged. Null is stored as
    // well, so unbinding is visible in the next Draw. Unlike a real device, this takes no
    // reference, so the texture's counts show the caller's own doing.
    if (stage == 0) bound = texture;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD format) override {
    calls.push_back("SetFVF");
    // The log has only the name of the call. The format itself is found here and in each Draw that
    // follows.
    fvf = format;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* data,
                                            UINT stride) override {
    calls.push_back("DrawPrimitiveUP");
    // The vertices are copied because the caller's array need not outlive the call, and is often a
    // local one.
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A strip or fan of n triangles has n + 2 vertices, so 2 primitives copy 4. The type is
    // recorded but does not change the amount read: the caller's array has to hold at least
    // primitives + 2 vertices of stride bytes, whatever the type.
    draws.push_back({bound, fvf, type, primitives, stride,
                     std::vector<unsigned char>(bytes, bytes + std::size_t(stride) * (primitives + 2))});
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override {
    // The size is logged before any check, so a test can follow the sizes that were tried and
    // refused as well as the one that was accepted.
    calls.push_back("CreateTexture " + std::to_string(width) + "x" + std::to_string(height));
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32. Zero
    // would pass that test and is ruled out separately.
    auto powerOfTwo = [](UINT n) { return n != 0 && (n & (n - 1)) == 0; };
    // A forced result comes first and hides the argument checks below.
    if (createTextureResult != D3D_OK) return createTextureResult;
    // Only a single level, managed A8R8G8B8 texture with no usage and no shared handle is made,
    // matching what Texture describes in GetLevelDesc. With powersOfTwoOnly set, 64x32 is accepted
    // and 64x48 refused, as on a card that lacks free texture sizes.
    if (levels != 1 || usage != 0 || format != D3DFMT_A8R8G8B8 || pool != D3DPOOL_MANAGED || shared != nullptr ||
        width == 0 || height == 0 || (powersOfTwoOnly && !(powerOfTwo(width) && powerOfTwo(height))))
      return D3DERR_INVALIDCALL;
    // Each texture is allocated by itself, so the pointers already handed out stay valid when the
    // vector grows.
    textures.push_back(std::make_unique<Texture>(width, height));
    // Has to be set here, before the caller receives the texture: code that creates and locks in
    // one go gives a test no chance to set it in between.
    textures.back()->lockResult = newTextureLockResult;
    *texture = textures.back().get();
    return D3D_OK;
  }

  // One list for all the logged methods, so their order relative to each other can be compared.
  // Methods inherited from DeviceBase refuse without adding to it.
  std::vector<std::string> calls;
  std::deque<HRESULT> cooperative;  // TestCooperativeLevel's answers; D3D_OK when empty
  // Returned by Reset, and it also decides whether the queue in cooperative is replaced by D3D_OK.
  HRESULT resetResult = D3D_OK;
  HRESULT beginSceneResult = D3D_OK;
  HRESULT presentResult = D3D_OK;
  HRESULT createTextureResult = D3D_OK;
  // Affects only textures created after it is set; those already in textures keep their own
  // lockResult.
  HRESULT newTextureLockResult = D3D_OK;
  bool powersOfTwoOnly = false;
  // Null until the first Reset. It is set even when that reset fails.
  D3DPRESENT_PARAMETERS* resetWith = nullptr;
  // The count and stencil start at 99 so that a Clear which passes zero for them can be told from
  // no Clear at all.
  DWORD clearCount = 99, clearFlags = 0, clearStencil = 99;
  const D3DRECT* clearRects = nullptr;
  D3DCOLOR clearColour = 0;
  float clearZ = 0;
  IDirect3DBaseTexture9* bound = nullptr;
  DWORD fvf = 0;
  // Grows with each DrawPrimitiveUP, in call order, and nothing here empties it between frames.
  std::vector<Draw> draws;
  // In order of creation and owned by the device. Nothing is taken out on Release, so a test can
  // look at every texture until the device itself is destroyed.
  std::vector<std::unique_ptr<Texture>> textures;
};

// A Direct3D object with a chosen display format and multisampling support, whose CreateDevice
// records its arguments and hands out device (or fails with createResult).
class Direct3D : public Direct3DBase {
 public:
  // The arguments of one CheckDeviceMultiSampleType call, less the pointer through which the
  // levels are returned.
  struct MultisampleQuestion {
    UINT adapter;
    D3DDEVTYPE type;
    D3DFORMAT format;
    BOOL windowed;
    D3DMULTISAMPLE_TYPE samples;
  };

  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    // Only the default adapter exists here, although the inherited GetAdapterCount still answers
    // zero.
    if (adapter != 0) return D3DERR_INVALIDCALL;
    *mode = {1920, 1080, 60, displayFormat};
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                                       D3DMULTISAMPLE_TYPE samples, DWORD* levels) override {
    // Noted before the answer is worked out, so a test sees which types were tried, in what order,
    // including the unsupported ones.
    asked.push_back({adapter, type, format, windowed, samples});
    // The sample type alone decides the answer; adapter, device type, format and windowed are only
    // recorded. With an empty map no type is supported, D3DMULTISAMPLE_NONE included.
    auto found = multisampleLevels.find(samples);
    if (found == multisampleLevels.end()) return D3DERR_NOTAVAILABLE;
    *levels = found->second;
    // On this path the levels were written without a null check, so a caller asking about a
    // supported type has to pass a pointer for them.
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** created) override {
    // Both records are made before the result is decided, so a refused attempt can be examined
    // too. If there are several attempts, the last one is kept.
    createdOn = {adapter, type, window, flags};
    createdWith = *parameters;
    // Tests for failure rather than for D3D_OK, so any success code still hands out the device. On
    // failure the caller's pointer is left as it was.
    if (FAILED(createResult)) return createResult;
    *created = &device;
    // Every call hands out the same embedded device and does not raise its count, which already
    // starts at one for the first caller.
    return D3D_OK;
  }

  D3DFORMAT displayFormat = D3DFMT_X8R8G8B8;
  std::map<D3DMULTISAMPLE_TYPE, DWORD> multisampleLevels;  // the supported types and their levels
  // All questions since the object was made, in order.
  std::vector<MultisampleQuestion> asked;
  HRESULT createResult = D3D_OK;
  D3DDEVICE_CREATION_PARAMETERS createdOn = {};
  // A copy of the parameters, so unlike Device's resetWith it can be read after the caller's
  // structure is gone.
  D3DPRESENT_PARAMETERS createdWith = {};
  // Held by value, so a test can set its answers before CreateDevice is ever called and read its
  // log afterwards. It lives exactly as long as this object, which must therefore outlive whatever
  // uses the device.
  Device device;
};

}  // namespace fake
