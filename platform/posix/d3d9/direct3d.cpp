// Direct3DCreate9 and the Direct3D object: one HAL adapter showing the primary screen in
// X8R8G8B8, no multisampling, no depth formats; device creation with its parameter checks.
#include "d3d9_internal.h"
#include "device.h"
#include "direct3d.h"

#include <algorithm>
#include <new>

namespace qvwin::d3d9 {

// The static is built on the first call, so it is ready however early it is asked for. Callers
// share one object by reference: a failure switched on through it is seen by Direct3DCreate9 and
// CreateDevice.
Hooks& hooks() {
  static Hooks h;
  return h;
}

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero only if no
// other bit is set: 8 & 7 is 0, but 6 & 5 is 4. Zero would also pass that test and is excluded
// first.
bool isPowerOfTwo(UINT n) { return n != 0 && (n & (n - 1)) == 0; }

// Asks for the screen size on every call instead of caching it, so a full-screen request is
// compared with the size at that moment.
D3DDISPLAYMODE currentMode() {
  D3DDISPLAYMODE m;
  m.Width = UINT(GetSystemMetrics(SM_CXSCREEN));
  m.Height = UINT(GetSystemMetrics(SM_CYSCREEN));
  m.RefreshRate = kRefreshRate;
  m.Format = D3DFMT_X8R8G8B8;
  return m;
}

namespace {

// The one list of formats shared by the device, texture, surface, multisample and conversion
// checks. A format added here is accepted by all of them and by validatePresentParameters.
bool isBackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

}  // namespace

HRESULT Direct3D::QueryInterface(REFIID riid, void** ppv) {
  return com::queryInterface<&IID_IDirect3D9>(static_cast<IDirect3D9*>(this), riid, ppv);
}

ULONG Direct3D::AddRef() { return refs_.addRef(); }

ULONG Direct3D::Release() {
  // The count is kept in a local because refs_ is gone after delete this, and the return value
  // must not read it.
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT Direct3D::RegisterSoftwareDevice(void*) { return D3DERR_INVALIDCALL; }

UINT Direct3D::GetAdapterCount() { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) { return E_NOTIMPL; }

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  return adapter == 0 && format == D3DFMT_X8R8G8B8 ? 1 : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                   D3DDISPLAYMODE* pMode) {
  if (adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  // The format is tested before the mode number, so an unsupported format gives
  // D3DERR_NOTAVAILABLE for any mode, while mode 1 of X8R8G8B8 gives D3DERR_INVALIDCALL. That
  // matches the count of 1 from GetAdapterModeCount.
  if (format != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
  if (mode != 0) return D3DERR_INVALIDCALL;
  *pMode = currentMode();
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) {
  if (adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  *pMode = currentMode();
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  // The checks keep two answers apart: D3DERR_INVALIDCALL for an adapter that does not exist,
  // D3DERR_NOTAVAILABLE for a proper question about something the adapter does not offer.
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || adapterFormat != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
  if (isBackBufferFormat(backBufferFormat)) return D3D_OK;
  // An unknown format passes only for a window, where validatePresentParameters replaces it with
  // the screen's format. In full screen it is not replaced and device creation fails.
  return windowed && backBufferFormat == D3DFMT_UNKNOWN ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT format) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || adapterFormat != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
  if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE)
    return D3DERR_NOTAVAILABLE;
  // Masks out D3DUSAGE_DYNAMIC and refuses if any other bit remains. A usage of 0 passes, while
  // dynamic combined with D3DUSAGE_RENDERTARGET does not.
  if (usage & ~DWORD(D3DUSAGE_DYNAMIC)) return D3DERR_NOTAVAILABLE;
  return isBackBufferFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                             BOOL, D3DMULTISAMPLE_TYPE samples,
                                             DWORD* qualityLevels) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !isBackBufferFormat(format) || samples != D3DMULTISAMPLE_NONE)
    return D3DERR_NOTAVAILABLE;
  // The pointer is optional, and it is written only on success. One level means that 0 is the only
  // quality to ask for.
  if (qualityLevels) *qualityLevels = 1;
  return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                         D3DFORMAT) {
  return adapter != 0 ? D3DERR_INVALIDCALL : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                              D3DFORMAT target) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  return isBackBufferFormat(source) && isBackBufferFormat(target) ? D3D_OK
                                                                  : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) { return E_NOTIMPL; }

HMONITOR Direct3D::GetAdapterMonitor(UINT) { return nullptr; }

// Fills in what the application may leave to the runtime, and says whether the rest is valid.
HRESULT validatePresentParameters(D3DPRESENT_PARAMETERS& p, HWND window) {
  if (!window || !IsWindow(window)) return D3DERR_INVALIDCALL;
  // The valid effects run from 1 to 3, so a structure that was zeroed and never given a swap
  // effect is refused.
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  // A count of 0 passes here because it becomes 1 at the end, which is the number a copy swap
  // chain may have.
  if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;  // we offer no depth format
  if (p.Flags & ~DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL |
                       D3DPRESENTFLAG_DEVICECLIP | D3DPRESENTFLAG_VIDEO))
    return D3DERR_INVALIDCALL;
  const D3DDISPLAYMODE mode = currentMode();
  if (p.Windowed) {
    if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
        p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p.PresentationInterval != DWORD(D3DPRESENT_INTERVAL_IMMEDIATE))
      return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = mode.Format;
    // Each dimension is filled in separately: a request of 640 by 0 in an 800 by 600 client area
    // becomes 640 by 600. An empty client area, as in a minimized window, gives 1 instead of 0, so
    // the back buffer always has a pixel.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
      RECT client{};
      GetClientRect(window, &client);
      if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
      if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
    }
    // Comes after the filling in, so a size taken from the client area is held to the limit too.
    if (p.BackBufferWidth > kMaxTextureSize || p.BackBufferHeight > kMaxTextureSize)
      return D3DERR_INVALIDCALL;
  } else {
    // Exclusive full screen: a top-level window, and the one mode the adapter has.
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return D3DERR_INVALIDCALL;
    // Sizes are not filled in for full screen, so a zero width or height fails this comparison.
    if (p.BackBufferWidth != mode.Width || p.BackBufferHeight != mode.Height)
      return D3DERR_INVALIDCALL;
    if (p.FullScreen_RefreshRateInHz != 0 && p.FullScreen_RefreshRateInHz != mode.RefreshRate)
      return D3DERR_INVALIDCALL;
    DWORD interval = p.PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_TWO && interval != D3DPRESENT_INTERVAL_THREE &&
        interval != D3DPRESENT_INTERVAL_FOUR && interval != DWORD(D3DPRESENT_INTERVAL_IMMEDIATE))
      return D3DERR_INVALIDCALL;
  }
  // Has to follow the windowed branch, which may just have replaced D3DFMT_UNKNOWN.
  if (!isBackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = nullptr;
  if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                       D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one of the three flags must be set. None leaves 0 and two leave a combined value, and
  // neither equals any of the constants.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  if (focus && !IsWindow(focus)) return D3DERR_INVALIDCALL;
  HWND window = params->hDeviceWindow ? params->hDeviceWindow : focus;
  // Full screen needs a top-level focus window; the device window may then be another.
  if (!params->Windowed && (!focus || (GetWindowLongW(focus, GWL_STYLE) & WS_CHILD)))
    return D3DERR_INVALIDCALL;
  // Validation may change some fields and then fail, so it works on a copy. The application's
  // structure is updated only once the device exists.
  D3DPRESENT_PARAMETERS checked = *params;
  HRESULT hr = validatePresentParameters(checked, window);
  if (FAILED(hr)) return hr;
  // Placed after the checks, so a forced failure does not hide the error that a bad request would
  // get.
  if (hooks().failures.createDevice) return D3DERR_NOTAVAILABLE;
  D3DDEVICE_CREATION_PARAMETERS creation{adapter, type, focus, behavior};
  Device* device = Device::create(this, creation, checked);
  if (!device) return D3DERR_OUTOFVIDEOMEMORY;
  *params = checked;
  *ppDevice = device;
  return D3D_OK;
}

}  // namespace qvwin::d3d9

using namespace qvwin::d3d9;

// COM compares all 16 bytes of an identifier. Programs carry the published values, so a changed
// byte here would make their QueryInterface calls fail.
const IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D,
                            {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
const IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD,
                                  {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
const IID IID_IDirect3DResource9 = {0x05EEC05D, 0x8F7D, 0x4362,
                                    {0xB9, 0x99, 0xD1, 0xBA, 0xF3, 0x57, 0xC7, 0x04}};
const IID IID_IDirect3DBaseTexture9 = {0x580CA87E, 0x1D3C, 0x4D54,
                                       {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
const IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00,
                                   {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
const IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A,
                                   {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION || hooks().failures.create) return nullptr;
  // The nothrow form turns a lack of memory into a null result, which callers of this function
  // already have to handle, instead of an exception. No AddRef follows, so a new object must start
  // with the caller's reference counted.
  return new (std::nothrow) Direct3D;
}
