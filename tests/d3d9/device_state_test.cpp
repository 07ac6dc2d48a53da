// The device's states: scenes and their nesting errors, Clear's checks, the documented default
// states and their return after Reset, loss and Reset, and Present reaching the window.
#include "d3d9_support.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

// Checks the result codes and states of a full-screen device in and out of scenes, across Reset
// and while it is lost. SetUp opens a window of the screen's size, creates the device from params
// and keeps both, so that a test can pass the same params to Reset or act on the window. The loss
// tests run outside Windows only, where qvtest calls force a loss, demand a Reset or change the
// screen size. TearDown lifts a forced loss, then releases the device, then lets the base fixture
// release d3d and destroy the window.
class DeviceStateTest : public D3D9Test {
 protected:
  void SetUp() override {
    D3D9Test::SetUp();
    window = createWindow();
    params = fullScreenParameters();
    HRESULT hr = createDevice(window, params, &device);
    // The skip keeps the test body from running, so the tests use device without a null check.
    // TearDown still runs and has to cope with null.
    if (FAILED(hr)) GTEST_SKIP() << "no full-screen Direct3D 9 device here: " << std::hex << hr;
  }
  void TearDown() override {
#ifndef _WIN32
    // The call names no device, so a loss left forced could reach the next test.
    // LostDeviceIgnoresDrawing ends with it still on, as does a test stopped by a fatal assertion.
    qvtest::setD3DDevicesLost(false);
#endif
    if (device) {
      // A count of 0 shows that the test kept no reference. This comes before the base TearDown,
      // which expects d3d to have no user left.
      EXPECT_EQ(device->Release(), 0u);
    }
    D3D9Test::TearDown();
  }

  HWND window = nullptr;
  D3DPRESENT_PARAMETERS params{};
  IDirect3DDevice9* device = nullptr;
};

TEST_F(DeviceStateTest, ScenesDoNotNest) {
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  // The refused call leaves the first scene open: one EndScene then closes it, and a second one
  // fails.
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStateTest, ClearChecksItsArguments) {
  // Nothing to clear but the target: the device has no depth or stencil buffer.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
#ifndef _WIN32
  // A count of 2 without an array of rectangles is contradictory, while 0 with null means the
  // whole target.
  EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // Wine: D3D_OK
#endif
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
}

TEST_F(DeviceStateTest, DocumentedDefaultStatesReturnAfterReset) {
  struct RenderCase {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // D3DRS_ZENABLE starts as FALSE because params asks for no automatic depth buffer; with one,
  // Direct3D starts it as TRUE.
  const RenderCase render[] = {
      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},  {D3DRS_ZENABLE, D3DZB_FALSE},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_COLORWRITEENABLE, 0xF},
  };
  struct StageCase {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  const StageCase stage0[] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {D3DTSS_COLORARG2, D3DTA_CURRENT}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
  };
  auto expectDefaults = [&](const char* when) {
    for (const RenderCase& c : render) {
      // No expected value equals 0xDEAD, so a getter that reports D3D_OK without writing its
      // result fails the comparison.
      DWORD v = 0xDEAD;
      EXPECT_EQ(device->GetRenderState(c.state, &v), D3D_OK);
      EXPECT_EQ(v, c.value) << when << ", render state " << c.state;
    }
    for (const StageCase& c : stage0) {
      DWORD v = 0xDEAD;
      EXPECT_EQ(device->GetTextureStageState(0, c.type, &v), D3D_OK);
      EXPECT_EQ(v, c.value) << when << ", stage 0 state " << c.type;
    }
    DWORD v = 0;
    // A disabled stage 1 ends the texture cascade, so by default only stage 0 shapes the colour.
    device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_DISABLE)) << when;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP)) << when;
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_POINT)) << when;
  };
  expectDefaults("after creation");
  // Four states move off their defaults, or a Reset that restored nothing would pass the second
  // check too.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  DWORD v = 0;
  // Reading one state back shows that the setters took effect before Reset is asked to undo them.
  device->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_SRCALPHA));
  ASSERT_EQ(device->Reset(&params), D3D_OK);
  expectDefaults("after Reset");
}

#ifndef _WIN32
// Wine draws outside a scene as well.
TEST_F(DeviceStateTest, DrawingNeedsAScene) {
  SpriteVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                          {0, 8, 0, 1, 0xFFFFFFFF, 0, 1}, {8, 8, 0, 1, 0xFFFFFFFF, 1, 1}};
  // The format is set once and holds for both draws. The two calls are identical, so only
  // BeginScene can account for the different results.
  device->SetFVF(kSpriteFvf);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex)),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex)), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
}
#endif

TEST_F(DeviceStateTest, PresentShowsTheFrame) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3366CC, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // The scene is empty, so the colour expected in the window comes from Clear alone.
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
#ifndef _WIN32
  qvtest::WindowPixels shown = qvtest::readWindowPixels(window);
  ASSERT_EQ(shown.width, int(params.BackBufferWidth));
  // A sparse grid stands for the whole window: at 640 by 480 it has 5 rows and 8 columns, 40
  // pixels in place of 307200. The first mismatch ends the test.
  for (int y = 0; y < shown.height; y += 97)
    for (int x = 0; x < shown.width; x += 89) ASSERT_EQ(shown.at(x, y), 0x3366CCu) << x << "," << y;
  // Exclusive full screen presents the whole buffer to the whole window, nothing else (Wine
  // presents the part).
  RECT part{0, 0, 10, 10};
  EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
#endif
}

#ifndef _WIN32
TEST_F(DeviceStateTest, LostWhileForcedThenNeedsReset) {
  qvtest::setD3DDevicesLost(true);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Reset cannot succeed while the loss lasts, so a program has to wait for D3DERR_DEVICENOTRESET
  // before it tries.
  EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  qvtest::setD3DDevicesLost(false);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Asked twice on purpose: the query does not clear the condition, only a successful Reset does.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&params), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceStateTest, RequiredResetWithoutLoss) {
  qvtest::requireD3DDeviceReset();
  // The device goes straight to D3DERR_DEVICENOTRESET, without reporting D3DERR_DEVICELOST first.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&params), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

// A full-screen device cannot show a window that is hidden; once it is shown again, the
// device wants a Reset.
TEST_F(DeviceStateTest, LostWhileItsWindowIsHidden) {
  ShowWindow(window, SW_HIDE);
  // Nothing is presented in this test, so TestCooperativeLevel has to notice the window's
  // visibility by itself.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ShowWindow(window, SW_SHOW);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&params), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

// The screen changed under a full-screen device: it needs a Reset, and one to the new size.
TEST_F(DeviceStateTest, ScreenSizeChangeNeedsResetToTheNewSize) {
  qvtest::setScreenSize(int(params.BackBufferWidth) + 64, int(params.BackBufferHeight));
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // params still holds the old width, 64 less than the screen's, so it is refused. The refusal
  // does not prevent the next Reset, which has the matching size.
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
  D3DPRESENT_PARAMETERS bigger = params;
  bigger.BackBufferWidth += 64;
  EXPECT_EQ(device->Reset(&bigger), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // The checks above are all EXPECT, which carry on after a failure, so this call is reached
  // whatever they find.
  qvtest::setScreenSize(0, 0);
}

// While lost, drawing calls succeed and draw nothing.
TEST_F(DeviceStateTest, LostDeviceIgnoresDrawing) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  // Presenting black while the device works gives the window a known content to compare with at
  // the end.
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  qvtest::setD3DDevicesLost(true);
  // Clear and the scene calls report D3D_OK during a loss, unlike Present and Reset in
  // LostWhileForcedThenNeedsReset.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(qvtest::readWindowPixels(window).at(5, 5), 0u);
}
#endif

}  // namespace
