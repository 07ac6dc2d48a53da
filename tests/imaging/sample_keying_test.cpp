// Images as the saver draws them: loaded with PBitmap, copied as a sprite and keyed by
// TransparentBlt onto the three kinds of target its modes use (a DIB, a screen-compatible
// bitmap, a DirectDraw surface). Covers every sample and 32-bit files with a used fourth byte.
#include "imaging/PBitmap.h"
#include "imaging/PTraspBitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "ole/canvas.h"
#include "support/temp_folder.h"

namespace {

const COLORREF kBackground = RGB(30, 40, 50);

// A w x h drawing target filled with kBackground; pixels read back as 0x00RRGGBB.
class Target {
 public:
  virtual ~Target() = default;
  virtual HDC dc() const = 0;
  std::uint32_t at(int x, int y) const { return pixelOf(GetPixel(dc(), x, y)); }
  bool ready() const { return dc() != nullptr; }

 protected:
  void paintBackground(int w, int h) const {
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, w, h};
    FillRect(dc(), &all, brush);
    DeleteObject(brush);
  }
};

class DibTarget : public Target {
 public:
  DibTarget(int w, int h) : canvas_(w, h, pixelOf(kBackground)) {}
  HDC dc() const override { return canvas_.dc(); }

 private:
  Canvas canvas_;
};

// What GDI mode draws into: a bitmap compatible with the screen.
class DeviceBitmapTarget : public Target {
 public:
  DeviceBitmapTarget(int w, int h) {
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
    if (previous_) paintBackground(w, h);
  }
  ~DeviceBitmapTarget() override {
    if (previous_) SelectObject(dc_, previous_);
    if (dc_) DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  HDC dc() const override { return previous_ ? dc_ : nullptr; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// What graphic mode 1 draws into: the DC of an off-screen surface.
class SurfaceTarget : public Target {
 public:
  SurfaceTarget(int w, int h) {
    if (DirectDrawCreate(nullptr, &dd_, nullptr) != DD_OK) return;
    dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = DWORD(w);
    desc.dwHeight = DWORD(h);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (dd_->CreateSurface(&desc, &surface_, nullptr) != DD_OK) {
      surface_ = nullptr;
      return;
    }
    if (surface_->GetDC(&dc_) != DD_OK) dc_ = nullptr;
    if (dc_) paintBackground(w, h);
  }
  ~SurfaceTarget() override {
    if (dc_) surface_->ReleaseDC(dc_);
    if (surface_) surface_->Release();
    if (dd_) dd_->Release();
  }
  HDC dc() const override { return dc_; }

 private:
  IDirectDraw* dd_ = nullptr;
  IDirectDrawSurface* surface_ = nullptr;
  HDC dc_ = nullptr;
};

struct TargetKind {
  const char* name;
  std::function<std::unique_ptr<Target>(int, int)> make;
};

const std::vector<TargetKind>& targetKinds() {
  static const std::vector<TargetKind> kinds = {
      {"a DIB", [](int w, int h) { return std::make_unique<DibTarget>(w, h); }},
      {"a device bitmap", [](int w, int h) { return std::make_unique<DeviceBitmapTarget>(w, h); }},
      {"a DirectDraw surface", [](int w, int h) { return std::make_unique<SurfaceTarget>(w, h); }},
  };
  return kinds;
}

std::string hex(std::uint32_t pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x", unsigned(pixel));
  return text;
}

// Draws the sprite keyed on every kind of target: pixels of the key colour must show the
// background, every other pixel itself.
void expectKeyedOnEveryTarget(PBitmap& sprite) {
  int w, h;
  const std::vector<std::uint32_t> pixels = bitmapPixels(sprite.handle, w, h);
  ASSERT_EQ(std::size_t(w) * h, pixels.size());
  ASSERT_FALSE(pixels.empty());
  const std::uint32_t key = pixels[0];
  for (const TargetKind& kind : targetKinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<Target> target = kind.make(w, h);
    ASSERT_TRUE(target->ready());
    PTraspBitmap(&sprite, POINT{0, 0}, false).drawWithTransparentBlt(target->dc(), sprite);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t source = pixels[std::size_t(y) * w + x];
        const std::uint32_t expected = source == key ? pixelOf(kBackground) : source;
        const std::uint32_t got = target->at(x, y);
        if (got != expected && wrong++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + ": " + hex(got) + " instead of " +
                  hex(expected);
      }
    EXPECT_EQ(0, wrong) << "pixels wrong, the first at " << first << " (key " << hex(key) << ")";
  }
}

class SampleKeying : public testing::TestWithParam<const WCHAR*> {
 protected:
  // The sample as the saver holds it: the loaded image's device-dependent copy.
  std::unique_ptr<PBitmap> sprite() const {
    PBitmap loaded(besideProgram(WString(TEXT("samples\\")) + GetParam()).c_str());
    if (!loaded.handle) return nullptr;
    return std::make_unique<PBitmap>(loaded);
  }
};

TEST_P(SampleKeying, TheWholeBackgroundGivesWayOnEveryTarget) {
  std::unique_ptr<PBitmap> image = sprite();
  ASSERT_TRUE(image && image->handle);
  expectKeyedOnEveryTarget(*image);
}

// Both key rules (top-left for GDI and DirectDraw, bottom-left for Direct3D) must find the
// background; pixels near the key but not equal to it are never keyed out and would show as a
// fringe, so no sample may leave any, lossy or not.
TEST_P(SampleKeying, NothingStaysNearTheKey) {
  std::unique_ptr<PBitmap> image = sprite();
  ASSERT_TRUE(image && image->handle);
  int w, h;
  const std::vector<std::uint32_t> pixels = bitmapPixels(image->handle, w, h);
  ASSERT_EQ(std::size_t(w) * h, pixels.size());
  const std::uint32_t key = pixels[0];
  EXPECT_EQ(hex(key), hex(pixels[std::size_t(h - 1) * w]));
  auto distance = [](std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
      most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
  };
  int nearby = 0, closest = 48;
  for (std::uint32_t p : pixels) {
    const int d = distance(p, key);
    if (d == 0 || d > 48) continue;
    ++nearby;
    closest = std::min(closest, d);
  }
  EXPECT_EQ(0, nearby) << "pixels within 48 of the key " << hex(key) << ", the closest " << closest << " away";
}

INSTANTIATE_TEST_SUITE_P(EverySample, SampleKeying,
                         testing::Values(TEXT("ball.bmp"), TEXT("star.bmp"), TEXT("heart.png"),
                                         TEXT("moon.jpg"), TEXT("flower.gif"), TEXT("gem.ico"),
                                         TEXT("fish.wmf")),
                         [](const testing::TestParamInfo<const WCHAR*>& info) {
                           std::string name = toUtf8(info.param);
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

// A 32-bit BI_RGB bitmap file, bottom-up; rows top first as letters, every pixel's fourth byte
// set to fourth.
std::vector<unsigned char> bmp32(const std::vector<const char*>& rows, unsigned fourth) {
  const int w = int(strlen(rows[0])), h = int(rows.size());
  const std::uint32_t image = std::uint32_t(w * h * 4);
  Bytes b;
  b.u8('B').u8('M').u32(14 + 40 + image).u16(0).u16(0).u32(14 + 40);  // file header
  b.u32(40).i32(w).i32(h).u16(1).u16(32)  // size, width, height, planes, bits
      .u32(BI_RGB).u32(image).i32(2835).i32(2835).u32(0).u32(0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const char c = rows[y][x];
      const std::uint32_t rgb = c == 'M' ? rgbPixel(255, 0, 255)
                                : c == 'R' ? rgbPixel(200, 0, 0)
                                           : rgbPixel(0, 160, 0);
      b.u8(rgb & 0xFF).u8(rgb >> 8 & 0xFF).u8(rgb >> 16).u8(fourth);  // blue, green, red, unused
    }
  return b.data();
}

// Alpha-carrying editors and some picture decoders fill the byte that BI_RGB leaves unused.
TEST(PBitmapFourthByte, LeavesTheKeyingAsIfItWereZero) {
  TempFolder folder;
  const std::vector<const char*> rows = {
      "MMMMM",
      "MRRGM",
      "MGMRM",
      "MMMMM",
  };
  for (unsigned fourth : {0xFFu, 0x80u, 0x01u}) {
    SCOPED_TRACE("fourth byte " + std::to_string(fourth));
    PBitmap loaded(folder.write(TEXT("alpha.bmp"), bmp32(rows, fourth)).c_str());
    ASSERT_NE(nullptr, loaded.handle);
    PBitmap sprite(loaded);
    expectKeyedOnEveryTarget(sprite);
  }
}

}  // namespace
