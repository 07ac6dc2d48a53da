// The Direct3D 9 presenter: device creation with the best multisampling the adapter offers,
// the frame protocol, and the release.
#include "present/PD3DPresenter.h"

#include "present/failure.h"
#include "present/runtimes.h"
#include "sprites/screen.h"

PD3DPresenter::PD3DPresenter(HWND window) : PD3DPresenter(window, createDirect3D9()) {}

PD3DPresenter::PD3DPresenter(HWND window, IDirect3D9* direct3d) : d3d(direct3d) {
  if (!d3d) throwDeviceFailure("Direct3DCreate9(...) failed", TEXT("Direct3DCreate9 returned null"));
  D3DDISPLAYMODE mode = {};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);  // a failure leaves D3DFMT_UNKNOWN
  presentParams.BackBufferWidth = screenWidth;
  presentParams.BackBufferHeight = screenHeight;
  presentParams.BackBufferFormat = mode.Format;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // Always asked for A8R8G8B8, whatever the display format: the answer only picks the type.
  for (int samples = 16; samples >= 2; --samples) {
    DWORD levels = 0;
    const auto type = static_cast<D3DMULTISAMPLE_TYPE>(samples);
    if (d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, presentParams.Windowed,
                                        type, &levels) == D3D_OK) {
      presentParams.MultiSampleType = type;
      // A runtime that accepts a type reports at least one level; zero is taken as one.
      presentParams.MultiSampleQuality = levels > 0 ? levels - 1 : 0;
      break;
    }
  }
  const HRESULT created = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParams, &device);
  if (FAILED(created)) {
    device = nullptr;  // a failing CreateDevice need not clear its out-parameter
    release();
    throwDeviceFailure("Direct3DCreateDevice9(...) failed", TEXT("CreateDevice 0x%08x"), unsigned(created));
  }
}

PD3DPresenter::~PD3DPresenter() { release(); }

bool PD3DPresenter::restoreDevice() {
  if (!device) return false;
  const HRESULT state = device->TestCooperativeLevel();
  if (state == D3DERR_DEVICELOST) return false;
  return state != D3DERR_DEVICENOTRESET || SUCCEEDED(device->Reset(&presentParams));
}

int PD3DPresenter::beginFrame(COLORREF background) {
  if (!device) return 0;
  const D3DCOLOR colour = D3DCOLOR_XRGB(GetRValue(background), GetGValue(background), GetBValue(background));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
  return SUCCEEDED(device->BeginScene()) ? 2 : 1;
}

HRESULT PD3DPresenter::endFrame(bool sceneBegun) {
  if (!device) return D3DERR_INVALIDCALL;
  if (sceneBegun) device->EndScene();
  return device->Present(nullptr, nullptr, nullptr, nullptr);
}

void PD3DPresenter::release() {
  if (device) {
    device->Release();
    device = nullptr;
  }
  if (d3d) {
    d3d->Release();
    d3d = nullptr;
  }
}
