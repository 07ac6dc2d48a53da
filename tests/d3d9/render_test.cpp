// What the device draws: Clear, the fill rule, point sampling, stage 0's defaults, blending,
// and a scene of overlapping translucent sprites against a result computed here. Under Wine
// the device is a GPU's (OpenGL on Mesa), whose rounding may differ from ours by a step.
#include "d3d9_support.h"

#include "support/streaming_fills.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

#ifdef _WIN32
// Draws small scenes into a 64 by 64 windowed device and compares the back buffer with colours
// worked out on the processor. A test usually calls begin, sets its states and texture, draws, and
// calls end, which returns the pixels. The expected values come from modulate for texture times
// diffuse and from over for blending, and closeColour allows kTolerance per channel. Each test
// gets a new device, so its states start at their defaults, but within a test they persist from
// one case to the next. Textures have to be released before TearDown checks the device's count.
constexpr int kTolerance = 2;  // per channel, for another implementation's rounding
#else
constexpr int kTolerance = 0;
#endif

// Nothing is masked, so each channel has to be within 0 to 255 or it spills into its neighbour.
// The top byte stays 0, as in the pixels of readBackBuffer.
std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r << 16 | g << 8 | b); }

int channel(std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// x * y / 255 rounded, the arithmetic of 8-bit colour.
int mul(int x, int y) { return int(std::lround(x * y / 255.0)); }

// Both alphas are ignored. Texel 0x808080 with diffuse 0xFF8040 gives 128, 128 * 128 / 255 = 64
// and 128 * 64 / 255 = 32, which is 0x804020.
std::uint32_t modulate(std::uint32_t texel, D3DCOLOR diffuse) {
  return rgb(mul(channel(texel, 16), channel(diffuse, 16)), mul(channel(texel, 8), channel(diffuse, 8)),
             mul(channel(texel, 0), channel(diffuse, 0)));
}

std::uint32_t over(std::uint32_t src, int alpha, std::uint32_t dst) {
  auto one = [&](int shift) {
    // The two products are added before the one division, so each channel is rounded once.
    return int(std::lround((channel(src, shift) * alpha + channel(dst, shift) * (255 - alpha)) / 255.0));
  };
  return rgb(one(16), one(8), one(0));
}

class RenderTest : public D3D9Test {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    D3D9Test::SetUp();
    device = createWindowedDevice(kSize, kSize);
    // The skip keeps the test body from running, so the tests can use device without checking it.
    if (!device) GTEST_SKIP() << deviceUnavailable;
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    D3D9Test::TearDown();
  }
  void begin(D3DCOLOR background) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }
  Pixels end() {
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // The back buffer is read without a Present, because D3DSWAPEFFECT_DISCARD leaves its contents
    // undefined after one.
    return readBackBuffer(device);
  }
  // Sets the blend that over computes: source times alpha plus target times the rest. It stays on
  // until a test turns it off.
  void blendOver() {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  IDirect3DTexture9* solid(std::uint32_t texel, UINT size = 4) {
    // With every texel the same, the texture coordinates cannot influence the colour, which leaves
    // coverage, modulation and blending to be tested. The caller releases the texture.
    return createTexture(device, size, size, [texel](int, int) { return texel; });
  }

  IDirect3DDevice9* device = nullptr;
};

TEST_F(RenderTest, ClearFillsTheTargetOrItsRectangles) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
  // The right and bottom are exclusive: 20 columns by 5 rows, 100 pixels.
  D3DRECT rect{10, 20, 30, 25};
  // Clear writes its colour without blending, so the alpha of 0x80 leaves no trace in the expected
  // 0xFF0000.
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0), D3D_OK);
  Pixels p = readBackBuffer(device);
  // A failed read has width 0 and no data, and at() would then index an empty vector.
  ASSERT_EQ(p.width, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      ASSERT_EQ(p.at(x, y), inside ? 0xFF0000u : 0x336699u) << x << "," << y;
    }
}

// Clears of a frame's size, which the layer may write past the cache, keep to their rectangles
// and the viewport as small ones do, at any alignment: after a pause (the buffer gone cold) and
// back to back.
TEST_F(D3D9Test, BigClearsGiveTheSamePixelsAsSmallOnes) {
  constexpr int w = 1100, h = 1000;  // 4.4 MB, more than a core's cache
  IDirect3DDevice9* big = createWindowedDevice(w, h);
  const StreamingFillsFrom streaming(std::int64_t(4) << 20);  // so the fills below take both paths
  if (!big) GTEST_SKIP() << deviceUnavailable;
  struct Case {
    std::vector<D3DRECT> rects;  // none: the whole viewport
    D3DVIEWPORT9 viewport;
    D3DCOLOR colour;
    bool pause;
  };
  const D3DVIEWPORT9 whole{0, 0, w, h, 0.0f, 1.0f};
  const Case cases[] = {
      {{}, whole, 0xFF102030, true},
      {{}, whole, 0xFF203040, false},
      {{{3, 1, w - 5, h - 2}}, whole, 0x80405060, true},
      {{{1, 7, w, h}, {17, 500, 18, 501}}, whole, 0xFF506070, false},
      {{}, {5, 3, 1090, 990, 0.0f, 1.0f}, 0xFF607080, true},
      {{{0, h - 1, w, h}}, whole, 0xFF00FF00, true},
  };
  std::vector<std::uint32_t> expected(std::size_t(w) * h, 0);
  for (const Case& c : cases) {
    ASSERT_EQ(big->SetViewport(&c.viewport), D3D_OK);
    if (c.pause) Sleep(20);
    ASSERT_EQ(big->Clear(DWORD(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(), D3DCLEAR_TARGET,
                         c.colour, 1.0f, 0),
              D3D_OK);
    const LONG vx = LONG(c.viewport.X), vy = LONG(c.viewport.Y);
    const RECT view{vx, vy, vx + LONG(c.viewport.Width), vy + LONG(c.viewport.Height)};
    std::vector<RECT> areas;
    if (c.rects.empty()) areas.push_back(view);
    for (const D3DRECT& d : c.rects) areas.push_back({d.x1, d.y1, d.x2, d.y2});
    for (RECT r : areas) {
      if (!IntersectRect(&r, &r, &view)) continue;
      for (LONG y = r.top; y < r.bottom; ++y)
        std::fill_n(expected.begin() + std::ptrdiff_t(y) * w + r.left, r.right - r.left, c.colour & 0xFFFFFF);
    }
    Pixels p = readBackBuffer(big);
    ASSERT_EQ(p.width, w);
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (p.at(x, y) != expected[std::size_t(y) * w + x] && wrong++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(0, wrong) << "colour " << std::hex << c.colour << std::dec << ": first wrong pixel at " << firstX
                        << "," << firstY;
  }
  EXPECT_EQ(big->Release(), 0u);
}

// Edges through pixel centres: the top and left edges take them, the right and bottom do not.
TEST_F(RenderTest, TopLeftFillRuleOnRectangleEdges) {
  struct Case {
    float x0, y0, x1, y1;
    int left, top, right, bottom;  // the pixels covered, right and bottom exclusive
  };
  // A pixel is covered when its integer centre is at or after the left or top edge and before the
  // right or bottom one, so every bound is the edge rounded up. In the last case 2.25 gives 3 and
  // 6.5 gives 7, while the bottom edge 7.0 lies on centre 7 and leaves it out.
  const Case cases[] = {
      {2, 2, 6, 6, 2, 2, 6, 6},             // every edge on centres
      {1.5f, 1.5f, 5.5f, 5.5f, 2, 2, 6, 6},  // the saver's half-pixel offset
      {2.25f, 2.75f, 6.5f, 7.0f, 3, 3, 7, 7},
  };
  IDirect3DTexture9* white = solid(0xFFFFFFFF);
  ASSERT_NE(white, nullptr);
  for (const Case& c : cases) {
    begin(0);
    device->SetTexture(0, white);
    // The corners are written out because drawQuad would move them by half a pixel and so change
    // the edges under test.
    SpriteVertex quad[4] = {{c.x0, c.y0, 0, 1, 0xFFFFFFFF, 0, 0},
                            {c.x1, c.y0, 0, 1, 0xFFFFFFFF, 1, 0},
                            {c.x0, c.y1, 0, 1, 0xFFFFFFFF, 0, 1},
                            {c.x1, c.y1, 0, 1, 0xFFFFFFFF, 1, 1}};
    device->SetFVF(kSpriteFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex)), D3D_OK);
    Pixels p = end();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        EXPECT_EQ(p.at(x, y), inside ? 0xFFFFFFu : 0u)
            << "quad " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " at " << x << ","
            << y;
      }
  }
  // The device keeps a bound texture referenced, so it is unbound before the test gives up its own
  // reference.
  device->SetTexture(0, nullptr);
  white->Release();
}

// The diagonal of a quad runs through pixel centres; each of them belongs to one triangle, so
// a translucent quad blends them once like the rest.
TEST_F(RenderTest, SharedDiagonalIsBlendedOnce) {
  IDirect3DTexture9* half = solid(0x80FFFFFF);
  ASSERT_NE(half, nullptr);
  begin(0);
  blendOver();
  device->SetTexture(0, half);
  // The triangles share the edge from (16, 0) to (0, 16), which passes through the centres (1, 15)
  // to (15, 1).
  SpriteVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                          {16, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                          {0, 16, 0, 1, 0xFFFFFFFF, 0, 1},
                          {16, 16, 0, 1, 0xFFFFFFFF, 1, 1}};
  device->SetFVF(kSpriteFvf);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex)), D3D_OK);
  Pixels p = end();
  // One blend of white at alpha 128 over black gives 0x808080. A pixel drawn by both triangles
  // would reach 0xC0C0C0 and one drawn by neither would stay 0, both far outside the tolerance.
  const std::uint32_t once = over(0xFFFFFF, 0x80, 0);
  // Two extra columns and rows show that nothing is drawn past the right and bottom edges.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      bool inside = x < 16 && y < 16;
      EXPECT_TRUE(closeColour(p.at(x, y), inside ? once : 0u, kTolerance))
          << x << "," << y << ": " << std::hex << p.at(x, y);
    }
  device->SetTexture(0, nullptr);
  half->Release();
}

// Point sampling takes the texel under each pixel centre: enlarged, repeated by wrapping.
TEST_F(RenderTest, PointSamplingAtTexelCentres) {
  // Neighbouring columns differ by 50 in red and rows by 60 in green, so a wrong texel cannot hide
  // within the tolerance. The same function fills the texture and gives the expected colour.
  auto texel = [](int i, int j) { return 0xFF000000u | rgb(40 + 50 * i, 30 + 60 * j, 200); };
  IDirect3DTexture9* texture = createTexture(device, 4, 4, texel);
  ASSERT_NE(texture, nullptr);
  struct Case {
    const char* name;
    float width, height, u, v;
    int pixelsPerTexelX, pixelsPerTexelY;
  };
  // The columns depend on each other: width = 4 * u * pixelsPerTexelX, and likewise for the
  // height. Three times across is 4 * 1 * 3 = 12.
  const Case cases[] = {
      {"one to one", 4, 4, 1, 1, 1, 1},
      {"enlarged twice", 8, 8, 1, 1, 2, 2},
      {"enlarged three times across", 12, 4, 1, 1, 3, 1},
      {"wrapped twice", 8, 8, 2, 2, 1, 1},
  };
  for (const Case& c : cases) {
    begin(0);
    device->SetTexture(0, texture);
    drawQuad(device, 4, 4, c.width, c.height, 0xFFFFFFFF, c.u, c.v);
    Pixels p = end();
    for (int y = 0; y < int(c.height); ++y)
      for (int x = 0; x < int(c.width); ++x) {
        // The division undoes the enlargement and the remainder undoes the wrapping. For x = 5 the
        // case three times across gives 5 / 3 = 1, and the one wrapped twice gives 5 % 4 = 1.
        std::uint32_t want = texel((x / c.pixelsPerTexelX) % 4, (y / c.pixelsPerTexelY) % 4) & 0xFFFFFF;
        EXPECT_TRUE(closeColour(p.at(4 + x, 4 + y), want, kTolerance))
            << c.name << " at " << x << "," << y << ": " << std::hex << p.at(4 + x, 4 + y);
      }
  }
  device->SetTexture(0, nullptr);
  texture->Release();
}

// Stage 0 by default: colour = texture x diffuse, alpha = the texture's alone.
TEST_F(RenderTest, TextureIsModulatedByDiffuse) {
  struct Case {
    std::uint32_t texel;
    D3DCOLOR diffuse;
  };
  const Case cases[] = {
      {0xFF808080, 0xFFFF8040}, {0xFFFFFFFF, 0xFFFFFE7F}, {0xFF10E0FF, 0xFF7F7F7F},
      {0xFFFFFFFF, 0x00FFFFFF},  // the diffuse alpha does not reach the result
      {0xFF336699, 0xFF000000},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* t = solid(c.texel);
    ASSERT_NE(t, nullptr);
    begin(0x00102030);
    // Every texel here has alpha 255, so the blend should copy the colour. If the diffuse alpha of
    // 0 counted, that case would show the background 0x102030 instead of white.
    blendOver();
    device->SetTexture(0, t);
    drawQuad(device, 8, 8, 8, 8, c.diffuse);
    Pixels p = end();
    std::uint32_t want = modulate(c.texel, c.diffuse);
    EXPECT_TRUE(closeColour(p.at(10, 10), want, kTolerance))
        << std::hex << c.texel << " x " << c.diffuse << ": " << p.at(10, 10) << " not " << want;
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(RenderTest, BlendingOfTexelAlpha) {
  const std::uint32_t background = 0x204060;
  const std::uint32_t colour = 0xF0C010;
  struct Case {
    const char* name;
    bool blend;
    int alpha;
  };
  const Case cases[] = {
      {"transparent", true, 0},   {"quarter", true, 64}, {"half", true, 128},
      {"three quarters", true, 191}, {"opaque", true, 255},
      {"blending off copies, alpha or not", false, 64},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* t = solid(std::uint32_t(c.alpha) << 24 | colour);
    ASSERT_NE(t, nullptr);
    begin(0xFF000000 | background);
    if (c.blend) blendOver();
    else device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, t);
    drawQuad(device, 8, 8, 8, 8, 0xFFFFFFFF);
    Pixels p = end();
    // For alpha 64 the red is (240 * 64 + 32 * 191) / 255 = 84, and with green 96 and blue 76 the
    // result is 0x54604C.
    std::uint32_t want = c.blend ? over(colour, c.alpha, background) : colour;
    EXPECT_TRUE(closeColour(p.at(12, 12), want, kTolerance))
        << c.name << ": " << std::hex << p.at(12, 12) << " not " << want;
    // Pixel (2, 2) lies outside the quad, which covers 8 to 15, so it still has the cleared
    // colour.
    EXPECT_EQ(p.at(2, 2), background) << c.name;
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

// The enabled blend with its default factors ONE and ZERO replaces the target.
TEST_F(RenderTest, DefaultBlendFactorsReplace) {
  IDirect3DTexture9* t = solid(0x40ABCDEF);
  ASSERT_NE(t, nullptr);
  begin(0xFF111111);
  // Only the switch is set, and the factors keep the values of a new device. With the factors of
  // blendOver, the texel's alpha of 0x40 would turn the red from 171 into 56.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTexture(0, t);
  drawQuad(device, 8, 8, 8, 8, 0xFFFFFFFF);
  Pixels p = end();
  EXPECT_TRUE(closeColour(p.at(9, 9), 0xABCDEF, kTolerance)) << std::hex << p.at(9, 9);
  device->SetTexture(0, nullptr);
  t->Release();
}

// ---- The reference scene ---------------------------------------------------------------------

struct Sprite {
  int x, y;              // the top-left pixel
  int width, height;     // the image; the texture is the next powers of two
  float scale;
  // Gives 0xRRGGBB for a pixel of the image, where 0 is the key colour and means transparent.
  std::uint32_t (*texel)(int i, int j);
  int alpha;             // of every texel that is not the key colour
  D3DCOLOR tint;
};

std::uint32_t stripes(int i, int) { return (i / 3) % 2 ? 0xE02020 : 0x20E0E0; }
std::uint32_t checks(int i, int j) { return ((i / 4) + (j / 4)) % 2 ? 0xFFFFFF : 0x3050A0; }
// The constant blue of 128 keeps every value away from 0, so no pixel of the ramp turns into the
// key colour.
std::uint32_t ramp(int i, int j) { return rgb(i * 8 % 256, j * 8 % 256, 128); }
std::uint32_t ring(int i, int j) {
  int dx = i - 10, dy = j - 10;
  // The comparison is strict: on the middle row the hole runs from i = 3 to 17, and i = 2, where
  // dx * dx is 64, is already yellow.
  return dx * dx + dy * dy < 64 ? 0x000000 : 0xF0F020;  // the black centre is the key colour
}

// Scales that put no pixel centre on a texel boundary, so point sampling has one answer.
const Sprite kScene[] = {
    {3, 4, 24, 16, 1.0f, stripes, 127, 0xFFFFFFFF},
    {12, 9, 20, 20, 1.6f, checks, 200, 0xFFFFC0C0},
    {20, 2, 16, 24, 0.8f, ramp, 255, 0xFFFFFEFE},
    {6, 18, 21, 21, 1.2f, ring, 160, 0xFFFF9090},
};

// A power of two is returned unchanged: 16 gives 16, while 20, 21 and 24 give 32.
UINT nextPowerOfTwo(int n) {
  UINT p = 1;
  while (p < UINT(n)) p <<= 1;
  return p;
}

TEST_F(RenderTest, OverlappingTranslucentSpritesMatchTheExpectedFrame) {
  const std::uint32_t background = 0x183048;
  std::vector<IDirect3DTexture9*> textures;
  for (const Sprite& s : kScene) {
    UINT tw = nextPowerOfTwo(s.width), th = nextPowerOfTwo(s.height);
    textures.push_back(createTexture(device, tw, th, [&s](int i, int j) {
      // The padding beyond the image is transparent, so the texture's full size never shows as
      // colour.
      if (i >= s.width || j >= s.height) return 0u;
      std::uint32_t c = s.texel(i, j);
      return c == 0 ? 0u : std::uint32_t(s.alpha) << 24 | c;
    }));
    ASSERT_NE(textures.back(), nullptr);
  }
  begin(0xFF000000 | background);
  blendOver();
  // Blending depends on the order, so the sprites are drawn in the order of kScene, the one the
  // expected frame follows below.
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const Sprite& s = kScene[k];
    D3DSURFACE_DESC desc{};
    textures[k]->GetLevelDesc(0, &desc);
    device->SetTexture(0, textures[k]);
    // u and v end where the image ends within the texture: an image 24 wide in a texture of 32
    // uses u = 0.75.
    drawQuad(device, float(s.x), float(s.y), s.width * s.scale, s.height * s.scale, s.tint,
             float(s.width) / float(desc.Width), float(s.height) / float(desc.Height));
  }
  Pixels p = end();

  std::vector<std::uint32_t> want(std::size_t(kSize) * kSize, background);
  for (const Sprite& s : kScene) {
    // These are the edges drawQuad makes. The test below includes the left and top ones and
    // excludes the right and bottom ones, as the fill rule does.
    const double x0 = s.x - 0.5, y0 = s.y - 0.5;
    const double x1 = x0 + s.width * s.scale, y1 = y0 + s.height * s.scale;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
        // Maps the pixel centre back into the image. For the sprite at x = 12 with scale 1.6, x0
        // is 11.5, so pixel 15 gives 3.5 / 1.6 = 2.19 and column 2.
        int i = int(std::floor((x - x0) / s.scale)), j = int(std::floor((y - y0) / s.scale));
        std::uint32_t c = s.texel(i, j);
        if (c == 0) continue;  // transparent: alpha 0
        std::uint32_t& d = want[std::size_t(y) * kSize + x];
        // d refers to the frame itself, so each sprite blends over the rounded result of those
        // before it, as it does in an 8-bit target.
        d = over(modulate(c, s.tint), s.alpha, d);
      }
  }
  // Counts every wrong pixel, but the loop reports only the first ten, so a broken frame does not
  // flood the log.
  int wrong = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (!closeColour(p.at(x, y), want[std::size_t(y) * kSize + x], kTolerance) && ++wrong <= 10)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << p.at(x, y) << " not "
                      << want[std::size_t(y) * kSize + x];
  EXPECT_EQ(wrong, 0) << "pixels differ by more than " << kTolerance << " per channel";
  device->SetTexture(0, nullptr);
  for (IDirect3DTexture9* t : textures) t->Release();
}

}  // namespace
