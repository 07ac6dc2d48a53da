// What our Direct3D device tells GDI about its back buffer (posix/damage.h): after every Clear,
// draw, lock and loss the record is true of the pixels, and with it a frame's Clear refills
// only where the last frame drew, giving the same pixels as a Clear of everything. Our layer
// only.
#include "d3d9_support.h"

#ifndef _WIN32
#include "posix/testing.h"
#include "support/frame_record.h"

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 96, kHeight = 72;

enum class Op {
  clear,          // everything, colour c
  clearRects,     // rect a..d and a second one beside it, colour c
  clearCovering,  // one rect larger than the target, colour c
  clearViewport,  // with the viewport at rect a..d
  clearScissor,   // with the scissor test on rect a..d
  quad,           // texture c at a, b, scaled by d / 16, blended when c is odd
  triangles,      // two triangles of corners around a, b (the general path), one beyond reach
  viewportQuad,   // texture c at a, b with the viewport at the left half
  lock,           // whole, the application writes it
  lockPart,       // rect a..d, the application writes it
  lockRead,       // whole, read only
  lose,           // lost, then Reset
  gdiFill,        // through the back buffer's GetDC: FillRect a..d
};

struct Step {
  Op op;
  int a = 0, b = 0, c = 0, d = 0;
};

D3DCOLOR colourOf(int c) {
  static const D3DCOLOR kColours[] = {0xFF000000, 0xFF204060, 0x80FFFFFF, 0xFF204061};
  return kColours[c & 3];
}

class BackBufferRecords : public D3D9Test {
 protected:
  void SetUp() override {
    D3D9Test::SetUp();
    device = createWindowedDevice(kWidth, kHeight);
    if (!device) GTEST_SKIP() << deviceUnavailable;
    std::minstd_rand random(7);
    static const int kSizes[][2] = {{8, 8}, {20, 12}, {33, 17}, {1, 40}};
    for (const auto& size : kSizes) {
      IDirect3DTexture9* t = createTexture(device, UINT(size[0]), UINT(size[1]), [&random](int, int) {
        // Opaque, clear and translucent texels.
        const std::uint32_t alpha = random() % 3 == 0 ? 0u : random() % 2 ? 255u : random() & 0xFF;
        return alpha << 24 | (std::uint32_t(random()) & 0xFFFFFF);
      });
      ASSERT_NE(nullptr, t);
      textures.push_back(t);
      sizes.push_back({size[0], size[1]});
    }
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : textures) t->Release();
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    qvtest::setD3DDevicesLost(false);
    D3D9Test::TearDown();
  }

  void lockAndWrite(const RECT* rect, DWORD flags, std::minstd_rand& random) {
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, surface->LockRect(&locked, rect, flags));
    if (!(flags & D3DLOCK_READONLY)) {
      const RECT r = rect ? *rect : RECT{0, 0, kWidth, kHeight};
      for (int y = 0; y < r.bottom - r.top; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < r.right - r.left; ++x) row[x] = random() & 0xFFFFFF;
      }
    }
    surface->UnlockRect();
    surface->Release();
  }

  void drawSprite(int c, float x, float y, float scale) {
    const std::size_t i = std::size_t(c) % textures.size();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, c & 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, textures[i]);
    drawQuad(device, x, y, float(sizes[i].cx) * scale, float(sizes[i].cy) * scale,
             colourOf(c) | 0xFF000000);
    device->SetTexture(0, nullptr);
  }

 public:
  // The steps of checkRecordSequences.
  void apply(const Step& s, std::minstd_rand& random) {
    const RECT r{s.a, s.b, s.c, s.d};
    const D3DVIEWPORT9 whole{0, 0, kWidth, kHeight, 0, 1};
    switch (s.op) {
      case Op::clear:
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, colourOf(s.c), 1, 0));
        break;
      case Op::clearRects: {
        const D3DRECT rects[2] = {{s.a, s.b, s.c, s.d}, {s.c, s.b, s.c + 9, s.b + 5}};
        ASSERT_EQ(D3D_OK, device->Clear(2, rects, D3DCLEAR_TARGET, colourOf(s.a + s.b), 1, 0));
        break;
      }
      case Op::clearCovering: {
        const D3DRECT all{-5, -5, kWidth + 5, kHeight + 5};
        ASSERT_EQ(D3D_OK, device->Clear(1, &all, D3DCLEAR_TARGET, colourOf(s.c), 1, 0));
        break;
      }
      case Op::clearViewport: {
        const D3DVIEWPORT9 part{DWORD(s.a), DWORD(s.b), DWORD(s.c - s.a), DWORD(s.d - s.b), 0, 1};
        ASSERT_EQ(D3D_OK, device->SetViewport(&part));
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, colourOf(s.a), 1, 0));
        ASSERT_EQ(D3D_OK, device->SetViewport(&whole));
        break;
      }
      case Op::clearScissor:
        device->SetScissorRect(&r);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, colourOf(s.b), 1, 0));
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        break;
      case Op::quad:
        device->BeginScene();
        drawSprite(s.c, float(s.a) + float(s.d % 5) * 0.3f, float(s.b), float(s.d) / 16.0f);
        device->EndScene();
        break;
      case Op::triangles: {
        const float x = float(s.a), y = float(s.b);
        const SpriteVertex v[6] = {{x, y, 0, 1, 0xFFFF8000, 0, 0},
                                   {x + 23.7f, y + 5.2f, 0, 1, 0xFF00FF00, 1, 0},
                                   {x + 3.1f, y + 17.9f, 0, 1, 0xFF0000FF, 0, 1},
                                   {x, y, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {x + 4e7f, y, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {x, y + 9, 0, 1, 0xFFFFFFFF, 0, 1}};
        device->BeginScene();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(kSpriteFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SpriteVertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->EndScene();
        break;
      }
      case Op::viewportQuad: {
        const D3DVIEWPORT9 left{0, 0, kWidth / 2, kHeight, 0, 1};
        device->SetViewport(&left);
        device->BeginScene();
        drawSprite(s.c, float(s.a), float(s.b), 2.0f);
        device->EndScene();
        device->SetViewport(&whole);
        break;
      }
      case Op::lock:
        lockAndWrite(nullptr, 0, random);
        break;
      case Op::lockPart:
        lockAndWrite(&r, 0, random);
        break;
      case Op::lockRead:
        lockAndWrite(nullptr, D3DLOCK_READONLY, random);
        break;
      case Op::lose: {
        qvtest::setD3DDevicesLost(true);
        EXPECT_EQ(D3DERR_DEVICELOST, device->TestCooperativeLevel());
        EXPECT_FALSE(record().record->known());
        qvtest::setD3DDevicesLost(false);
        D3DPRESENT_PARAMETERS p = windowedParameters(kWidth, kHeight);
        ASSERT_EQ(D3D_OK, device->Reset(&p));
        break;
      }
      case Op::gdiFill: {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface));
        HDC dc = nullptr;
        ASSERT_EQ(D3D_OK, surface->GetDC(&dc));
        HBRUSH brush = CreateSolidBrush(RGB(s.a * 2, 200, s.b * 3));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        surface->ReleaseDC(dc);
        surface->Release();
        break;
      }
    }
  }

  Step randomStep(std::minstd_rand& random, bool gdi) {
    auto range = [&random](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    const int last = gdi ? int(Op::gdiFill) : int(Op::lose);
    Step s{Op(range(0, last))};
    // Clears and quads are the frame's usual steps: more of them.
    if (range(0, 2) == 0) s.op = range(0, 2) ? Op::quad : Op::clear;
    const int x0 = range(0, kWidth - 2), y0 = range(0, kHeight - 2);
    const int x1 = range(x0 + 1, kWidth), y1 = range(y0 + 1, kHeight);
    switch (s.op) {
      case Op::clearRects:
      case Op::clearViewport:
      case Op::clearScissor:
      case Op::lockPart:
      case Op::gdiFill:
        return {s.op, x0, y0, x1, y1};
      case Op::quad:
      case Op::viewportQuad:
      case Op::triangles:
        // Some leave the target on each side.
        return {s.op, range(-40, kWidth + 5), range(-40, kHeight + 5), range(0, 7), range(4, 48)};
      default:
        return {s.op, 0, 0, range(0, 7), 0};
    }
  }

  qvtest::FrameRecord record() const { return qvtest::d3dBackBufferRecord(device); }

 protected:

  IDirect3DDevice9* device = nullptr;
  std::vector<IDirect3DTexture9*> textures;
  std::vector<SIZE> sizes;
};

using Script = RecordScript<Step>;

const Script kScripts[] = {
    {"quads, then the same Clear", {{Op::clear, 0, 0, 1}, {Op::quad, 3, 4, 0, 16}, {Op::quad, 60, 50, 3, 40},
      {Op::quad, 10, 8, 1, 23}, {Op::clear, 0, 0, 1}}, true, 0x204060},
    {"the colour changes", {{Op::clear, 0, 0, 1}, {Op::quad, 3, 4, 0, 16}, {Op::clear, 0, 0, 3},
      {Op::quad, 30, 4, 1, 16}, {Op::clear, 0, 0, 1}}, true, 0x204060},
    {"quads leaving the target and a partial viewport", {{Op::clear, 0, 0, 0}, {Op::quad, -30, -20, 2, 40},
      {Op::quad, 90, 60, 3, 48}, {Op::viewportQuad, 40, 10, 1}, {Op::clear, 0, 0, 0}}, true, 0x000000},
    {"triangles of the general path, one out of reach", {{Op::clear, 0, 0, 2}, {Op::triangles, 50, 40},
      {Op::triangles, -10, 60}, {Op::clear, 0, 0, 2}}, true, 0xFFFFFF},
    {"partial Clears mark their parts", {{Op::clear, 0, 0, 1}, {Op::clearRects, 5, 6, 40, 30},
      {Op::clearViewport, 50, 20, 90, 70}, {Op::clearScissor, 2, 40, 30, 70}, {Op::clear, 0, 0, 1}},
     true, 0x204060},
    {"a Clear of a rect covering the target is a whole Clear", {{Op::clear, 0, 0, 1},
      {Op::quad, 3, 4, 0, 16}, {Op::clearCovering, 0, 0, 3}}, true, 0x204061},
    {"a lock of the whole buffer forgets", {{Op::clear, 0, 0, 2}, {Op::lock}}, false, 0},
    {"a lock of part of it marks the part", {{Op::clear, 0, 0, 2}, {Op::lockPart, 10, 10, 30, 20},
      {Op::clear, 0, 0, 2}}, true, 0xFFFFFF},
    {"a read-only lock changes nothing", {{Op::clear, 0, 0, 3}, {Op::lockRead}}, true, 0x204061},
    {"a lost device forgets; Reset gives a black buffer", {{Op::clear, 0, 0, 1}, {Op::lose}}, true, 0},
};

TEST_F(BackBufferRecords, TheRecordIsTrueAfterEveryStep) {
  checkRecordSequences(*this, kScripts, 150, false);
}

// GDI keeps the record for what it draws through the back buffer's DC.
TEST_F(BackBufferRecords, TheRecordIsTrueAfterGdiDrawing) {
  std::minstd_rand random(3);
  apply({Op::clear, 0, 0, 0}, random);
  apply({Op::gdiFill, 1, 1, 3, 3}, random);
  ASSERT_TRUE(gdiKeptTheRecord(record())) << "GDI's drawing is missing from the record";
  checkRecordSequences(*this, std::vector<Script>{}, 100, true);
}

// 20 sprites moving over a background whose colour changes every eighth frame, on a target of
// `width` x `height`; each frame is drawn by `frame(n, sprites)`.
struct Flock {
  struct Sprite {
    float x, y, dx, dy, scale;
    int c;
  };
  Flock(int width, int height, unsigned seed) : w(width), h(height) {
    std::minstd_rand random(seed);
    for (int i = 0; i < 20; ++i) {
      sprites.push_back({float(int(random() % unsigned(w + 40)) - 30), float(int(random() % unsigned(h + 40)) - 30),
                         float(int(random() % 13) - 6) * 0.7f, float(int(random() % 13) - 6) * 0.45f,
                         0.5f + float(random() % 8) * 0.25f, i});
    }
  }
  void move() {
    for (Sprite& s : sprites) {
      if (s.x + s.dx < -40 || s.x + s.dx > float(w)) s.dx = -s.dx;
      if (s.y + s.dy < -40 || s.y + s.dy > float(h)) s.dy = -s.dy;
      s.x += s.dx;
      s.y += s.dy;
    }
  }
  int w, h;
  std::vector<Sprite> sprites;
};

// The same frames on two devices, one cleared whole (tracking off) and one by the record: the
// same pixels after every frame.
TEST_F(BackBufferRecords, FramesClearedByTheRecordEqualFramesClearedWhole) {
  constexpr int kW = 320, kH = 240;
  IDirect3DDevice9* devices[2] = {createWindowedDevice(kW, kH), createWindowedDevice(kW, kH)};
  ASSERT_TRUE(devices[0] && devices[1]);
  std::vector<IDirect3DTexture9*> own[2];
  std::minstd_rand random(5);
  for (int t = 0; t < 4; ++t) {
    const unsigned seed = unsigned(random());
    for (int d = 0; d < 2; ++d) {
      std::minstd_rand texels(seed);
      own[d].push_back(createTexture(devices[d], 16 + 9 * t, 12 + 5 * t, [&texels](int, int) {
        const std::uint32_t alpha = texels() % 3 == 0 ? 0u : texels() % 2 ? 255u : texels() & 0xFF;
        return alpha << 24 | (std::uint32_t(texels()) & 0xFFFFFF);
      }));
      ASSERT_NE(nullptr, own[d].back());
    }
  }
  Flock flock(kW, kH, 17);
  auto frame = [&](int d, int n) {
    IDirect3DDevice9* dev = devices[d];
    ASSERT_EQ(D3D_OK, dev->Clear(0, nullptr, D3DCLEAR_TARGET, colourOf(n / 8) | 0xFF000000, 1, 0));
    dev->BeginScene();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Flock::Sprite& s : flock.sprites) {
      IDirect3DTexture9* t = own[d][std::size_t(s.c) % 4];
      D3DSURFACE_DESC desc{};
      t->GetLevelDesc(0, &desc);
      dev->SetTexture(0, t);
      drawQuad(dev, s.x, s.y, float(desc.Width) * s.scale, float(desc.Height) * s.scale,
               0xFF000000 | (0x7F7F7F + 0x010101 * std::uint32_t(s.c * 6)));
    }
    dev->SetTexture(0, nullptr);
    dev->EndScene();
    if (n % 3 == 0) {
      // A band cleared over the sprites, through the viewport.
      const D3DVIEWPORT9 band{10, 20, 100, 30, 0, 1}, all{0, 0, kW, kH, 0, 1};
      dev->SetViewport(&band);
      ASSERT_EQ(D3D_OK, dev->Clear(0, nullptr, D3DCLEAR_TARGET, colourOf(n / 8 + 1), 1, 0));
      dev->SetViewport(&all);
    }
  };
  int partial = 0;
  for (int n = 0; n < 200; ++n) {
    {
      DamageTracking off(false);
      frame(0, n);
    }
    const qvtest::FrameRecord tracked = qvtest::d3dBackBufferRecord(devices[1]);
    if (tracked.record->known() && fillShare(tracked, colourOf(n / 8) & 0xFFFFFF) < 1.0) ++partial;
    frame(1, n);
    const Pixels whole = readBackBuffer(devices[0]);
    ASSERT_EQ(whole.data, readBackBuffer(devices[1]).data) << "frame " << n;
    flock.move();
  }
  // Every frame but the first of each colour cleared only part of the target; the buffer
  // starts black, the first colour.
  EXPECT_EQ(partial, 200 - 24);
  for (int d = 0; d < 2; ++d) {
    for (IDirect3DTexture9* t : own[d]) t->Release();
    EXPECT_EQ(devices[d]->Release(), 0u);
  }
}

// The saver's frame at full HD: a Clear and 20 blended sprites of 128 x 128. The share of the
// target that each Clear writes, by the record and with tracking off.
TEST_F(BackBufferRecords, AFrameOfSpritesRefillsASmallShare) {
  constexpr int kW = 1920, kH = 1080;
  IDirect3DDevice9* big = createWindowedDevice(kW, kH);
  ASSERT_NE(nullptr, big);
  std::minstd_rand random(5);
  IDirect3DTexture9* sprite = createTexture(big, 128, 128, [&random](int, int) {
    return 0xFF000000u | (std::uint32_t(random()) & 0xFFFFFF);
  });
  ASSERT_NE(nullptr, sprite);
  double share[2] = {0, 0};
  constexpr int kFrames = 64;
  for (bool on : {false, true}) {
    DamageTracking tracking(on);
    std::minstd_rand places(9);
    float x[20], y[20], dx[20], dy[20];
    for (int i = 0; i < 20; ++i) {
      x[i] = float(places() % (kW - 128));
      y[i] = float(places() % (kH - 128));
      dx[i] = float(int(places() % 9) - 4) * 0.8f;
      dy[i] = float(int(places() % 9) - 4) * 0.6f;
    }
    for (int n = 0; n < kFrames; ++n) {
      if (n > 0) share[on] += fillShare(qvtest::d3dBackBufferRecord(big), 0x102030);
      ASSERT_EQ(D3D_OK, big->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1, 0));
      big->BeginScene();
      big->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      big->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      big->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      big->SetTexture(0, sprite);
      for (int i = 0; i < 20; ++i) {
        drawQuad(big, x[i], y[i], 128, 128, 0xFFFFFFFF);
        if (x[i] + dx[i] < 0 || x[i] + dx[i] > kW - 128) dx[i] = -dx[i];
        if (y[i] + dy[i] < 0 || y[i] + dy[i] > kH - 128) dy[i] = -dy[i];
        x[i] += dx[i];
        y[i] += dy[i];
      }
      big->SetTexture(0, nullptr);
      big->EndScene();
    }
    share[on] /= kFrames - 1;
  }
  RecordProperty("fill_share_off", std::to_string(share[0]));
  RecordProperty("fill_share_on", std::to_string(share[1]));
  std::printf("Direct3D 9 1920x1080, 20 sprites of 128x128: a Clear writes %.4f of the target "
              "tracked, %.4f untracked\n", share[1], share[0]);
  EXPECT_EQ(share[0], 1.0);
  // Each quad's box is at most 131 x 131 pixels (a pixel of margin on each side, and a
  // fraction of a pixel where it does not start on one).
  EXPECT_LE(share[1], 20.0 * 131 * 131 / (kW * kH) + 1e-9);
  EXPECT_GT(share[1], 0.0);
  sprite->Release();
  EXPECT_EQ(big->Release(), 0u);
}

}  // namespace

#endif
