// The device's fast path for axis-aligned quads against its general triangle path: seeded
// random quads, textures and states, pixel for pixel. Our layer only: the switch that forces
// the general path is a test control of ours.
#include "d3d9_support.h"

#ifndef _WIN32
#include "posix/testing.h"

namespace {

// The run-time generator of the project, so that a failing seed replays anywhere.
struct Random {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  }
  int range(int lo, int hi) { return lo + int(next() % std::uint32_t(hi - lo + 1)); }
  float real(float lo, float hi) { return lo + (hi - lo) * float(next()) / 32767.0f; }
  bool chance(int percent) { return range(0, 99) < percent; }
  // Bytes biased to the ends, where rounding and transparency have their edge cases.
  std::uint32_t byte() {
    int pick = range(0, 9);
    return pick < 3 ? 0u : pick < 6 ? 255u : std::uint32_t(range(0, 255));
  }
};

struct Quad {
  IDirect3DTexture9* texture;
  float x, y, width, height, u, v;
  D3DCOLOR tint;
  bool blend;
  DWORD cull;
  DWORD addressU, addressV;
};

class FastPathTest : public D3D9Test {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    D3D9Test::SetUp();
    device = createWindowedDevice(kSize, kSize);
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    qvtest::forceD3DGeneralPath(false);
    qvtest::forceD3DBaselineSimd(false);
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    D3D9Test::TearDown();
  }

  Pixels render(const std::vector<Quad>& quads, D3DCOLOR background, const D3DVIEWPORT9& viewport) {
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | background, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Quad& q : quads) {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, q.blend);
      device->SetRenderState(D3DRS_CULLMODE, q.cull);
      device->SetSamplerState(0, D3DSAMP_ADDRESSU, q.addressU);
      device->SetSamplerState(0, D3DSAMP_ADDRESSV, q.addressV);
      device->SetTexture(0, q.texture);
      drawQuad(device, q.x, q.y, q.width, q.height, q.tint, q.u, q.v);
    }
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    D3DVIEWPORT9 whole{0, 0, kSize, kSize, 0, 1};
    device->SetViewport(&whole);
    return readBackBuffer(device);
  }

  IDirect3DDevice9* device = nullptr;
};

TEST_F(FastPathTest, SeededRandomQuadsMatchTheGeneralPath) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Random r{seed};
    std::vector<IDirect3DTexture9*> textures;
    std::vector<Quad> quads;
    const int count = r.range(1, 5);
    for (int k = 0; k < count; ++k) {
      const int tw = r.range(1, 40), th = r.range(1, 40);
      const D3DFORMAT format = r.chance(15) ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
      IDirect3DTexture9* t = createTexture(device, UINT(tw), UINT(th), [&r](int, int) {
        return r.byte() << 24 | r.byte() << 16 | r.byte() << 8 | r.byte();
      }, format);
      ASSERT_NE(t, nullptr);
      textures.push_back(t);
      Quad q;
      q.texture = t;
      // Positions on the sub-pixel grid half the time, anywhere the rest.
      q.x = r.chance(50) ? float(r.range(-320, 1200)) / 16.0f : r.real(-20, 75);
      q.y = r.chance(50) ? float(r.range(-320, 1200)) / 16.0f : r.real(-20, 75);
      const float scale = r.real(0.3f, 2.5f);
      q.width = float(tw) * scale;
      q.height = float(th) * (r.chance(70) ? scale : r.real(0.3f, 2.5f));
      q.u = r.chance(60) ? r.real(0.1f, 1.0f) : r.real(0.1f, 3.0f);
      q.v = r.chance(60) ? r.real(0.1f, 1.0f) : r.real(0.1f, 3.0f);
      q.tint = 0xFF000000u | r.byte() << 16 | r.byte() << 8 | r.byte();
      q.blend = r.chance(80);
      q.cull = r.chance(80) ? D3DCULL_CCW : D3DCULL_NONE;
      // Mirroring reads texel columns out of order, which the fast path must follow.
      static const DWORD kModes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP,
                                     D3DTADDRESS_MIRRORONCE};
      q.addressU = r.chance(60) ? DWORD(D3DTADDRESS_WRAP) : kModes[r.range(0, 3)];
      q.addressV = r.chance(60) ? DWORD(D3DTADDRESS_WRAP) : kModes[r.range(0, 3)];
      quads.push_back(q);
    }
    D3DVIEWPORT9 viewport{0, 0, kSize, kSize, 0, 1};
    if (r.chance(30)) {
      viewport.X = DWORD(r.range(0, 20));
      viewport.Y = DWORD(r.range(0, 20));
      viewport.Width = DWORD(r.range(1, kSize - int(viewport.X)));
      viewport.Height = DWORD(r.range(1, kSize - int(viewport.Y)));
    }
    const D3DCOLOR background = r.byte() << 16 | r.byte() << 8 | r.byte();

    qvtest::forceD3DGeneralPath(true);
    Pixels general = render(quads, background, viewport);
    qvtest::forceD3DGeneralPath(false);
    // The fast path's widest loops that the processor has, and its SSE2 loops.
    for (bool baseline : {false, true}) {
      qvtest::forceD3DBaselineSimd(baseline);
      Pixels fast = render(quads, background, viewport);
      ASSERT_EQ(fast.data.size(), general.data.size());
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          ASSERT_EQ(fast.at(x, y), general.at(x, y))
              << "seed " << seed << (baseline ? " (SSE2)" : "") << " at " << x << "," << y;
    }
    for (IDirect3DTexture9* t : textures) t->Release();
  }
}

}  // namespace

#endif
