// Behaviour of our DirectDraw that only its test controls can bring about: lost surfaces, a
// DC that is still being drawn, refused calls, the live-object count and a 16-bit display.
#ifndef _WIN32

#include "support/window_pixels.h"
#include "ddraw_support.h"
#include "posix/testing.h"

namespace {

class Hooks : public DirectDrawTest {
 protected:
  void SetUp() override {
    // The reset comes before the base SetUp because a creation failure left armed would make its
    // DirectDrawCreate fail.
    qvtest::resetDirectDrawControls();
    DirectDrawTest::SetUp();
  }
  void TearDown() override {
    DirectDrawTest::TearDown();
    // The controls outlive the fixture, so they are also cleared for later tests that do not use
    // it.
    qvtest::resetDirectDrawControls();
    qvtest::setDisplayBitDepth(32);
  }
};

TEST_F(Hooks, LostSurfacesRefuseDrawingUntilRestored) {
  cooperate(true);
  IDirectDrawSurface* back = offscreen(8, 8);
  IDirectDrawSurface* front = primary();
  ASSERT_TRUE(back && front);
  // The loss strikes the surfaces that exist at this moment, back and front.
  qvtest::loseDirectDrawSurfaces();
  IDirectDrawSurface* later = offscreen(8, 8);  // made after the loss: not lost
  ASSERT_NE(nullptr, later);
  DDBLTFX fx = fillWith(0);
  HDC dc = nullptr;
  EXPECT_EQ(DDERR_SURFACELOST, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  EXPECT_EQ(DDERR_SURFACELOST, back->GetDC(&dc));
  // The three copies cover both surfaces lost, only the destination lost and only the source lost.
  // One lost side is enough for a refusal.
  EXPECT_EQ(DDERR_SURFACELOST, front->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT));
  EXPECT_EQ(DDERR_SURFACELOST, front->BltFast(0, 0, later, nullptr, DDBLTFAST_WAIT));
  EXPECT_EQ(DDERR_SURFACELOST, later->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT));
  EXPECT_EQ(DDERR_SURFACELOST, back->IsLost());
  EXPECT_EQ(DD_OK, later->IsLost());
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(DD_OK, back->GetSurfaceDesc(&desc));  // a description needs no memory
  EXPECT_EQ(DD_OK, back->Restore());
  // The fill refused above now succeeds with the same arguments.
  EXPECT_EQ(DD_OK, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
}

TEST_F(Hooks, GetDcIsStillDrawingAsOftenAsTold) {
  cooperate(true);
  IDirectDrawSurface* s = offscreen(4, 4);
  ASSERT_NE(nullptr, s);
  qvtest::setDirectDrawGetDCStillDrawing(3);
  HDC dc = nullptr;
  // The control is a countdown: calls 0, 1 and 2 are refused and the fourth gets the DC. Only that
  // one is paired with a ReleaseDC.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DDERR_WASSTILLDRAWING, s->GetDC(&dc)) << i;
  ASSERT_EQ(DD_OK, s->GetDC(&dc));
  EXPECT_EQ(DD_OK, s->ReleaseDC(dc));
}

TEST_F(Hooks, InjectedFailuresComeAfterTheParameterChecks) {
  struct Case {
    qvtest::DirectDrawCall call;
    HRESULT result;
  };
  const Case cases[] = {{qvtest::DirectDrawCall::create, DDERR_OUTOFMEMORY},
                        {qvtest::DirectDrawCall::setCooperativeLevel, DDERR_EXCLUSIVEMODEALREADYSET},
                        {qvtest::DirectDrawCall::createPrimarySurface, DDERR_OUTOFMEMORY},
                        {qvtest::DirectDrawCall::createOffscreenSurface, DDERR_GENERIC}};
  for (const Case& c : cases) {
    // Each round starts without the failure of the round before, which could otherwise hit this
    // round's setup.
    qvtest::resetDirectDrawControls();
    IDirectDraw* other = nullptr;
    // Creating surfaces needs a cooperative level. It is set before the failure is armed, so that
    // the setup itself goes through.
    if (c.call != qvtest::DirectDrawCall::setCooperativeLevel) cooperate(true);
    qvtest::failDirectDrawCall(c.call, c.result);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    IDirectDrawSurface* s = nullptr;
    switch (c.call) {
      case qvtest::DirectDrawCall::create:
        EXPECT_EQ(c.result, DirectDrawCreate(nullptr, &other, nullptr));
        EXPECT_EQ(nullptr, other);
        break;
      case qvtest::DirectDrawCall::setCooperativeLevel:
        // A valid request gets the injected result, whereas exclusive without full screen is wrong
        // in itself and gets the parameter error.
        EXPECT_EQ(c.result, dd->SetCooperativeLevel(window.handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
        EXPECT_EQ(DDERR_INVALIDPARAMS, dd->SetCooperativeLevel(window.handle(), DDSCL_EXCLUSIVE));
        break;
      case qvtest::DirectDrawCall::createPrimarySurface:
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        EXPECT_EQ(c.result, dd->CreateSurface(&desc, &s, nullptr));
        EXPECT_NE(nullptr, offscreen(4, 4));  // the other kind still works
        break;
      case qvtest::DirectDrawCall::createOffscreenSurface:
        // The description starts with the capabilities only, which is enough for a primary, but an
        // off-screen surface also needs its size.
        desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = desc.dwHeight = 4;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        EXPECT_EQ(c.result, dd->CreateSurface(&desc, &s, nullptr));
        // This primary can be made because the one in the previous round was refused. Surfaces
        // from all rounds stay alive until TearDown, and a second primary would be turned down.
        EXPECT_NE(nullptr, primary());
        break;
    }
    EXPECT_EQ(nullptr, s);
  }
}

TEST_F(Hooks, EveryObjectAndSurfaceIsCountedUntilReleased) {
  // Later counts are compared with this value and not with fixed numbers, so other live objects do
  // not matter.
  const int base = qvtest::liveDirectDrawObjects();  // the fixture's object
  cooperate(true);
  IDirectDrawSurface* back = offscreen(4, 4);
  IDirectDrawSurface* front = primary();
  ASSERT_TRUE(back && front);
  EXPECT_EQ(base + 2, qvtest::liveDirectDrawObjects());
  // The count is of objects, not references: the extra reference takes back to two, Release
  // reports one left, and the total does not move.
  back->AddRef();
  EXPECT_EQ(1u, back->Release());
  EXPECT_EQ(base + 2, qvtest::liveDirectDrawObjects());
  // The object goes first: its surfaces stay alive but refuse every call.
  EXPECT_EQ(0u, dd->Release());
  // With dd null, TearDown does not touch the released object.
  dd = nullptr;
  // Two surfaces were added and one object has gone, which leaves base + 1.
  EXPECT_EQ(base + 1, qvtest::liveDirectDrawObjects());
  DDBLTFX fx = fillWith(0);
  EXPECT_EQ(DDERR_INVALIDOBJECT, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  // Release still has to work on surfaces without their object. Clearing the vector afterwards
  // keeps TearDown from releasing them again.
  for (IDirectDrawSurface* s : surfaces) s->Release();
  surfaces.clear();
  // The result is one below base because base included the fixture's own object.
  EXPECT_EQ(base - 1, qvtest::liveDirectDrawObjects());
}

TEST_F(Hooks, ASecondPrimaryAndASecondExclusiveOwnerAreRefused) {
  cooperate(true);
  ASSERT_NE(nullptr, primary());
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(DDERR_PRIMARYSURFACEALREADYEXISTS, dd->CreateSurface(&desc, &s, nullptr));
  IDirectDraw* other = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &other, nullptr));
  // Exclusive mode belongs to the object and not to the window: the same window is refused when
  // another object asks for it. Normal level remains open to that object.
  EXPECT_EQ(DDERR_EXCLUSIVEMODEALREADYSET, other->SetCooperativeLevel(window.handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  EXPECT_EQ(DD_OK, other->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
  // The fixture only knows dd, so this object is released by hand.
  other->Release();
}

TEST_F(Hooks, ASixteenBitDisplayGivesFiveSixFiveSurfaces) {
  // The depth has to change before the surfaces are made, as they take the display's format at
  // creation.
  qvtest::setDisplayBitDepth(16);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(16, GetDeviceCaps(screen, BITSPIXEL));
  ReleaseDC(nullptr, screen);
  cooperate(true);
  IDirectDrawSurface* back = offscreen(16, 8);
  IDirectDrawSurface* front = primary();
  ASSERT_TRUE(back && front);
  DDSURFACEDESC desc = describe(back);
  EXPECT_EQ(16u, desc.ddpfPixelFormat.dwRGBBitCount);
  // Red takes the top five bits, green the middle six and blue the low five.
  EXPECT_EQ(0xF800u, desc.ddpfPixelFormat.dwRBitMask);
  EXPECT_EQ(0x07E0u, desc.ddpfPixelFormat.dwGBitMask);
  EXPECT_EQ(0x001Fu, desc.ddpfPixelFormat.dwBBitMask);
  EXPECT_EQ(16u, describe(front).ddpfPixelFormat.dwRGBBitCount);

  DDBLTFX fx = fillWith(0x001F);  // blue
  ASSERT_EQ(DD_OK, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, back->GetDC(&dc));
  // All five blue bits are set in 0x001F, which GDI widens to a full 255.
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 0, 0));
  SetPixel(dc, 3, 2, RGB(255, 255, 255));
  // The DC is given back before pixelAt locks the surface.
  ASSERT_EQ(DD_OK, back->ReleaseDC(dc));
  // White fills all three fields, giving 0xFFFF, while the neighbouring pixel keeps the blue of
  // the fill.
  EXPECT_EQ(0xFFFFu, pixelAt(back, 3, 2));
  EXPECT_EQ(0x001Fu, pixelAt(back, 4, 2));
  ASSERT_EQ(DD_OK, front->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT));
  // The window lies at the screen's origin, so what is copied to the primary's corner shows at the
  // same coordinates in the window. The expected value is in 0x00RRGGBB order, unlike the COLORREF
  // that RGB() builds above.
  EXPECT_TRUE(awaitWindowPixel(window.handle(), 0, 0, 0x0000FF));
  EXPECT_EQ(0xFFFFFFu, window.pixel(3, 2));
}

TEST(DisplayBitDepth, OnlySixteenAndThirtyTwoAreKept) {
  // The order matters: 8 is asked for right after 16 and must give 32, so an unsupported depth
  // falls back to 32 and does not keep the previous one.
  for (int asked : {16, 8, 24, 32}) {
    qvtest::setDisplayBitDepth(asked);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(asked == 16 ? 16 : 32, GetDeviceCaps(screen, BITSPIXEL)) << asked;
    ReleaseDC(nullptr, screen);
  }
  qvtest::setDisplayBitDepth(32);
}

}  // namespace

#endif
