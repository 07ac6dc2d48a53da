// The DirectDraw object: creation, cooperative levels, which surfaces it makes and how it
// describes the display.
#include "ddraw_support.h"

namespace {

TEST(DirectDrawCreate, GivesTheActiveDriver) {
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
  ASSERT_NE(nullptr, dd);
  // Creation hands over a single reference, so one Release ends the object.
  EXPECT_EQ(0u, dd->Release());
#ifndef _WIN32
  // Ours refuses a missing result pointer as documented; Wine's writes through it.
  EXPECT_EQ(DDERR_INVALIDPARAMS, DirectDrawCreate(nullptr, nullptr, nullptr));
#endif
}

using CooperativeLevel = DirectDrawTest;

TEST_F(CooperativeLevel, FullScreenExclusiveNeedsATopLevelWindow) {
  // Passing a parent makes this a WS_CHILD window. It is local to the test and so destroyed before
  // the fixture's window, its parent.
  TestWindow child(32, 24, window.handle());
  ASSERT_NE(nullptr, child.handle());
  struct Case {
    const char* what;
    HWND window;
    DWORD flags;
    HRESULT expected;
  };
  // All rows use the same object, so their order counts. The refused requests come first, while no
  // level has been set, and the exclusive one comes last, to be undone in TearDown.
  const Case cases[] = {
#ifndef _WIN32
      // As documented; Wine's DirectDraw accepts both.
      {"a preview-like child window", child.handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {"normal and exclusive", window.handle(), DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
#endif
      {"exclusive without full screen", window.handle(), DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {"no level at all", window.handle(), 0, DDERR_INVALIDPARAMS},
      {"exclusive without a window", nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {"normal without a window", nullptr, DDSCL_NORMAL, DD_OK},
      {"normal for a window", window.handle(), DDSCL_NORMAL, DD_OK},
      {"the top-level window, exclusive", window.handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DD_OK},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the text names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(c.expected, dd->SetCooperativeLevel(c.window, c.flags)) << c.what;
}

using CreateSurface = DirectDrawTest;

TEST_F(CreateSurface, APrimaryNeedsTheCooperativeLevelFirst) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* s = nullptr;
  // SetUp creates the object but sets no level, so this well-formed request fails for that reason
  // alone.
  EXPECT_EQ(DDERR_NOCOOPERATIVELEVELSET, dd->CreateSurface(&desc, &s, nullptr));
  EXPECT_EQ(nullptr, s);
  cooperate(true);
  // The helper sends the same description as above, so the level is the only thing that has
  // changed.
  ASSERT_NE(nullptr, primary());
}

TEST_F(CreateSurface, ChecksTheStructureSize) {
  // With a level set, the wrong structure size is the only ground left for a refusal.
  cooperate(false);
  // The sizes are zero, one DWORD too small and one DWORD too large. The larger one shows that the
  // size must match exactly and not just be big enough.
  for (DWORD size : {DWORD(0), DWORD(sizeof(DDSURFACEDESC) - 4), DWORD(sizeof(DDSURFACEDESC) + 4)}) {
    DDSURFACEDESC desc{};
    desc.dwSize = size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(DDERR_INVALIDPARAMS, dd->CreateSurface(&desc, &s, nullptr)) << size;
    EXPECT_EQ(nullptr, s);
  }
}

TEST_F(CreateSurface, AnOffscreenSurfaceHasTheSizeAskedForAndTheDisplayFormat) {
  cooperate(true);
  // Odd, unequal sides would reveal any rounding of the size or a swap of width and height.
  IDirectDrawSurface* s = offscreen(37, 11);
  ASSERT_NE(nullptr, s);
  DDSURFACEDESC desc = describe(s);
  EXPECT_EQ(37u, desc.dwWidth);
  EXPECT_EQ(11u, desc.dwHeight);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN);
  // The pitch is in bytes and may include padding. At 32 bits a pixel, 37 pixels need at least 148
  // bytes.
  EXPECT_GE(desc.lPitch, 37 * LONG(desc.ddpfPixelFormat.dwRGBBitCount / 8));

  DDSURFACEDESC mode{};
  mode.dwSize = sizeof(mode);
  ASSERT_EQ(DD_OK, dd->GetDisplayMode(&mode));
  // The surface is compared with the current display mode and not with fixed values, so the test
  // holds at any depth.
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, desc.ddpfPixelFormat.dwRGBBitCount);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwRBitMask);
  // The flags must be DDPF_RGB and nothing more, which rules out a palette or an alpha channel.
  EXPECT_EQ(DWORD(DDPF_RGB), desc.ddpfPixelFormat.dwFlags);
}

TEST_F(CreateSurface, TheDisplayFormatAgreesWithGdi) {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof(mode);
  // The display mode can be asked for without a cooperative level: this test sets none.
  ASSERT_EQ(DD_OK, dd->GetDisplayMode(&mode));
  EXPECT_EQ(DWORD(bits), mode.ddpfPixelFormat.dwRGBBitCount);
  EXPECT_EQ(DWORD(GetSystemMetrics(SM_CXSCREEN)), mode.dwWidth);
  EXPECT_EQ(DWORD(GetSystemMetrics(SM_CYSCREEN)), mode.dwHeight);
  const DDPIXELFORMAT& p = mode.ddpfPixelFormat;
  // The masks are checked at 32 and 16 bits only. At any other depth the test compares just the
  // depth and the screen size.
  if (bits == 32) {
    EXPECT_EQ(0xFF0000u, p.dwRBitMask);
    EXPECT_EQ(0xFF00u, p.dwGBitMask);
    EXPECT_EQ(0xFFu, p.dwBBitMask);
  } else if (bits == 16) {
    EXPECT_EQ(0xF800u, p.dwRBitMask);
    EXPECT_EQ(0x07E0u, p.dwGBitMask);
    EXPECT_EQ(0x001Fu, p.dwBBitMask);
  }
}

TEST_F(CreateSurface, ThePrimarySurfaceIsTheWholeScreen) {
  cooperate(true);
  IDirectDrawSurface* s = primary();
  ASSERT_NE(nullptr, s);
  DDSURFACEDESC desc = describe(s);
  // The request named no size, so these dimensions come from the screen itself.
  EXPECT_EQ(DWORD(GetSystemMetrics(SM_CXSCREEN)), desc.dwWidth);
  EXPECT_EQ(DWORD(GetSystemMetrics(SM_CYSCREEN)), desc.dwHeight);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
}

TEST_F(CreateSurface, SurfacesGiveBackTheirGdiObjects) {
  cooperate(true);
  // The count is taken after the level is set, so anything that step creates is not mistaken for a
  // leak.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // Repeating the round makes a leak add up. It also needs each primary to be really gone, as a
  // second one alongside it would be refused.
  for (int round = 0; round < 3; ++round) {
    IDirectDrawSurface* back = offscreen(40, 30);
    IDirectDrawSurface* front = primary();
    ASSERT_TRUE(back && front);
    HDC dc = nullptr;
    // The DC and the copy are used so that GDI objects made only on demand are part of the check
    // too.
    ASSERT_EQ(DD_OK, back->GetDC(&dc));
    ASSERT_EQ(DD_OK, back->ReleaseDC(dc));
    ASSERT_EQ(DD_OK, front->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT));
    // The surfaces must go within the round, before the final count. Emptying the vector then
    // leaves nothing for TearDown to release twice.
    for (IDirectDrawSurface* s : surfaces) s->Release();
    surfaces.clear();
  }
  EXPECT_EQ(before, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

}  // namespace
