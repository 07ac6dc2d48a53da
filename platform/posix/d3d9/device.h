// The device: presentation-parameter checks, the methods it refuses, and the software device
// that draws into a DIB section and presents it with GDI.
#pragma once

#include "../com.h"
#include "../damage.h"
#include "../include/qvwin/d3d9.h"
#include "../include/qvwin/user.h"
#include "d3d9_internal.h"
#include "raster.h"

#include <vector>

namespace qvwin::d3d9 {

// Checks presentation parameters for the device window and fills in what the application may
// leave to the runtime (a windowed back buffer's size and format, the buffer count).
HRESULT validatePresentParameters(D3DPRESENT_PARAMETERS& p, HWND window);

// The header uses these three classes only through pointers, so forward declarations are enough. A
// source file that calls into one of them, or deletes one, has to include its full definition.
class BackBuffer;
class Direct3D;
class Texture;

// The methods of IDirect3DDevice9 that our device does not implement, each with its answer.
class DeviceUnimplemented : public IDirect3DDevice9 {
 public:
  // These overrides do not cover the whole interface: methods such as Clear, Present and SetFVF
  // stay pure virtual here, so this class is abstract and only a class that adds them can be
  // created. To implement one of these methods, override it in Device. A device pointer then
  // reaches the new version by virtual dispatch, and the answer given here is no longer used.
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9*) override;
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT, UINT, IDirect3DSurface9*) override;
  // Returns void, so a caller gets no error code from this method. The two gamma ramp methods
  // below are the same, and GetNPatchMode can answer only with a float.
  void STDMETHODCALLTYPE SetCursorPosition(int, int, DWORD) override;
  // With no additional swap chains, the one made with the device is the only one an application
  // can draw to and present.
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*,
                                                      IDirect3DSwapChain9**) override;
  HRESULT STDMETHODCALLTYPE GetSwapChain(UINT, IDirect3DSwapChain9**) override;
  HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT, D3DRASTER_STATUS*) override;
  HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL) override;
  void STDMETHODCALLTYPE SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override;
  void STDMETHODCALLTYPE GetGammaRamp(UINT, D3DGAMMARAMP*) override;
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                                D3DPOOL, IDirect3DVolumeTexture9**,
                                                HANDLE*) override;
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DCubeTexture9**, HANDLE*) override;
  // Vertex and index buffers are both in this class, and so are the calls that need them:
  // DrawPrimitive, DrawIndexedPrimitive, SetStreamSource and SetIndices. Geometry therefore
  // reaches Device only through DrawPrimitiveUP and DrawIndexedPrimitiveUP, which take a pointer
  // to the application's own memory.
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL,
                                               IDirect3DVertexBuffer9**, HANDLE*) override;
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DIndexBuffer9**, HANDLE*) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                               DWORD, BOOL, IDirect3DSurface9**,
                                               HANDLE*) override;
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT, UINT, D3DFORMAT,
                                                      D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                      IDirect3DSurface9**, HANDLE*) override;
  // The copying calls stand together here: UpdateSurface, UpdateTexture, GetRenderTargetData,
  // GetFrontBufferData and StretchRect. An application cannot count on a device method to move
  // pixels from one surface to another.
  HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                                          const POINT*) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9*,
                                          IDirect3DBaseTexture9*) override;
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override;
  HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT, IDirect3DSurface9*) override;
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                                        const RECT*, D3DTEXTUREFILTERTYPE) override;
  HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override;
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL,
                                                        IDirect3DSurface9**, HANDLE*) override;
  // Device implements GetRenderTarget but not this, and CreateRenderTarget is also in this class,
  // so the application cannot direct drawing away from the back buffer.
  HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD, IDirect3DSurface9*) override;
  // Agrees with the rest of the depth handling: validatePresentParameters rejects
  // EnableAutoDepthStencil, and CheckDepthStencilMatch accepts no combination of formats.
  HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9*) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9**) override;
  // Transforms, lights and vertex shaders all belong to this class, so the application has no
  // matrix to hand over and must transform its vertices itself before a draw.
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override;
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9*) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9*) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD, const D3DLIGHT9*) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD, D3DLIGHT9*) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD, BOOL) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD, BOOL*) override;
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD, const float*) override;
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD, float*) override;
  // Without state blocks, an application that wants to restore state has to read it with
  // GetRenderState, GetTextureStageState and GetSamplerState, then set it again.
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override;
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
  HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9**) override;
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9*) override;
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9*) override;
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT, const PALETTEENTRY*) override;
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT, PALETTEENTRY*) override;
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT*) override;
  HRESULT STDMETHODCALLTYPE SetNPatchMode(float) override;
  float STDMETHODCALLTYPE GetNPatchMode() override;
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                                 UINT) override;
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*,
                                            IDirect3DVertexDeclaration9*, DWORD) override;
  // Declarations are not implemented, which leaves the FVF code given to SetFVF as the way to
  // describe a vertex layout.
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                                    IDirect3DVertexDeclaration9**) override;
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9*) override;
  HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9**) override;
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9*) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9**) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT, const float*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT, float*, UINT) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT, const int*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT, int*, UINT) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT, const BOOL*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT, BOOL*, UINT) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*,
                                            UINT*) override;
  HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT, UINT) override;
  HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT, UINT*) override;
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9*) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9**) override;
  // With pixel shaders in this class, texture and colour combining is configured through the
  // texture stage states that Device keeps.
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9*) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9**) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT, const float*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT, float*, UINT) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT, const int*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT, int*, UINT) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT, const BOOL*, UINT) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT, BOOL*, UINT) override;
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override;
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override;
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override;
  HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override;
};

// The constructor and destructor are private, so a device comes from create and cannot live on the
// stack or be deleted from outside. Direct3D::CreateDevice calls create with parameters that
// validatePresentParameters has already checked and completed, so the sizes, format and buffer
// count it receives are real values and not requests for a default.
class Device final : public DeviceUnimplemented {
 public:
  // Null when the back buffer cannot be made.
  static Device* create(Direct3D* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation,
                        const D3DPRESENT_PARAMETERS& params);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
  HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override;
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override;
  UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect,
                                    HWND hDestWindowOverride,
                                    const RGNDATA* pDirtyRegion) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer,
                                          D3DBACKBUFFER_TYPE Type,
                                          IDirect3DSurface9** ppBackBuffer) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** pp) override;
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                          D3DFORMAT Format, D3DPOOL Pool,
                                          IDirect3DTexture9** ppTexture,
                                          HANDLE* pSharedHandle) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags,
                                  D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** pp) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                            DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                            DWORD Value) override;
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
  HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* pRect) override;
  HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override;
  HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL bSoftware) override;
  BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
  // The count is of primitives, not vertices: 2 triangles take 6 vertices as a list but 4 as a
  // strip or fan. The stride is the distance in bytes from one vertex to the next.
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count,
                                            const void* data, UINT stride) override;
  // The indices count from the start of data, not from minIndex. With minIndex 4 and numVertices
  // 3, the indices may be 4, 5 and 6, and data still points at vertex 0.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex,
                                                   UINT numVertices, UINT count,
                                                   const void* indices, D3DFORMAT indexFormat,
                                                   const void* data, UINT stride) override;
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
  HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) override;

  // From the textures.
  void textureCreated(D3DPOOL pool);
  // Unlike textureCreated, this takes the pointer as well as the pool. The slots in textures_ are
  // plain pointers, which C++ does not clear when the object they point to goes away.
  void textureDestroyed(Texture* texture, D3DPOOL pool);
  D3DSURFACE_DESC backBufferDesc() const;
  // What the back buffer holds (../damage.h), and its pixels, for the test controls.
  const Damage* damage() const { return damage_; }
  // A reference to the device's own member, not a snapshot: it shows later changes and must not be
  // kept beyond the life of the device.
  const Target& target() const { return target_; }

 private:
  // Takes no presentation parameters. A constructor cannot return a failure, so the step that can
  // fail is left to allocate, which reports it as a bool.
  Device(Direct3D* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation);
  ~Device();
  bool allocate(const D3DPRESENT_PARAMETERS& params);
  void freeBuffer();
  // Needed because the arrays below start as zeros, and zero is not the Direct3D default for many
  // states: D3DRS_CULLMODE starts as D3DCULL_CCW, which is 3, and D3DRS_SRCBLEND as D3DBLEND_ONE,
  // which is 2.
  void setDefaultStates();
  // CreateDevice checks hDeviceWindow or, when that is null, the focus window, but does not write
  // its choice back into the parameters. Either stored handle may therefore be null, though not
  // both when the device is made.
  HWND window() const;
  // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET, updating the loss state.
  HRESULT status();
  // Const, so building a RasterState leaves the device's own state as it was.
  RasterState rasterState() const;
  // Works on vertices already converted to Vertex. The application's raw bytes, stride and index
  // format have no parameter here, so they must be dealt with before the call.
  HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<Vertex>& vertices);
  // Tells the record where the vertices may draw.
  void drewVertices(const RECT& clip, const std::vector<Vertex>& vertices);

  // CreateDevice hands the new device to the application without calling AddRef, so creation has
  // to leave one reference counted, which is the application's.
  com::RefCount refs_;
  // The object whose CreateDevice made this device. As a raw pointer it holds no reference by
  // itself; one has to be taken and released explicitly.
  Direct3D* d3d_;
  // The adapter, type, focus window and behavior flags from CreateDevice. The focus window can be
  // null for a windowed device that was given an hDeviceWindow.
  D3DDEVICE_CREATION_PARAMETERS creation_;
  D3DPRESENT_PARAMETERS params_{};
  // This pointer and the GDI handles below start null, so cleanup can tell what was made from what
  // was not, even when allocate stops partway.
  BackBuffer* backBuffer_ = nullptr;
  HDC memoryDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  // GDI does not delete a bitmap that is still selected into a device context, so this object must
  // be selected back into memoryDC_ before bitmap_ is deleted.
  HGDIOBJ previousBitmap_ = nullptr;
  Target target_;
  // GDI's record of the DIB section: Clear, the draws and Lock keep it true.
  Damage* damage_ = nullptr;
  SIZE screenAtReset_{};
  unsigned epoch_ = 0;
  bool needsReset_ = false;
  // One flag is enough because Direct3D scenes do not nest: a BeginScene must be matched by an
  // EndScene before the next one.
  bool inScene_ = false;
  // ShowCursor answers with the previous setting, so the old value has to be read before the new
  // one is stored.
  bool cursorShown_ = false;
  BOOL softwareVertexProcessing_ = TRUE;
  // Direct3D 9 refuses Reset while D3DPOOL_DEFAULT resources are alive, whereas managed textures
  // survive it. This is why both texture notifications carry the pool. A missed decrement would
  // block Reset for good.
  int defaultPoolTextures_ = 0;
  DWORD fvf_ = 0;
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  DWORD renderStates_[kRenderStates]{};
  // The second index runs from 0 to 32, so D3DTSS_CONSTANT, which is 32, takes the last slot.
  // Stage and type both come from the application and must be checked before they are used as
  // indices.
  DWORD stageStates_[kStages][33]{};
  // The second index runs from 0 to 13, and D3DSAMP_DMAPOFFSET, which is 13, is the highest type
  // that fits.
  DWORD samplerStates_[kSamplers][14]{};
  // One slot per texture stage, sharing its index with stageStates_. Null means that no texture is
  // set.
  Texture* textures_[kStages]{};
};

}  // namespace qvwin::d3d9
