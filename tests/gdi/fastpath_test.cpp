// Linux only: every blit fast path gives the same pixels as the general path, over seeded
// random cases (bitmap kinds and row orders, edges, colours biased to 0x00 and 0xFF bytes).
#ifndef _WIN32

#include "gdi_support.h"
#include "posix/testing.h"
#include "support/streaming_fills.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The saver's generator: state * 214013 + 2531011, bits 16 to 30.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7FFF);
  }
  int below(int n) { return next() % n; }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  std::uint8_t byte() {
    switch (below(4)) {
      case 0:
        return 0x00;
      case 1:
        return 0xFF;
      default:
        return std::uint8_t(next());
    }
  }
  std::uint32_t pixel() {
    return std::uint32_t(byte()) << 24 | std::uint32_t(byte()) << 16 | std::uint32_t(byte()) << 8 |
           byte();
  }

 private:
  std::uint32_t state_;
};

enum class Kind { dibTopDown, dibBottomUp, ddb32, mono };

// The other operations of the saver's frames: those of the monochrome-mask drawing.
constexpr DWORD kRops[] = {SRCAND, SRCPAINT, DSTINVERT};

// A bitmap of a kind, filled from bytes, selected into its own DC.
struct Target {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0, height = 0;

  Target(Kind kind, int w, int h, const std::vector<std::uint32_t>& pixels) : width(w), height(h) {
    if (kind == Kind::mono) {
      int stride = (w + 15) / 16 * 2;
      std::vector<unsigned char> bits(std::size_t(stride) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (pixels[std::size_t(y) * w + x] & 1)
            bits[std::size_t(y) * stride + x / 8] |= 0x80 >> (x % 8);
      bitmap = CreateBitmap(w, h, 1, 1, bits.data());
    } else if (kind == Kind::ddb32) {
      bitmap = CreateBitmap(w, h, 1, 32, pixels.data());
    } else {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = w;
      bi.bmiHeader.biHeight = kind == Kind::dibTopDown ? -h : h;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      void* raw = nullptr;
      bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
      auto* words = static_cast<std::uint32_t*>(raw);
      for (int y = 0; y < h; ++y) {
        int row = kind == Kind::dibTopDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x)
          words[std::size_t(row) * w + x] = pixels[std::size_t(y) * w + x];
      }
    }
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::vector<std::uint32_t> read() const {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> out(std::size_t(width) * height);
    GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &bi, DIB_RGB_COLORS);
    return out;
  }
};

struct Case {
  Kind srcKind, dstKind;
  int sw, sh, dw, dh;
  std::vector<std::uint32_t> srcPixels, dstPixels;
  int op;  // 0 BitBlt SRCCOPY, 1 TransparentBlt, 2 PatBlt PATCOPY, 3 FillRect, 4 BitBlt of kRops
  int x, y, w, h, sx, sy;
  COLORREF text, bk, srcBk, brush, key;
  DWORD rop;  // op 4
};

Case randomCase(Random& r) {
  Case c;
  const Kind kinds[] = {Kind::dibTopDown, Kind::dibBottomUp, Kind::ddb32, Kind::mono};
  c.srcKind = kinds[r.below(4)];
  c.dstKind = kinds[r.below(4)];
  // Some wide rows, so that the vector loops run with every head and tail.
  const int wide = r.below(3) == 0 ? 160 : 40;
  c.sw = r.between(1, wide);
  c.sh = r.between(1, 12);
  c.dw = r.between(1, wide);
  c.dh = r.between(1, 12);
  for (int i = 0; i < c.sw * c.sh; ++i) c.srcPixels.push_back(r.pixel());
  for (int i = 0; i < c.dw * c.dh; ++i) c.dstPixels.push_back(r.pixel());
  c.op = r.below(5);
  c.rop = kRops[r.below(3)];
  c.x = r.between(-8, c.dw + 2);
  c.y = r.between(-4, c.dh + 2);
  c.w = r.between(0, wide + 8);
  c.h = r.between(0, 16);
  c.sx = r.between(-8, c.sw + 2);
  c.sy = r.between(-4, c.sh + 2);
  auto colour = [&] { return r.pixel() & 0xFFFFFF; };
  c.text = colour();
  c.bk = colour();
  c.brush = colour();
  // Keys and backgrounds that occur in the source, so that both outcomes of the test happen.
  std::uint32_t some = c.srcPixels[std::size_t(r.below(int(c.srcPixels.size())))];
  c.key = r.below(2) ? RGB((some >> 16) & 0xFF, (some >> 8) & 0xFF, some & 0xFF) : colour();
  c.srcBk = r.below(2) ? c.key : colour();
  return c;
}

std::vector<std::uint32_t> run(const Case& c, bool general) {
  qvtest::forceGeneralBlitPath(general);
  Target src(c.srcKind, c.sw, c.sh, c.srcPixels);
  Target dst(c.dstKind, c.dw, c.dh, c.dstPixels);
  SetTextColor(dst.dc, c.text);
  SetBkColor(dst.dc, c.bk);
  SetBkColor(src.dc, c.srcBk);
  HBRUSH brush = CreateSolidBrush(c.brush);
  HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
  switch (c.op) {
    case 0:
      BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY);
      break;
    case 1:
      TransparentBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.w, c.h, c.key);
      break;
    case 2:
      PatBlt(dst.dc, c.x, c.y, c.w, c.h, PATCOPY);
      break;
    case 3: {
      RECT rect{c.x, c.y, c.x + c.w, c.y + c.h};
      FillRect(dst.dc, &rect, brush);
      break;
    }
    case 4:
      BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.rop);
      break;
  }
  SelectObject(dst.dc, oldBrush);
  DeleteObject(brush);
  qvtest::forceGeneralBlitPath(false);
  return dst.read();
}

TEST(GdiFastPaths, GiveTheGeneralPathsPixels) {
  Random r(20240611);
  int mismatches = 0;
  for (int i = 0; i < 3000 && mismatches < 5; ++i) {
    Case c = randomCase(r);
    std::vector<std::uint32_t> fast = run(c, false), general = run(c, true);
    if (fast != general) {
      ++mismatches;
      ADD_FAILURE() << "case " << i << ": op " << c.op << " rop " << std::hex << c.rop << std::dec << " kinds " << int(c.srcKind) << "->"
                    << int(c.dstKind) << " rect " << c.x << "," << c.y << " " << c.w << "x" << c.h
                    << " from " << c.sx << "," << c.sy;
    }
  }
}

TEST(GdiFastPaths, CoverTheFrameOfTheSaver) {
  // Full-size work that the fast paths exist for, with the stores that bypass the cache taken
  // from 4 MB on any machine: a 1920x1080 background fill (and one that starts off a 16-byte
  // boundary), sprites with a key; then a 1920x1080 copy and the sprites again.
  const int w = 1920, h = 1080;
  const StreamingFillsFrom streaming(std::int64_t(4) << 20);
  Random r(7);
  std::vector<std::uint32_t> frame(std::size_t(w) * h), sprite(128 * 128);
  for (auto& p : frame) p = r.pixel() & 0xFFFFFF;
  for (auto& p : sprite) p = r.below(3) ? 0x00FF00FF : r.pixel() & 0xFFFFFF;
  std::vector<std::uint32_t> filled[2], copied[2];
  HBRUSH dark = CreateSolidBrush(RGB(30, 20, 50)), other = CreateSolidBrush(RGB(1, 2, 3));
  for (int general = 0; general < 2; ++general) {
    qvtest::forceGeneralBlitPath(general);
    Target back(Kind::ddb32, w, h, std::vector<std::uint32_t>(std::size_t(w) * h, 0));
    Target picture(Kind::dibBottomUp, w, h, frame);
    Target image(Kind::ddb32, 128, 128, sprite);
    auto sprites = [&] {
      for (int i = 0; i < 20; ++i)
        TransparentBlt(back.dc, i * 97 - 64, i * 53 - 64, 128, 128, image.dc, 0, 0, 128, 128,
                       RGB(255, 0, 255));
    };
    HGDIOBJ old = SelectObject(back.dc, other);
    PatBlt(back.dc, 1, 1, w - 2, h - 1, PATCOPY);
    SelectObject(back.dc, dark);
    PatBlt(back.dc, 0, 0, w, 600, PATCOPY);
    SelectObject(back.dc, old);
    sprites();
    filled[general] = back.read();
    BitBlt(back.dc, 0, 0, w, h, picture.dc, 0, 0, SRCCOPY);
    sprites();
    copied[general] = back.read();
  }
  qvtest::forceGeneralBlitPath(false);
  DeleteObject(dark);
  DeleteObject(other);
  EXPECT_TRUE(filled[0] == filled[1]);
  EXPECT_TRUE(copied[0] == copied[1]);
}

TEST(GdiFastPaths, CoverTheMaskDrawingOfTheSaver) {
  // The Windows 9x drawing of a keyed sprite at full size: a mask of the key, SRCAND into the
  // background, DSTINVERT of the mask, SRCAND into the sprite, SRCPAINT of the background.
  const int w = 128, h = 128;
  Random r(11);
  std::vector<std::uint32_t> sprite(std::size_t(w) * h), background(sprite.size());
  for (auto& p : sprite) p = r.below(3) ? r.pixel() & 0xFFFFFF : 0x00FF00FF;
  for (auto& p : background) p = r.pixel() & 0xFFFFFF;
  std::vector<std::uint32_t> results[2];
  for (int general = 0; general < 2; ++general) {
    qvtest::forceGeneralBlitPath(general);
    Target a(Kind::ddb32, w, h, sprite);
    Target b(Kind::ddb32, w, h, background);
    Target m(Kind::mono, w, h, std::vector<std::uint32_t>(sprite.size(), 0));
    COLORREF bk = SetBkColor(a.dc, RGB(255, 0, 255));
    BitBlt(m.dc, 0, 0, w, h, a.dc, 0, 0, SRCCOPY);
    SetBkColor(a.dc, bk);  // as a destination, a's background colour is what mask 1 bits become
    BitBlt(b.dc, 0, 0, w, h, m.dc, 0, 0, SRCAND);
    BitBlt(m.dc, 0, 0, w, h, m.dc, 0, 0, DSTINVERT);
    BitBlt(a.dc, 0, 0, w, h, m.dc, 0, 0, SRCAND);
    BitBlt(a.dc, 0, 0, w, h, b.dc, 0, 0, SRCPAINT);
    results[general] = a.read();
  }
  qvtest::forceGeneralBlitPath(false);
  EXPECT_TRUE(results[0] == results[1]);
  // And the composition is the sprite over the background, the key left out.
  for (std::size_t i = 0; i < sprite.size(); ++i)
    if (results[0][i] != (sprite[i] == 0x00FF00FF ? background[i] : sprite[i])) {
      ADD_FAILURE() << "pixel " << i << ": " << std::hex << results[0][i] << " for sprite " << sprite[i] << " over " << background[i];
      break;
    }
}

}  // namespace

#endif
