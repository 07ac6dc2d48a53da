// The shared fixture of the Direct3D 9 tests.
#include "d3d9_support.h"

#include <cstdlib>
#include <cstring>

// Gives each test its Direct3D object, windows, devices and textures, and reads the drawn pixels
// back for comparison. SetUp must run first, because the device and full-screen helpers call
// through the interface it creates. createWindowedDevice joins a new window to windowed parameters
// whose lockable back buffer is what readBackBuffer later locks. The fixture owns the windows and
// destroys them in TearDown, while devices and textures belong to the test, which must release
// them before then.
std::string D3D9Test::deviceUnavailable;

namespace {

const WCHAR* className() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEXT("qvD3D9Test");
    RegisterClassW(&wc);
    registered = true;
  }
  return TEXT("qvD3D9Test");
}

}  // namespace

void pumpMessages() {
  MSG msg;
  // The null window takes messages for every window of this thread, and the loop ends when the
  // queue is empty instead of waiting.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool closeColour(std::uint32_t a, std::uint32_t b, int tolerance) {
  // Shifts 0, 8 and 16 compare blue, green and red; the top byte is ignored. With tolerance 2,
  // 0x204060 and 0x204163 fail at once, as blue differs by 3.
  for (int shift = 0; shift < 24; shift += 8) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

void D3D9Test::SetUp() {
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
}

void D3D9Test::TearDown() {
  if (d3d) {
    // A live device holds a reference to this object, so a count above zero reveals a leak.
    EXPECT_EQ(d3d->Release(), 0u) << "a device or texture was not released";
  }
  d3d = nullptr;
  for (HWND w : windows_) DestroyWindow(w);
  windows_.clear();
  pumpMessages();
}

HWND D3D9Test::createWindow(int width, int height) {
  if (width == 0) width = GetSystemMetrics(SM_CXSCREEN);
  if (height == 0) height = GetSystemMetrics(SM_CYSCREEN);
  // A popup has no border or caption, so its client area is the full requested size.
  HWND w = CreateWindowExW(0, className(), TEXT("d3d9 test"), WS_POPUP | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (w) windows_.push_back(w);
  pumpMessages();
  return w;
}

D3DPRESENT_PARAMETERS D3D9Test::fullScreenParameters() const {
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = mode.Width;
  p.BackBufferHeight = mode.Height;
  p.BackBufferFormat = mode.Format;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = FALSE;
  return p;
}

HRESULT D3D9Test::createDevice(HWND focus, D3DPRESENT_PARAMETERS params,
                               IDirect3DDevice9** device, DWORD behavior) {
  // CreateDevice may fill in fields of the parameters; it does so in this by-value copy, and the
  // caller's struct stays as it was.
  return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focus, behavior, &params, device);
}

D3DPRESENT_PARAMETERS D3D9Test::windowedParameters(int width, int height) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = UINT(width);
  p.BackBufferHeight = UINT(height);
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  // Without this flag the back buffer cannot be locked and readBackBuffer would return no pixels.
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return p;
}

IDirect3DDevice9* D3D9Test::createWindowedDevice(int width, int height) {
  HWND w = createWindow(width, height);
  IDirect3DDevice9* device = nullptr;
  HRESULT hr = createDevice(w, windowedParameters(width, height), &device);
  if (FAILED(hr)) {
    char text[96];
    std::snprintf(text, sizeof text, "no Direct3D 9 device here: CreateDevice gave 0x%08lX",
                  static_cast<unsigned long>(hr));
    deviceUnavailable = text;
    return nullptr;
  }
  return device;
}

IDirect3DTexture9* D3D9Test::createTexture(IDirect3DDevice9* device, UINT width, UINT height,
                                           const std::function<std::uint32_t(int, int)>& texel,
                                           D3DFORMAT format) {
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture,
                                   nullptr)))
    return nullptr;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return nullptr;
  }
  // Texels are requested row by row, left to right, so a seeded generator behind the function
  // gives the same texture each time.
  for (UINT j = 0; j < height; ++j) {
    // Pitch counts bytes and may exceed width * 4, so the row offset is added before the cast.
    // Each texel is written as four bytes, which requires a 32-bit format.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) +
                                                 std::size_t(j) * locked.Pitch);
    for (UINT i = 0; i < width; ++i) row[i] = texel(int(i), int(j));
  }
  texture->UnlockRect(0);
  return texture;
}

void D3D9Test::drawQuad(IDirect3DDevice9* device, float x, float y, float width, float height,
                        D3DCOLOR diffuse, float u, float v) {
  // As the saver draws a sprite: pixel centres sit on integers, so the quad starts half a
  // pixel up and left of its first pixel.
  const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + width, y1 = y0 + height;
  // Strip order is top-left, top-right, bottom-left, bottom-right, which winds clockwise and
  // survives D3DCULL_CCW. With x = 3 and width = 8 the edges are 2.5 and 10.5, covering pixels 3
  // to 10.
  SpriteVertex quad[4] = {{x0, y0, 0, 1, diffuse, 0, 0},
                          {x1, y0, 0, 1, diffuse, u, 0},
                          {x0, y1, 0, 1, diffuse, 0, v},
                          {x1, y1, 0, 1, diffuse, u, v}};
  device->SetFVF(kSpriteFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

Pixels D3D9Test::readBackBuffer(IDirect3DDevice9* device) {
  Pixels out;
  IDirect3DSurface9* surface = nullptr;
  // On failure here or at the lock, the result stays empty with width and height 0.
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) return out;
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    out.width = int(desc.Width);
    out.height = int(desc.Height);
    out.data.resize(std::size_t(out.width) * out.height);
    for (int j = 0; j < out.height; ++j) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const BYTE*>(locked.pBits) + std::size_t(j) * locked.Pitch);
      // The top byte of X8R8G8B8 has no defined value, so it is masked off to let buffers compare
      // equal by colour alone.
      for (int i = 0; i < out.width; ++i) out.data[std::size_t(j) * out.width + i] = row[i] & 0xFFFFFF;
    }
    surface->UnlockRect();
  }
  // GetBackBuffer added a reference, which must be dropped even when the lock failed, or the
  // device could not be fully released.
  surface->Release();
  return out;
}
