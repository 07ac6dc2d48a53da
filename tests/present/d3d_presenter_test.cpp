// The Direct3D 9 presenter against recording fakes of the Direct3D object and device: the
// presentation parameters, the multisampling choice, the frame protocol and the release.
#include "present/PD3DPresenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "present/fake_d3d9.h"
#include "sprites/screen.h"

namespace {

using Calls = std::vector<std::string>;

// Any handle: only the fakes see it.
HWND const someWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242));

// The fixture gives each test a fresh recording fake and a known screen size. A test must create
// its presenter after SetUp, since the back buffer size expected below, 640 x 480, comes from
// these globals.
class D3DPresenter : public testing::Test {
 protected:
  void SetUp() override {
    screenWidth = 640;
    screenHeight = 480;
  }
  fake::Direct3D d3d;
};

// One frame's start as the host makes it: the colour is given only to a device that can draw.
int startFrame(PD3DPresenter& presenter) {
  // 0 means no drawing this frame, 1 a cleared target whose scene did not begin, 2 a scene begun.
  // When restoreDevice refuses, beginFrame is not called at all, so a lost device records no
  // Clear.
  return presenter.restoreDevice() ? presenter.beginFrame(RGB(10, 20, 30)) : 0;
}

// Returns the text the constructor throws, copied into a string. Only a const char* is caught, so
// an exception of another type fails the calling test.
std::string thrownBy(fake::Direct3D* d3d) {
  try {
    PD3DPresenter presenter(someWindow, d3d);
  } catch (const char* message) {
    return message;
  }
  return "nothing";
}

TEST_F(D3DPresenter, AsksForAnExclusiveFullScreenDeviceOfTheScreensSize) {
  // Differs from the A8R8G8B8 used in the multisample questions, so a back buffer format taken
  // from those would show.
  d3d.displayFormat = D3DFMT_R5G6B5;
  PD3DPresenter presenter(someWindow, &d3d);
  EXPECT_EQ(0u, d3d.createdOn.AdapterOrdinal);
  EXPECT_EQ(D3DDEVTYPE_HAL, d3d.createdOn.DeviceType);
  EXPECT_EQ(someWindow, d3d.createdOn.hFocusWindow);
  EXPECT_EQ(DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING), d3d.createdOn.BehaviorFlags);

  const D3DPRESENT_PARAMETERS& p = d3d.createdWith;
  EXPECT_EQ(640u, p.BackBufferWidth);
  EXPECT_EQ(480u, p.BackBufferHeight);
  EXPECT_EQ(D3DFMT_R5G6B5, p.BackBufferFormat);  // the display's, not the one asked about below
  // Direct3D takes 0 as one back buffer. The zero refresh rate and interval below likewise ask for
  // the defaults.
  EXPECT_EQ(0u, p.BackBufferCount);
  EXPECT_EQ(D3DMULTISAMPLE_NONE, p.MultiSampleType);
  EXPECT_EQ(0u, p.MultiSampleQuality);
  EXPECT_EQ(D3DSWAPEFFECT_DISCARD, p.SwapEffect);
  EXPECT_EQ(nullptr, p.hDeviceWindow);
  EXPECT_FALSE(p.Windowed);
  EXPECT_FALSE(p.EnableAutoDepthStencil);
  EXPECT_EQ(D3DFMT_UNKNOWN, p.AutoDepthStencilFormat);
  EXPECT_EQ(0u, p.Flags);
  EXPECT_EQ(0u, p.FullScreen_RefreshRateInHz);
  EXPECT_EQ(0u, p.PresentationInterval);
  EXPECT_EQ(&d3d, presenter.d3d);
  EXPECT_EQ(&d3d.device, presenter.device);
  EXPECT_EQ(0, std::memcmp(&p, &presenter.presentParams, sizeof p));  // kept for Reset
}

// The quality expected is the number of levels reported less one, as levels count from 0: 3 levels
// at 4 samples give quality 2. The questions run from 16 down to 2, so a first yes at 4 takes 16 -
// 4 + 1 = 13 of them, and no yes at all takes 15.
TEST_F(D3DPresenter, ChoosesTheHighestMultisampleTypeFrom16Down) {
  struct Case {
    const char* why;
    std::map<D3DMULTISAMPLE_TYPE, DWORD> supported;
    D3DMULTISAMPLE_TYPE type;
    DWORD quality;
    size_t questions;  // 16, 15, ... until the first yes
  };
  const Case cases[] = {
      {"none", {}, D3DMULTISAMPLE_NONE, 0, 15},
      {"2 and 4", {{D3DMULTISAMPLE_2_SAMPLES, 1}, {D3DMULTISAMPLE_4_SAMPLES, 3}}, D3DMULTISAMPLE_4_SAMPLES, 2, 13},
      {"16", {{D3DMULTISAMPLE_16_SAMPLES, 1}, {D3DMULTISAMPLE_8_SAMPLES, 4}}, D3DMULTISAMPLE_16_SAMPLES, 0, 1},
      {"2 only", {{D3DMULTISAMPLE_2_SAMPLES, 5}}, D3DMULTISAMPLE_2_SAMPLES, 4, 15},
      {"the non-maskable type is never asked", {{D3DMULTISAMPLE_NONMASKABLE, 8}}, D3DMULTISAMPLE_NONE, 0, 15},
  };
  for (const Case& c : cases) {
    // A new fake for each case starts with an empty list of questions. Declared before the
    // presenter, it also outlives it.
    fake::Direct3D adapter;
    adapter.multisampleLevels = c.supported;
    PD3DPresenter presenter(someWindow, &adapter);
    EXPECT_EQ(c.type, presenter.presentParams.MultiSampleType) << c.why;
    EXPECT_EQ(c.quality, presenter.presentParams.MultiSampleQuality) << c.why;
    EXPECT_EQ(c.type, adapter.createdWith.MultiSampleType) << c.why;
    // Checked with ASSERT because the loop below derives each expected type from the index:
    // question 0 is 16 samples, question 12 is 4.
    ASSERT_EQ(c.questions, adapter.asked.size()) << c.why;
    for (size_t i = 0; i < adapter.asked.size(); ++i) {
      const auto& q = adapter.asked[i];
      EXPECT_EQ(D3DMULTISAMPLE_TYPE(16 - i), q.samples) << c.why;
      EXPECT_EQ(0u, q.adapter);
      EXPECT_EQ(D3DDEVTYPE_HAL, q.type);
      EXPECT_EQ(D3DFMT_A8R8G8B8, q.format) << "whatever the display's format";
      EXPECT_FALSE(q.windowed);
    }
  }
}

TEST_F(D3DPresenter, ThrowsItsMessagesAndKeepsNothingWhenCreationFails) {
  // A null object stands for a failed Direct3DCreate9.
  EXPECT_EQ("Direct3DCreate9(...) failed", thrownBy(nullptr));
  d3d.createResult = D3DERR_NOTAVAILABLE;
  EXPECT_EQ("Direct3DCreateDevice9(...) failed", thrownBy(&d3d));
  // The presenter takes over the reference it is given. A constructor that throws gets no
  // destructor call, so it has to release the object itself.
  EXPECT_EQ(0, d3d.references) << "the Direct3D object is released before the throw";
  EXPECT_EQ(0, d3d.device.releases);
}

TEST_F(D3DPresenter, BeginFrameRecoversTheDeviceClearsAndBeginsTheScene) {
  struct Case {
    const char* why;
    // The answers TestCooperativeLevel gives, in order.
    std::deque<HRESULT> cooperative;
    HRESULT reset;
    HRESULT beginScene;
    int result;
    Calls calls;
  };
  // Also the calls expected when BeginScene fails, since the fake records the attempt.
  const Calls cleared = {"TestCooperativeLevel", "Clear", "BeginScene"};
  const Case cases[] = {
      {"working", {D3D_OK}, D3D_OK, D3D_OK, 2, cleared},
      {"lost", {D3DERR_DEVICELOST}, D3D_OK, D3D_OK, 0, {"TestCooperativeLevel"}},
      {"not reset, then reset", {D3DERR_DEVICENOTRESET}, D3D_OK, D3D_OK, 2,
       {"TestCooperativeLevel", "Reset", "Clear", "BeginScene"}},
      {"a reset that fails", {D3DERR_DEVICENOTRESET}, D3DERR_INVALIDCALL, D3D_OK, 0, {"TestCooperativeLevel", "Reset"}},
      {"BeginScene failing", {D3D_OK}, D3D_OK, D3DERR_INVALIDCALL, 1, cleared},
      {"any other state goes on", {D3DERR_DRIVERINTERNALERROR}, D3D_OK, D3D_OK, 2, cleared},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::Direct3D adapter;
    PD3DPresenter presenter(someWindow, &adapter);
    fake::Device& device = adapter.device;
    device.cooperative = c.cooperative;
    device.resetResult = c.reset;
    device.beginSceneResult = c.beginScene;
    EXPECT_EQ(c.result, startFrame(presenter)) << c.why;
    EXPECT_EQ(c.calls, device.calls) << c.why;
    const bool clearedFrame = c.result != 0;
    if (device.resetWith) {
      // Compares addresses: Reset must be given the presenter's own parameters, not a copy.
      EXPECT_EQ(&presenter.presentParams, device.resetWith) << c.why;
    }
    if (clearedFrame) {
      // RGB(10, 20, 30) is 0x001E140A with red in the low byte. Direct3D wants 0xAARRGGBB, so red
      // and blue change places and alpha becomes FF: 0A, 14, 1E.
      EXPECT_EQ(0xFF0A141Eu, device.clearColour) << c.why;
      EXPECT_EQ(0u, device.clearCount);
      EXPECT_EQ(nullptr, device.clearRects);
      // Only the colour target is cleared, as the device has no depth buffer; depth and stencil
      // values are passed but have no effect.
      EXPECT_EQ(DWORD(D3DCLEAR_TARGET), device.clearFlags);
      EXPECT_EQ(1.0f, device.clearZ);
      EXPECT_EQ(0u, device.clearStencil);
    }
  }
}

TEST_F(D3DPresenter, ALostDeviceSkipsFramesUntilItCanBeReset) {
  PD3DPresenter presenter(someWindow, &d3d);
  // Three answers for four frames: two are skipped, the third resets and draws within the same
  // frame, and the fourth draws without another Reset.
  d3d.device.cooperative = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  EXPECT_EQ(0, startFrame(presenter));
  EXPECT_EQ(0, startFrame(presenter));
  EXPECT_EQ(2, startFrame(presenter));
  EXPECT_EQ(2, startFrame(presenter));
  EXPECT_EQ((Calls{"TestCooperativeLevel", "TestCooperativeLevel", "TestCooperativeLevel", "Reset", "Clear",
                   "BeginScene", "TestCooperativeLevel", "Clear", "BeginScene"}),
            d3d.device.calls);
}

TEST_F(D3DPresenter, EndFrameEndsTheSceneOnlyWhenOneWasBegunAndPresents) {
  PD3DPresenter presenter(someWindow, &d3d);
  d3d.device.presentResult = D3DERR_DEVICELOST;
  // Present's result comes back unchanged, so the caller can learn that the device is lost.
  EXPECT_EQ(D3DERR_DEVICELOST, presenter.endFrame(true));
  EXPECT_EQ((Calls{"EndScene", "Present"}), d3d.device.calls);
  d3d.device.calls.clear();
  presenter.endFrame(false);
  EXPECT_EQ((Calls{"Present"}), d3d.device.calls);
}

TEST_F(D3DPresenter, ReleaseFreesTheDeviceThenTheObjectOnce) {
  {
    // The inner block ends the presenter's life before the counts are read, so they include what
    // its destructor does.
    PD3DPresenter presenter(someWindow, &d3d);
    presenter.release();
    EXPECT_EQ(nullptr, presenter.device);
    EXPECT_EQ(nullptr, presenter.d3d);
    // The pointers are null by now, which makes a second release harmless.
    presenter.release();
    EXPECT_FALSE(presenter.restoreDevice()) << "a released presenter draws nothing";
    EXPECT_EQ(0, presenter.beginFrame(RGB(10, 20, 30)));
    EXPECT_EQ(D3DERR_INVALIDCALL, presenter.endFrame(true));
  }  // and its destruction releases nothing more
  EXPECT_EQ(1, d3d.device.releases);
  EXPECT_EQ(1, d3d.releases);
  // The three calls made after release were answered without reaching the device.
  EXPECT_TRUE(d3d.device.calls.empty());
}

}  // namespace
