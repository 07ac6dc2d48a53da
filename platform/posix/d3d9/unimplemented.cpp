// The methods of IDirect3DDevice9 that our device does not implement: each refuses with
// D3DERR_INVALIDCALL (or E_NOTIMPL where the documented structure is not declared), or does
// nothing where it returns no result. Shaders can be unset, since the device is fixed-function.
#include "device.h"

namespace qvwin::d3d9 {

// Answers the device calls that have no support behind them, so that an application gets a result
// code instead of a missing method. None of these methods reads or changes device state, so they
// can be called in any order and leave the device as it was. The shader methods are the exception
// to plain refusal: unsetting a shader succeeds, and asking for the current one yields null. Only
// the two shader getters write through an out parameter; after any other call the caller's
// variable holds what it held before.
HRESULT DeviceUnimplemented::GetDeviceCaps(D3DCAPS9*) {
  return E_NOTIMPL;  // D3DCAPS9 is not part of our declarations
}

HRESULT DeviceUnimplemented::SetCursorProperties(UINT, UINT, IDirect3DSurface9*) {
  return D3DERR_INVALIDCALL;
}

void DeviceUnimplemented::SetCursorPosition(int, int, DWORD) {
}

HRESULT DeviceUnimplemented::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) {
  return D3DERR_INVALIDCALL;
}

// The out pointer is not cleared on refusal, so a caller must test the result before using or
// releasing it. The same goes for the refusing Create and Get methods below.
HRESULT DeviceUnimplemented::GetSwapChain(UINT, IDirect3DSwapChain9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetRasterStatus(UINT, D3DRASTER_STATUS*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetDialogBoxMode(BOOL) {
  return D3DERR_INVALIDCALL;
}

// Has no result to return, so the ramp is dropped without a sign to the caller.
void DeviceUnimplemented::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) {
}

// The caller's structure is not written; whatever it held before the call is still there
// afterwards.
void DeviceUnimplemented::GetGammaRamp(UINT, D3DGAMMARAMP*) {
}

HRESULT DeviceUnimplemented::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

// With neither vertex nor index buffers to be had, SetStreamSource and SetIndices below have
// nothing to bind, and the draws that read from them are refused as well.
HRESULT DeviceUnimplemented::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

// Goes with CreateTexture, which turns down render-target usage: an application cannot obtain an
// off-screen target by either route.
HRESULT DeviceUnimplemented::CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

// CreateTexture refuses depth usage too, so no depth surface can be made for
// SetDepthStencilSurface to take.
HRESULT DeviceUnimplemented::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) {
  return D3DERR_INVALIDCALL;
}

// Direct3D uses this to copy a system-memory texture into a default-pool one. As it is refused,
// default-pool texels can be filled only through LockRect, which requires the texture to be
// created with D3DUSAGE_DYNAMIC.
HRESULT DeviceUnimplemented::UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) {
  return D3DERR_INVALIDCALL;
}

// Pixels cannot be read back by this route; the BackBuffer surface has its own LockRect and GetDC.
HRESULT DeviceUnimplemented::GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetFrontBufferData(UINT, IDirect3DSurface9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) {
  return D3DERR_INVALIDCALL;
}

// Refuses every surface, including the device's own back buffer, so code that restores a saved
// target gets an error but loses nothing, as the target never changed.
HRESULT DeviceUnimplemented::SetRenderTarget(DWORD, IDirect3DSurface9*) {
  return D3DERR_INVALIDCALL;
}

// Null is refused as well, although in Direct3D it is the usual way to turn depth off.
HRESULT DeviceUnimplemented::SetDepthStencilSurface(IDirect3DSurface9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetDepthStencilSurface(IDirect3DSurface9**) {
  return D3DERR_INVALIDCALL;
}

// Set, get and multiply all refuse, so no matrix is stored and an application cannot read one
// back.
HRESULT DeviceUnimplemented::SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) {
  return D3DERR_INVALIDCALL;
}

// Materials and lights are refused together: nothing is kept from the setters, and the getters
// leave the caller's structures unwritten.
HRESULT DeviceUnimplemented::SetMaterial(const D3DMATERIAL9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetMaterial(D3DMATERIAL9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetLight(DWORD, const D3DLIGHT9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetLight(DWORD, D3DLIGHT9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::LightEnable(DWORD, BOOL) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetLightEnable(DWORD, BOOL*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetClipPlane(DWORD, const float*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetClipPlane(DWORD, float*) {
  return D3DERR_INVALIDCALL;
}

// Recording a block with BeginStateBlock and EndStateBlock is refused too, so an application must
// save and restore the states it changes itself.
HRESULT DeviceUnimplemented::CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::BeginStateBlock() {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::EndStateBlock(IDirect3DStateBlock9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetClipStatus(const D3DCLIPSTATUS9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetClipStatus(D3DCLIPSTATUS9*) {
  return D3DERR_INVALIDCALL;
}

// No texture could use a palette, because CreateTexture accepts only the two 32-bit formats.
HRESULT DeviceUnimplemented::SetPaletteEntries(UINT, const PALETTEENTRY*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetPaletteEntries(UINT, PALETTEENTRY*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetCurrentTexturePalette(UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetCurrentTexturePalette(UINT*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetNPatchMode(float) {
  return D3DERR_INVALIDCALL;
}

// Returns a float, so it has no way to report an error; 0 is Direct3D's value for N-patches being
// off, which agrees with SetNPatchMode refusing every value.
float DeviceUnimplemented::GetNPatchMode() {
  return 0.0f;
}

// Direct3D takes the vertices for this call from the bound stream, and SetStreamSource never binds
// one.
HRESULT DeviceUnimplemented::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) {
  return D3DERR_INVALIDCALL;
}

// No declaration object can be created, so SetVertexDeclaration has none to accept; it refuses
// null as well.
HRESULT DeviceUnimplemented::CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetVertexDeclaration(IDirect3DVertexDeclaration9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetVertexDeclaration(IDirect3DVertexDeclaration9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) {
  return D3DERR_INVALIDCALL;
}

// Null succeeds because it asks for the state the device is already in. Code that clears shaders
// before fixed-function drawing therefore runs unchanged, while a real shader is refused.
HRESULT DeviceUnimplemented::SetVertexShader(IDirect3DVertexShader9* shader) {
  return shader ? D3DERR_INVALIDCALL : D3D_OK;  // fixed function only
}

// Success with a null shader means that none is set. The caller has no reference to release.
HRESULT DeviceUnimplemented::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  return D3D_OK;
}

// The constant setters and getters refuse whatever the register or count, even though unsetting a
// shader succeeds; a caller should not take that success as shader support.
HRESULT DeviceUnimplemented::SetVertexShaderConstantF(UINT, const float*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetVertexShaderConstantF(UINT, float*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetVertexShaderConstantI(UINT, const int*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetVertexShaderConstantI(UINT, int*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetVertexShaderConstantB(UINT, const BOOL*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetVertexShaderConstantB(UINT, BOOL*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetStreamSourceFreq(UINT, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetStreamSourceFreq(UINT, UINT*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetIndices(IDirect3DIndexBuffer9*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetIndices(IDirect3DIndexBuffer9**) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) {
  return D3DERR_INVALIDCALL;
}

// Follows the same rule as SetVertexShader, so both stages can be cleared in one sequence without
// an error.
HRESULT DeviceUnimplemented::SetPixelShader(IDirect3DPixelShader9* shader) {
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT DeviceUnimplemented::GetPixelShader(IDirect3DPixelShader9** shader) {
  // The null check comes first because the next step writes through the pointer.
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  return D3D_OK;
}

HRESULT DeviceUnimplemented::SetPixelShaderConstantF(UINT, const float*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetPixelShaderConstantF(UINT, float*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetPixelShaderConstantI(UINT, const int*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetPixelShaderConstantI(UINT, int*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::SetPixelShaderConstantB(UINT, const BOOL*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::GetPixelShaderConstantB(UINT, BOOL*, UINT) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceUnimplemented::DeletePatch(UINT) {
  return D3DERR_INVALIDCALL;
}

// Direct3D applications may pass a null out pointer just to ask whether a query type is supported;
// the refusal answers that with no for every type.
HRESULT DeviceUnimplemented::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) {
  return D3DERR_INVALIDCALL;
}

}  // namespace qvwin::d3d9
