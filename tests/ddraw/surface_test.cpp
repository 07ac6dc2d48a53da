// DirectDraw surfaces: colour fills, fast copies, the borrowed DC, locks, rectangles that do not
// fit, and the primary surface showing in the exclusive window.
#include "support/window_pixels.h"
#include "ddraw_support.h"

#include "support/streaming_fills.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A pixel value of the display format for 0xRRGGBB (8-8-8 or 5-6-5).
DWORD displayPixel(IDirectDrawSurface* s, std::uint32_t rgb) {
  DDSURFACEDESC desc{};
  // The size has to be set before the call: GetSurfaceDesc refuses a structure whose dwSize is
  // wrong, as a test below checks.
  desc.dwSize = sizeof(desc);
  s->GetSurfaceDesc(&desc);
  // Each component moves down to its 5-6-5 place and loses its low bits: 0x203040 gives 0x2000 |
  // 0x0180 | 0x0008 = 0x2188. Any other depth returns the value unchanged, with the top byte zero.
  if (desc.ddpfPixelFormat.dwRGBBitCount == 16)
    return ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F);
  return rgb;
}

class Surface : public DirectDrawTest {
 protected:
  // Runs before each test body of this fixture, so the bodies can ask for surfaces at once.
  void SetUp() override {
    DirectDrawTest::SetUp();
    cooperate(true);
  }
};

TEST_F(Surface, ColourFillCoversTheWholeSurfaceOrARectangle) {
  IDirectDrawSurface* s = offscreen(20, 10);
  ASSERT_NE(nullptr, s);
  const DWORD blue = displayPixel(s, 0x0000FF), red = displayPixel(s, 0xFF0000);
  DDBLTFX fx = fillWith(blue);
  ASSERT_EQ(DD_OK, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  // Right and bottom are exclusive: this covers x 5 to 8 and y 2 to 6. The probes below take its
  // first and last pixels and neighbours just outside its left, right and bottom edges.
  RECT part = {5, 2, 9, 7};
  fx = fillWith(red);
  ASSERT_EQ(DD_OK, s->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  struct Probe {
    int x, y;
    DWORD expected;
  };
  for (Probe p : {Probe{0, 0, blue}, Probe{19, 9, blue}, Probe{5, 2, red}, Probe{8, 6, red}, Probe{9, 6, blue},
                  Probe{8, 7, blue}, Probe{4, 2, blue}})
    EXPECT_EQ(p.expected, pixelAt(s, p.x, p.y)) << p.x << "," << p.y;
}

// Fills of a frame's size, which the layer may write past the cache, keep to their rectangles
// as small ones do, at any alignment of their edges: after a pause (the buffer gone cold) and
// back to back.
TEST_F(Surface, BigColourFillsGiveTheSamePixelsAsSmallOnes) {
  constexpr int w = 1100, h = 1000;  // 4.4 MB, more than a core's cache
  IDirectDrawSurface* s = offscreen(w, h);
  // 4 << 20 is 4,194,304. Counted in bytes, the five large fills below exceed it (the smallest,
  // 1092 x 997 pixels, is 4,354,896), while the single pixel and the last row (4,400 bytes) stay
  // under. The object is named so that it lives until the test ends.
  const StreamingFillsFrom streaming(std::int64_t(4) << 20);  // so the fills below take both paths
  ASSERT_NE(nullptr, s);
  // The comparison below reads the rows as 32-bit words, so other depths cannot go through it.
  if (describe(s).ddpfPixelFormat.dwRGBBitCount != 32) GTEST_SKIP() << "fills of 32-bit surfaces";
  struct Fill {
    RECT r;
    DWORD colour;
    bool pause;
  };
  // The fills lie on top of each other, so a write outside a rectangle shows as a wrong colour
  // over an earlier fill. Keep a whole-surface fill first: it replaces whatever the new surface
  // held.
  const Fill fills[] = {
      {{0, 0, w, h}, 0x102030, true},          {{0, 0, w, h}, 0x203040, false},
      {{3, 1, w - 5, h - 2}, 0x405060, true},  {{1, 7, w, h}, 0x506070, false},
      {{0, 0, 1097, 999}, 0x607080, true},     {{17, 500, 18, 501}, 0xFFFFFF, false},
      {{0, h - 1, w, h}, 0x00FF00, true},
  };
  std::vector<std::uint32_t> expected(std::size_t(w) * h, 0);
  for (const Fill& f : fills) {
    if (f.pause) Sleep(20);
    DDBLTFX fx = fillWith(f.colour);
    RECT r = f.r;
    ASSERT_EQ(DD_OK, s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    // The same fill done plainly in memory; expected carries over from one round to the next, as
    // the surface does.
    for (LONG y = r.top; y < r.bottom; ++y)
      std::fill_n(expected.begin() + std::ptrdiff_t(y) * w + r.left, r.right - r.left, f.colour);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr));
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y) {
      // lPitch is in bytes and may be more than w * 4, so the row is found with a byte pointer
      // before the cast.
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(desc.lpSurface) +
                                                               std::ptrdiff_t(y) * desc.lPitch);
      // The unused top byte is masked off. wrong++ runs for mismatches only and equals 0 just
      // once, so the position kept is that of the first.
      for (int x = 0; x < w; ++x)
        if ((row[x] & 0xFFFFFF) != expected[std::size_t(y) * w + x] && wrong++ == 0) firstX = x, firstY = y;
    }
    s->Unlock(desc.lpSurface);
    EXPECT_EQ(0, wrong) << "after the fill of " << r.left << "," << r.top << "-" << r.right << "," << r.bottom
                        << ": first wrong pixel at " << firstX << "," << firstY;
  }
}

TEST_F(Surface, ColourFillChecksItsEffectsStructure) {
  IDirectDrawSurface* s = offscreen(4, 4);
  ASSERT_NE(nullptr, s);
#ifndef _WIN32
  // Ours checks the effects structure's size as documented; Wine's does not.
  DDBLTFX fx = fillWith(0);
  fx.dwSize = sizeof(DDBLTFX) - 4;
  EXPECT_EQ(DDERR_INVALIDPARAMS, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
#endif
  // The fill colour travels in the effects structure, so a colour fill without one is refused.
  EXPECT_EQ(DDERR_INVALIDPARAMS, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr));
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc) + 1;
  EXPECT_EQ(DDERR_INVALIDPARAMS, s->GetSurfaceDesc(&desc));
}

TEST_F(Surface, BltFastCopiesASourceRectangleToAPoint) {
  IDirectDrawSurface* from = offscreen(16, 16);
  IDirectDrawSurface* to = offscreen(16, 16);
  ASSERT_TRUE(from && to);
  const DWORD green = displayPixel(from, 0x00FF00), white = displayPixel(from, 0xFFFFFF), black = 0;
  DDBLTFX fx = fillWith(green);
  ASSERT_EQ(DD_OK, from->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  RECT spot = {3, 4, 6, 8};
  fx = fillWith(white);
  ASSERT_EQ(DD_OK, from->Blt(&spot, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  fx = fillWith(black);
  ASSERT_EQ(DD_OK, to->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));

  // Copied to (10, 9), each source pixel moves by (8, 6): the white spot lands on x 11 to 13, y 10
  // to 13, and the copy ends at (15, 15), exactly the last pixel of the target.
  RECT source = {2, 3, 8, 10};  // 6 x 7, the white spot at (1, 1) inside it
  ASSERT_EQ(DD_OK, to->BltFast(10, 9, from, &source, DDBLTFAST_WAIT));
  EXPECT_EQ(green, pixelAt(to, 10, 9));
  EXPECT_EQ(white, pixelAt(to, 11, 10));
  EXPECT_EQ(white, pixelAt(to, 13, 13));
  EXPECT_EQ(green, pixelAt(to, 15, 15));
  EXPECT_EQ(black, pixelAt(to, 9, 9));
  EXPECT_EQ(black, pixelAt(to, 10, 8));
}

TEST_F(Surface, BltFastRefusesRectanglesThatDoNotFit) {
  IDirectDrawSurface* from = offscreen(8, 8);
  IDirectDrawSurface* to = offscreen(8, 8);
  ASSERT_TRUE(from && to);
  struct Case {
    const char* what;
    DWORD x, y;
    RECT source;
  };
  // BltFast reports a bad rectangle instead of clipping it. The last two sources fit by
  // themselves, but 5 + 4 = 9 and 7 + 4 = 11 pass the target's 8.
  const Case cases[] = {
      {"source wider than itself", 0, 0, {0, 0, 9, 8}},
      {"source above the surface", 0, 0, {0, -1, 4, 4}},
      {"empty source", 0, 0, {4, 4, 4, 6}},
      {"lands past the right edge", 5, 0, {0, 0, 4, 4}},
      {"lands past the bottom", 0, 7, {0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    RECT r = c.source;
    EXPECT_EQ(DDERR_INVALIDRECT, to->BltFast(c.x, c.y, from, &r, DDBLTFAST_WAIT)) << c.what;
  }
}

TEST_F(Surface, TheBorrowedDcDrawsIntoTheSurface) {
  IDirectDrawSurface* s = offscreen(12, 12);
  ASSERT_NE(nullptr, s);
  DDBLTFX fx = fillWith(0);
  ASSERT_EQ(DD_OK, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, s->GetDC(&dc));
  ASSERT_NE(nullptr, dc);
  HDC again = nullptr;
  EXPECT_EQ(DDERR_DCALREADYCREATED, s->GetDC(&again));  // one DC at a time
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  RECT box = {2, 3, 5, 7};
  FillRect(dc, &box, brush);
  DeleteObject(brush);
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 2, 3));
  // A handle that is not the borrowed DC is refused, and the real one must still be releasable
  // afterwards.
  EXPECT_NE(DD_OK, s->ReleaseDC(reinterpret_cast<HDC>(GetStockObject(WHITE_BRUSH))));
  ASSERT_EQ(DD_OK, s->ReleaseDC(dc));
  const DWORD red = displayPixel(s, 0xFF0000);
  // The surface is read only once the DC is back. The box covers x 2 to 4 and y 3 to 6, so (5, 6)
  // and (1, 3) keep the black fill.
  EXPECT_EQ(red, pixelAt(s, 2, 3));
  EXPECT_EQ(red, pixelAt(s, 4, 6));
  EXPECT_EQ(0u, pixelAt(s, 5, 6));
  EXPECT_EQ(0u, pixelAt(s, 1, 3));
}

TEST_F(Surface, TheDcSeesWhatDirectDrawDrew) {
  IDirectDrawSurface* s = offscreen(6, 6);
  ASSERT_NE(nullptr, s);
  // White has every bit set in either format, so GetPixel can be compared exactly, with no 5-6-5
  // rounding.
  DDBLTFX fx = fillWith(displayPixel(s, 0xFFFFFF));
  ASSERT_EQ(DD_OK, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, s->GetDC(&dc));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 5, 5));
  s->ReleaseDC(dc);
}

TEST_F(Surface, TheFramePathShowsInTheExclusiveWindow) {
  IDirectDrawSurface* back = offscreen(64, 48);
  IDirectDrawSurface* front = primary();
  ASSERT_TRUE(back && front);
  DDBLTFX fx = fillWith(displayPixel(back, 0x203040));
  ASSERT_EQ(DD_OK, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, back->GetDC(&dc));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
  RECT box = {10, 10, 20, 20};
  FillRect(dc, &box, brush);
  DeleteObject(brush);
  // The DC goes back before the surface serves as the source of the copy.
  back->ReleaseDC(dc);
  RECT all = {0, 0, 64, 48};
  ASSERT_EQ(DD_OK, front->BltFast(0, 0, back, &all, DDBLTFAST_WAIT));
  // (12, 15) lies inside the yellow box. Waiting for it first means the frame has arrived, so the
  // background, part of the same copy, is then read just once.
  EXPECT_TRUE(awaitWindowPixel(window.handle(), 12, 15, 0xFFFF00));
  const std::uint32_t background = window.pixel(40, 40);
  // Tells the depth: only a 16-bit surface changes this value.
  if (displayPixel(back, 0x203040) == 0x203040)
    EXPECT_EQ(0x203040u, background);
  else  // 5-6-5 keeps the high bits of each component
    EXPECT_EQ(0x203040u & 0xF8FCF8, background & 0xF8FCF8);
}

TEST_F(Surface, LockGivesThePixelsUntilUnlock) {
  IDirectDrawSurface* s = offscreen(5, 3);
  ASSERT_NE(nullptr, s);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
  ASSERT_NE(nullptr, desc.lpSurface);
  const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  auto* row1 = static_cast<std::uint8_t*>(desc.lpSurface) + desc.lPitch;
  const DWORD value = bytes == 2 ? 0x07E0 : 0x00FF00;
  // Copies just one pixel's bytes, the low ones of value on a little-endian machine, so the
  // neighbours of (2, 1) stay untouched.
  std::memcpy(row1 + 2 * bytes, &value, std::size_t(bytes));
  ASSERT_EQ(DD_OK, s->Unlock(desc.lpSurface));
  EXPECT_EQ(value, pixelAt(s, 2, 1));
  // Asked for only after Unlock; the DC must show the pixel written through the pointer.
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, s->GetDC(&dc));
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 2, 1));
  s->ReleaseDC(dc);
}

}  // namespace
