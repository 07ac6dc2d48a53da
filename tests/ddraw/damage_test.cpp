// What our DirectDraw tells GDI about a 32-bit surface's pixels (posix/damage.h): after every
// fill, copy, lock and loss the record is true of the pixels, and with it a frame refills only
// where the last one drew, giving the same pixels as a frame filled whole. Our layer only.
#ifndef _WIN32

#include "ddraw_support.h"
#include "posix/testing.h"
#include "support/frame_record.h"

#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 96, kHeight = 72;

enum class Op {
  fill,        // the whole surface, colour c
  fillPart,    // rect a..d, colour c
  bltFast,     // sprite c at a, b
  bltOutside,  // sprite c at a, b, not all of it on the surface: refused
  stretch,     // sprite c onto rect a..d (GDI's path)
  selfCopy,    // the surface's rect a..d onto itself at (a + 5, b + 3)
  copyWhole,   // all of the other surface (filled with c, sprite at a, b) onto this one
  copyUnknown, // all of the other surface after an application wrote it whole
  lock,        // whole, the application writes it
  lockPart,    // rect a..d, the application writes it
  lockRead,    // whole, read only
  lose,        // lost and restored
  gdiFill,     // through GetDC: FillRect a..d with colour c
  gdiBlit,     // through GetDC: BitBlt of sprite c to a, b
};

struct Step {
  Op op;
  int a = 0, b = 0, c = 0, d = 0;
};

class SurfaceRecords : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    cooperate(false);
    back = offscreen(kWidth, kHeight);
    other = offscreen(kWidth, kHeight);
    ASSERT_TRUE(back && other);
    static const int kSizes[][2] = {{8, 8}, {20, 12}, {33, 17}, {1, 40}};
    std::minstd_rand random(7);
    for (const auto& size : kSizes) {
      IDirectDrawSurface* s = offscreen(size[0], size[1]);
      ASSERT_NE(nullptr, s);
      write(s, nullptr, random);
      sprites.push_back(s);
    }
  }

  // The application writes every pixel of the rect (null: all) through Lock.
  static void write(IDirectDrawSurface* s, RECT* rect, std::minstd_rand& random) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(DD_OK, s->Lock(rect, &desc, DDLOCK_WAIT, nullptr));
    const int w = rect ? rect->right - rect->left : int(desc.dwWidth);
    const int h = rect ? rect->bottom - rect->top : int(desc.dwHeight);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch);
      for (int x = 0; x < w; ++x) row[x] = random() & 0xFFFFFF;
    }
    s->Unlock(desc.lpSurface);
  }

  static DWORD colourOf(int c) {
    static const DWORD kColours[] = {0x000000, 0x204060, 0xFFFFFF, 0x204061};
    return kColours[c & 3];
  }

 public:
  // The steps of checkRecordSequences.
  void apply(const Step& s, std::minstd_rand& random) {
    RECT r{s.a, s.b, s.c, s.d};
    DDBLTFX fx = fillWith(colourOf(s.c));
    IDirectDrawSurface* sprite = sprites[std::size_t(s.c) % sprites.size()];
    switch (s.op) {
      case Op::fill:
        ASSERT_EQ(DD_OK, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
        break;
      case Op::fillPart:
        fx = fillWith(colourOf(s.a + s.b));
        ASSERT_EQ(DD_OK, back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx));
        break;
      case Op::bltFast:
        ASSERT_EQ(DD_OK, back->BltFast(DWORD(s.a), DWORD(s.b), sprite, nullptr, DDBLTFAST_WAIT));
        break;
      case Op::bltOutside:
        ASSERT_EQ(DDERR_INVALIDRECT, back->BltFast(DWORD(s.a), DWORD(s.b), sprite, nullptr, DDBLTFAST_WAIT));
        break;
      case Op::stretch:
        r = {s.a, s.b, s.a + 1 + s.d, s.b + 2 + s.d / 2};
        ASSERT_EQ(DD_OK, back->Blt(&r, sprite, nullptr, DDBLT_WAIT, nullptr));
        break;
      case Op::selfCopy: {
        RECT to{s.a + 5, s.b + 3, s.c + 5, s.d + 3};
        ASSERT_EQ(DD_OK, back->Blt(&to, back, &r, DDBLT_WAIT, nullptr));
        break;
      }
      case Op::copyWhole:
        ASSERT_EQ(DD_OK, other->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
        ASSERT_EQ(DD_OK, other->BltFast(DWORD(s.a), DWORD(s.b), sprite, nullptr, DDBLTFAST_WAIT));
        ASSERT_EQ(DD_OK, back->BltFast(0, 0, other, nullptr, DDBLTFAST_WAIT));
        break;
      case Op::copyUnknown:
        write(other, nullptr, random);
        ASSERT_EQ(DD_OK, back->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr));
        break;
      case Op::lock:
        write(back, nullptr, random);
        break;
      case Op::lockPart:
        write(back, &r, random);
        break;
      case Op::lockRead: {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(DD_OK, back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr));
        back->Unlock(desc.lpSurface);
        break;
      }
      case Op::lose:
        qvtest::loseDirectDrawSurfaces();
        for (IDirectDrawSurface* each : surfaces) ASSERT_EQ(DD_OK, each->Restore());
        break;
      case Op::gdiFill: {
        HDC dc = nullptr;
        ASSERT_EQ(DD_OK, back->GetDC(&dc));
        HBRUSH brush = CreateSolidBrush(RGB(s.a * 3, 200, s.b * 3));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        back->ReleaseDC(dc);
        break;
      }
      case Op::gdiBlit: {
        HDC dc = nullptr, from = nullptr;
        ASSERT_EQ(DD_OK, back->GetDC(&dc));
        ASSERT_EQ(DD_OK, sprite->GetDC(&from));
        BitBlt(dc, s.a, s.b, 40, 40, from, 0, 0, SRCCOPY);
        sprite->ReleaseDC(from);
        back->ReleaseDC(dc);
        break;
      }
    }
  }

  // A random step that the surface accepts; GDI's steps only when `gdi`.
  Step randomStep(std::minstd_rand& random, bool gdi) {
    auto range = [&random](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    const int last = gdi ? int(Op::gdiBlit) : int(Op::lose);
    Step s{Op(range(0, last))};
    // Fills and sprites are the frame's usual steps: more of them.
    if (range(0, 2) == 0) s.op = range(0, 1) ? Op::fill : Op::bltFast;
    const int x0 = range(0, kWidth - 2), y0 = range(0, kHeight - 2);
    const int x1 = range(x0 + 1, kWidth), y1 = range(y0 + 1, kHeight);
    s.c = range(0, 7);
    DDSURFACEDESC desc = describe(sprites[std::size_t(s.c) % sprites.size()]);
    const int sw = int(desc.dwWidth), sh = int(desc.dwHeight);
    switch (s.op) {
      case Op::bltFast:
      case Op::copyWhole:
        s.a = range(0, kWidth - sw);
        s.b = range(0, kHeight - sh);
        break;
      case Op::bltOutside:
        s.a = range(kWidth - sw + 1, kWidth);
        s.b = range(0, kHeight - 1);
        break;
      case Op::stretch:
        s.a = range(0, kWidth - 60);
        s.b = range(0, kHeight - 40);
        s.d = range(0, 50);
        break;
      case Op::selfCopy:
        s = {s.op, range(0, kWidth - 30), range(0, kHeight - 20), 0, 0};
        s.c = s.a + range(1, 25);
        s.d = s.b + range(1, 17);
        break;
      case Op::gdiBlit:
        s.a = range(-20, kWidth);
        s.b = range(-20, kHeight);
        break;
      case Op::fillPart:
      case Op::lockPart:
      case Op::gdiFill:
        s = {s.op, x0, y0, x1, y1};
        break;
      default:
        break;
    }
    return s;
  }

  qvtest::FrameRecord record() const { return qvtest::directDrawSurfaceRecord(back); }

 protected:

  IDirectDrawSurface* back = nullptr;
  IDirectDrawSurface* other = nullptr;
  std::vector<IDirectDrawSurface*> sprites;
};

using Script = RecordScript<Step>;

const Script kScripts[] = {
    {"sprites, then the same fill", {{Op::fill, 0, 0, 1}, {Op::bltFast, 3, 4, 0}, {Op::bltFast, 60, 50, 2},
      {Op::bltFast, 10, 8, 1}, {Op::fill, 0, 0, 1}}, true, 0x204060},
    {"the fill colour changes", {{Op::fill, 0, 0, 1}, {Op::bltFast, 3, 4, 0}, {Op::fill, 0, 0, 3},
      {Op::bltFast, 30, 4, 1}, {Op::fill, 0, 0, 1}}, true, 0x204060},
    {"a partial fill and overlapping copies", {{Op::fill, 0, 0, 2}, {Op::fillPart, 5, 5, 50, 30},
      {Op::bltFast, 40, 20, 2}, {Op::bltFast, 45, 22, 2}, {Op::selfCopy, 30, 10, 70, 40},
      {Op::stretch, 2, 2, 0, 50}, {Op::fill, 0, 0, 2}}, true, 0xFFFFFF},
    {"a sprite that would leave the surface is refused", {{Op::fill, 0, 0, 0},
      {Op::bltOutside, 90, 10, 2}, {Op::bltOutside, 10, 70, 1}}, true, 0x000000},
    {"a whole copy takes the other surface's state", {{Op::fill, 0, 0, 0}, {Op::bltFast, 3, 4, 0},
      {Op::copyWhole, 50, 30, 1}, {Op::fill, 0, 0, 1}, {Op::copyWhole, 10, 10, 1}}, true, 0x204060},
    {"a whole copy of an unknown surface", {{Op::fill, 0, 0, 0}, {Op::copyUnknown}}, false, 0},
    {"a lock of the whole surface forgets", {{Op::fill, 0, 0, 2}, {Op::lock}}, false, 0},
    {"a lock of part of it marks the part", {{Op::fill, 0, 0, 2}, {Op::lockPart, 10, 10, 30, 20},
      {Op::fill, 0, 0, 2}}, true, 0xFFFFFF},
    {"a read-only lock changes nothing", {{Op::fill, 0, 0, 3}, {Op::lockRead}}, true, 0x204061},
    {"a lost surface forgets", {{Op::fill, 0, 0, 1}, {Op::lose}}, false, 0},
    {"the fill after forgetting knows again", {{Op::fill, 0, 0, 1}, {Op::lock}, {Op::fill, 0, 0, 1}},
      true, 0x204060},
};

TEST_F(SurfaceRecords, TheRecordIsTrueAfterEveryStep) {
  checkRecordSequences(*this, kScripts, 150, false);
}

// GDI keeps the record for what it draws through GetDC's DC.
TEST_F(SurfaceRecords, TheRecordIsTrueAfterGdiDrawing) {
  std::minstd_rand random(3);
  apply({Op::fill, 0, 0, 0}, random);
  apply({Op::gdiFill, 1, 1, 3, 3}, random);
  ASSERT_TRUE(gdiKeptTheRecord(record())) << "GDI's drawing is missing from the record";
  checkRecordSequences(*this, std::vector<Script>{}, 100, true);
}

// Frames of a fill and moving sprites on two surfaces, one filled whole (tracking off) and one
// by the record, then copied whole to a second surface each: the same pixels after every frame.
TEST_F(SurfaceRecords, FramesFilledByTheRecordEqualFramesFilledWhole) {
  constexpr int kW = 320, kH = 240;
  IDirectDrawSurface* whole = offscreen(kW, kH);
  IDirectDrawSurface* front = offscreen(kW, kH);
  IDirectDrawSurface* tracked = offscreen(kW, kH);
  IDirectDrawSurface* trackedFront = offscreen(kW, kH);
  ASSERT_TRUE(whole && front && tracked && trackedFront);
  struct Sprite {
    int x, y, dx, dy;
    IDirectDrawSurface* surface;
    int w, h;
  };
  std::vector<Sprite> moving;
  std::minstd_rand random(11);
  for (int i = 0; i < 20; ++i) {
    IDirectDrawSurface* s = sprites[std::size_t(i) % sprites.size()];
    DDSURFACEDESC desc = describe(s);
    const int w = int(desc.dwWidth), h = int(desc.dwHeight);
    moving.push_back({int(random() % unsigned(kW - w + 1)), int(random() % unsigned(kH - h + 1)),
                      int(random() % 7) - 3, int(random() % 7) - 3, s, w, h});
  }
  auto frame = [&](IDirectDrawSurface* target, IDirectDrawSurface* copy, int n) {
    DDBLTFX fx = fillWith(colourOf(n / 8));
    ASSERT_EQ(DD_OK, target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    for (const Sprite& s : moving)
      ASSERT_EQ(DD_OK, target->BltFast(DWORD(s.x), DWORD(s.y), s.surface, nullptr, DDBLTFAST_WAIT));
    if (n % 3 == 0) {
      // A band filled over the sprites.
      RECT band{10, 20, 110, 50};
      fx = fillWith(colourOf(n / 8 + 1));
      ASSERT_EQ(DD_OK, target->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    }
    ASSERT_EQ(DD_OK, copy->BltFast(0, 0, target, nullptr, DDBLTFAST_WAIT));
  };
  auto pixels = [&](IDirectDrawSurface* s) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    std::vector<std::uint32_t> out;
    if (s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return out;
    for (int y = 0; y < kH; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch);
      out.insert(out.end(), row, row + kW);
    }
    s->Unlock(desc.lpSurface);
    return out;
  };
  int partial = 0;
  for (int n = 0; n < 200; ++n) {
    {
      DamageTracking off(false);
      frame(whole, front, n);
    }
    const std::uint32_t colour = colourOf(n / 8);
    if (qvtest::directDrawSurfaceRecord(tracked).record->known() &&
        fillShare(qvtest::directDrawSurfaceRecord(tracked), colour) < 1.0)
      ++partial;
    frame(tracked, trackedFront, n);
    ASSERT_EQ(pixels(whole), pixels(tracked)) << "frame " << n;
    ASSERT_EQ(pixels(front), pixels(trackedFront)) << "frame " << n;
    for (Sprite& s : moving) {
      if (s.x + s.dx < 0 || s.x + s.dx > kW - s.w) s.dx = -s.dx;
      if (s.y + s.dy < 0 || s.y + s.dy > kH - s.h) s.dy = -s.dy;
      s.x += s.dx;
      s.y += s.dy;
    }
  }
  // Every frame but the first of each colour refilled only part of the surface.
  EXPECT_EQ(partial, 200 - 25);
}

// The saver's frame at full HD: a fill and 20 sprites of 128 x 128. The share of the surface
// that each fill writes, by the record and with tracking off.
TEST_F(SurfaceRecords, AFrameOfSpritesRefillsASmallShare) {
  constexpr int kW = 1920, kH = 1080;
  IDirectDrawSurface* big = offscreen(kW, kH);
  IDirectDrawSurface* sprite = offscreen(128, 128);
  ASSERT_TRUE(big && sprite);
  std::minstd_rand random(5);
  write(sprite, nullptr, random);
  double share[2] = {0, 0};
  constexpr int kFrames = 64;
  for (bool on : {false, true}) {
    DamageTracking tracking(on);
    std::minstd_rand places(9);
    int x[20], y[20], dx[20], dy[20];
    for (int i = 0; i < 20; ++i) {
      x[i] = int(places() % (kW - 128));
      y[i] = int(places() % (kH - 128));
      dx[i] = int(places() % 9) - 4;
      dy[i] = int(places() % 9) - 4;
    }
    for (int n = 0; n < kFrames; ++n) {
      const qvtest::FrameRecord f = qvtest::directDrawSurfaceRecord(big);
      if (n > 0) share[on] += fillShare(f, 0x102030);
      DDBLTFX fx = fillWith(0x102030);
      ASSERT_EQ(DD_OK, big->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
      for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(DD_OK, big->BltFast(DWORD(x[i]), DWORD(y[i]), sprite, nullptr, DDBLTFAST_WAIT));
        if (x[i] + dx[i] < 0 || x[i] + dx[i] > kW - 128) dx[i] = -dx[i];
        if (y[i] + dy[i] < 0 || y[i] + dy[i] > kH - 128) dy[i] = -dy[i];
        x[i] += dx[i];
        y[i] += dy[i];
      }
    }
    share[on] /= kFrames - 1;
  }
  RecordProperty("fill_share_off", std::to_string(share[0]));
  RecordProperty("fill_share_on", std::to_string(share[1]));
  std::printf("DirectDraw 1920x1080, 20 sprites of 128x128: a fill writes %.4f of the surface "
              "tracked, %.4f untracked\n", share[1], share[0]);
  EXPECT_EQ(share[0], 1.0);
  // 20 sprites cover at most 20 * 128 * 128 pixels: 0.158 of the surface.
  EXPECT_LE(share[1], 20.0 * 128 * 128 / (kW * kH) + 1e-9);
  EXPECT_GT(share[1], 0.0);
}

}  // namespace

#endif
