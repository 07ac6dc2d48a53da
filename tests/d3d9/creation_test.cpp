// The Direct3D object and device creation: the adapter, multisampling, and the documented
// parameter checks of CreateDevice, among them the top-level focus window of full screen.
#include "d3d9_support.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

using CreationTest = D3D9Test;

// The desktop size from GetSystemMetrics is the yardstick, so the test holds at any screen
// resolution; only the 32-bit format is fixed.
TEST_F(CreationTest, AdapterShowsTheScreenIn32BitColour) {
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, UINT(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(mode.Height, UINT(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_GE(d3d->GetAdapterCount(), 1u);
  // Adapters are numbered from 0, so the count itself is the first number out of range: with one
  // adapter, 1 must be refused.
  EXPECT_EQ(d3d->GetAdapterDisplayMode(d3d->GetAdapterCount(), &mode), D3DERR_INVALIDCALL);
}

TEST_F(CreationTest, NoMultisamplingNeededAndNoneOffered) {
  // Starts at 0, so the check for at least one quality level passes only if the call has written
  // the value.
  DWORD levels = 0;
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8,
                                            FALSE, D3DMULTISAMPLE_NONE, &levels),
            D3D_OK);
  EXPECT_GE(levels, 1u);
#ifndef _WIN32
  // Our device has one sample per pixel; a GPU under Wine may offer more.
  for (int n = 2; n <= 16; ++n)
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                              D3DFMT_A8R8G8B8, FALSE, D3DMULTISAMPLE_TYPE(n),
                                              &levels),
              D3DERR_NOTAVAILABLE)
        << n;
#endif
}

TEST_F(CreationTest, TheSaversFullScreenDeviceIsCreated) {
  HWND w = createWindow();
  ASSERT_NE(w, nullptr);
  IDirect3DDevice9* device = nullptr;
  HRESULT hr = createDevice(w, fullScreenParameters(), &device);
  // Skips only when creation failed and a reason was recorded in deviceUnavailable; a failure
  // without a recorded reason goes on to the assertion and fails the test.
  if (FAILED(hr) && !deviceUnavailable.empty()) GTEST_SKIP() << deviceUnavailable;
  ASSERT_EQ(hr, D3D_OK);
  D3DDEVICE_CREATION_PARAMETERS creation{};
  ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
  EXPECT_EQ(creation.hFocusWindow, w);
  EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  IDirect3D9* parent = nullptr;
  ASSERT_EQ(device->GetDirect3D(&parent), D3D_OK);
  EXPECT_EQ(parent, d3d);
  // GetDirect3D added a reference to the fixture's own object; giving it back keeps that object's
  // count balanced.
  parent->Release();
  // Release returns the references that remain, so 0 shows that nothing in this test still holds
  // the device.
  EXPECT_EQ(device->Release(), 0u);
}

// Each case breaks one thing of a valid full-screen creation.
TEST_F(CreationTest, CreateDeviceRefusesInvalidParameters) {
  HWND w = createWindow();
  // WS_CHILD with w as parent makes a window that is not top-level, which the child window case
  // below passes as the focus window.
  HWND child = CreateWindowExW(0, TEXT("qvD3D9Test"), TEXT(""), WS_CHILD | WS_VISIBLE, 0, 0, 100, 80,
                               w, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  struct Case {
    const char* name;
    // The arguments come by reference, so a case alters just what it names and the rest of the
    // call stays valid.
    std::function<void(UINT& adapter, HWND& focus, DWORD& behavior, D3DPRESENT_PARAMETERS& p)> change;
    HRESULT want;
  };
  // The adapter case relies on the machine having fewer than eight adapters, since number 7 must
  // not exist.
  const Case cases[] = {
      {"adapter beyond the last", [](UINT& a, HWND&, DWORD&, D3DPRESENT_PARAMETERS&) { a = 7; },
       D3DERR_INVALIDCALL},
      {"no swap effect", [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT(0); },
       D3DERR_INVALIDCALL},
      {"four back buffers",
       [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 4; },
       D3DERR_INVALIDCALL},
      {"copy with two back buffers",
       [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) {
         // The copy swap effect allows a single back buffer. Two are legal with other effects, so
         // it is the combination that must be refused.
         p.SwapEffect = D3DSWAPEFFECT_COPY;
         p.BackBufferCount = 2;
       },
       D3DERR_INVALIDCALL},
      {"full screen of no size",
       [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = p.BackBufferHeight = 0; },
       D3DERR_INVALIDCALL},
#ifndef _WIN32
      // Wine lets these through; Windows refuses them, and so do we.
      {"no window at all",
       [](UINT&, HWND& f, DWORD&, D3DPRESENT_PARAMETERS& p) {
         // Both handles are cleared, so neither the focus window nor the device window is left to
         // present to.
         f = nullptr;
         p.hDeviceWindow = nullptr;
       },
       D3DERR_INVALIDCALL},
      {"two vertex processing flags",
       [](UINT&, HWND&, DWORD& b, D3DPRESENT_PARAMETERS&) {
         // Exactly one vertex processing mode must be chosen; this case sets two and the next one
         // sets none.
         b = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING;
       },
       D3DERR_INVALIDCALL},
      {"no vertex processing flag",
       [](UINT&, HWND&, DWORD& b, D3DPRESENT_PARAMETERS&) { b = 0; }, D3DERR_INVALIDCALL},
      {"full screen over a child window",
       [child](UINT&, HWND& f, DWORD&, D3DPRESENT_PARAMETERS&) { f = child; }, D3DERR_INVALIDCALL},
      {"full screen of another size",
       [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth -= 1; },
       D3DERR_INVALIDCALL},
      {"multisampling",
       [](UINT&, HWND&, DWORD&, D3DPRESENT_PARAMETERS& p) {
         p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
       },
       D3DERR_INVALIDCALL},
#endif
  };
  for (const Case& c : cases) {
    UINT adapter = D3DADAPTER_DEFAULT;
    HWND focus = w;
    DWORD behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Built anew for each case, because both the change and CreateDevice itself can write to the
    // structure, and one case's edits must not reach the next.
    D3DPRESENT_PARAMETERS p = fullScreenParameters();
    c.change(adapter, focus, behavior, p);
    // A non-null marker that is never dereferenced. Starting from null, the later check for null
    // would pass even if CreateDevice had not touched the pointer.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, focus, behavior, &p, &device), c.want)
        << c.name;
#ifndef _WIN32
    EXPECT_EQ(device, nullptr) << c.name;  // Wine leaves the pointer as it was
#endif
    // Reached with a real device only when a case wrongly succeeded; releasing it keeps that
    // device from disturbing the cases that follow.
    if (device && device != reinterpret_cast<IDirect3DDevice9*>(1)) device->Release();
  }
#ifndef _WIN32
  // Wine writes through these null pointers.
  D3DPRESENT_PARAMETERS p = fullScreenParameters();
  // The parameters are valid here, so the missing output pointer alone must cause the refusal; the
  // second call omits the parameters too.
  EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, nullptr),
            D3DERR_INVALIDCALL);
#endif
}

TEST_F(CreationTest, WindowedDeviceTakesTheClientSizeWhenGivenNone) {
  HWND w = createWindow(120, 90);
  // Zeroed fields leave size, format and buffer count for CreateDevice to choose, and with no
  // device window the focus window w is used.
  D3DPRESENT_PARAMETERS p{};
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
  ASSERT_EQ(hr, D3D_OK);
  // CreateDevice writes its choices back into p: the 0 by 0 size becomes the 120 by 90 client
  // area, and a back buffer count of 0 becomes 1.
  EXPECT_EQ(p.BackBufferWidth, 120u);
  EXPECT_EQ(p.BackBufferHeight, 90u);
  EXPECT_NE(p.BackBufferFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(device->Release(), 0u);
}

TEST_F(CreationTest, InterfacesHaveTheDocumentedIdentifiers) {
  // The identifiers are spelled out here rather than taken from the headers, so a wrong constant
  // in a header shows up as a mismatch.
  const IID device9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
  const IID texture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
  const IID direct3d9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
  EXPECT_TRUE(IsEqualGUID(IID_IDirect3DDevice9, device9));
  EXPECT_TRUE(IsEqualGUID(IID_IDirect3DTexture9, texture9));
  EXPECT_TRUE(IsEqualGUID(IID_IDirect3D9, direct3d9));
  void* same = nullptr;
  ASSERT_EQ(d3d->QueryInterface(direct3d9, &same), S_OK);
  EXPECT_EQ(same, static_cast<void*>(d3d));
  // QueryInterface returned the same object with one more reference, which is dropped here through
  // d3d.
  d3d->Release();
}

#ifndef _WIN32
// The saver's fallback chain depends on these failures, which only our layer can stage.
TEST_F(CreationTest, StagedCreationFailures) {
  qvtest::D3DFailures f;
  f.create = true;
  qvtest::setD3DFailures(f);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  // Resetting the structure first turns the create failure off, so the next step stages a device
  // failure alone.
  f = {};
  f.createDevice = true;
  qvtest::setD3DFailures(f);
  HWND w = createWindow();
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(createDevice(w, fullScreenParameters(), &device), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  // Clearing the staged failures lets the last check fail for its SDK version only, and keeps them
  // from later tests. The checks before it are all EXPECT, so a failed one still reaches this
  // line.
  qvtest::setD3DFailures({});
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
}
#endif

}  // namespace
