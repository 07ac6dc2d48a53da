// The DirectDraw test fixtures.
#include "ddraw_support.h"

#include "support/window_pixels.h"

namespace {

const WCHAR kClass[] = TEXT("qvDirectDrawTest");

void registerClass() {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = kClass;
  // The black background gives the client area a known colour before a test draws on it.
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&c);  // fails harmlessly once registered
}

}  // namespace

TestWindow::TestWindow(int width, int height, HWND parent) {
  registerClass();
  // A pop-up without border or caption has a client area that fills the window. At the screen's
  // origin, a pixel of the primary surface and the window's client pixel then share their
  // coordinates.
  const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
  window_ = CreateWindowExW(0, kClass, TEXT(""), style, 0, 0, width, height, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // UpdateWindow has the first paint handled at once, as no message loop runs here.
  if (window_) UpdateWindow(window_);
}

TestWindow::~TestWindow() {
  if (window_) DestroyWindow(window_);
}

std::uint32_t TestWindow::pixel(int x, int y) const { return windowPixel(window_, x, y); }

void DirectDrawTest::SetUp() {
  ASSERT_NE(nullptr, window.handle());
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
}

void DirectDrawTest::TearDown() {
  // Surfaces go before the object that made them, newest first. A test that releases them itself
  // must also clear the vector, or they would be released twice here.
  for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it) (*it)->Release();
  surfaces.clear();
  if (dd) {
    // The object leaves exclusive mode before its release, so the next test can claim it.
    dd->SetCooperativeLevel(window.handle(), DDSCL_NORMAL);
    dd->Release();
  }
  dd = nullptr;
}

void DirectDrawTest::cooperate(bool exclusive) {
  // A failed ASSERT returns from this function only: the calling test is marked as failed but runs
  // on.
  if (exclusive)
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  else
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

IDirectDrawSurface* DirectDrawTest::offscreen(int width, int height) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = DWORD(width);
  desc.dwHeight = DWORD(height);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  return created(desc);
}

IDirectDrawSurface* DirectDrawTest::primary() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  // No size is given, as a primary surface takes its own from the display.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return created(desc);
}

IDirectDrawSurface* DirectDrawTest::created(DDSURFACEDESC& desc) {
  IDirectDrawSurface* s = nullptr;
  HRESULT r = dd->CreateSurface(&desc, &s, nullptr);
  // ASSERT macros need a void function, so the failure is recorded here and null returned for the
  // caller to check.
  EXPECT_EQ(DD_OK, r);
  if (r != DD_OK) return nullptr;
  surfaces.push_back(s);
  return s;
}

DWORD DirectDrawTest::pixelAt(IDirectDrawSurface* surface, int x, int y) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  // Locking a single pixel makes lpSurface point straight at it, so no pitch is needed.
  RECT one = {x, y, x + 1, y + 1};
  if (surface->Lock(&one, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
    ADD_FAILURE() << "Lock failed";
    // The marker has bits above the low 24, so it cannot equal a value read from a surface.
    return 0xDEADBEEF;
  }
  // The mask belongs to the 32-bit case only, where the top byte carries no colour.
  DWORD value = desc.ddpfPixelFormat.dwRGBBitCount == 16 ? *static_cast<std::uint16_t*>(desc.lpSurface)
                                                         : *static_cast<std::uint32_t*>(desc.lpSurface) & 0xFFFFFF;
  surface->Unlock(desc.lpSurface);
  return value;
}

DDSURFACEDESC DirectDrawTest::describe(IDirectDrawSurface* surface) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(DD_OK, surface->GetSurfaceDesc(&desc));
  return desc;
}

DDBLTFX fillWith(DWORD pixel) {
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = pixel;
  return fx;
}
