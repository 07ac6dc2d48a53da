// Frame pixels into the pixels of a visual: known values for every kind of layout, and every
// fast path against the general path on seeded random frames and rectangles.
#include "posix/display/convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using qvwin::display::convertible;
using qvwin::display::Frame;
using qvwin::display::frameLayout;
using qvwin::display::PixelConverter;
using qvwin::display::PixelLayout;
using qvwin::display::sameLayout;

constexpr bool kLsb = false, kMsb = true;

// One pixel through the general path, as bytes.
std::vector<std::uint8_t> convertOne(const PixelLayout& layout, std::uint32_t pixel) {
  std::uint32_t in = pixel;
  Frame f{&in, 1, 1, 4};
  std::vector<std::uint8_t> out(std::size_t(layout.bitsPerPixel / 8), 0xAA);
  PixelConverter(layout, true).convert(f, out.data(), int(out.size()), {0, 0, 1, 1});
  return out;
}

struct KnownCase {
  const char* name;
  PixelLayout layout;
  std::uint32_t pixel;
  std::vector<std::uint8_t> bytes;
};

TEST(PixelConverter, GeneralPathGivesTheVisualsBytes) {
  const KnownCase cases[] = {
      // 0xFF8040: red 31 of 31, green 32 of 63 (0x80 >> 2), blue 8 of 31 (0x40 >> 3).
      {"565", {16, 0xF800, 0x07E0, 0x001F, kLsb}, 0xFF8040, {0x08, 0xFC}},
      {"565 big-endian", {16, 0xF800, 0x07E0, 0x001F, kMsb}, 0xFF8040, {0xFC, 0x08}},
      {"555 big-endian", {16, 0x7C00, 0x03E0, 0x001F, kMsb}, 0xFF8040, {0x7E, 0x08}},
      {"565 white", {16, 0xF800, 0x07E0, 0x001F, kLsb}, 0xFFFFFF, {0xFF, 0xFF}},
      // Ten bits repeat the top two: 0x80 -> 0x202, 0x40 -> 0x101.
      {"2101010", {32, 0x3FF00000, 0xFFC00, 0x3FF, kLsb}, 0xFF8040, {0x01, 0x09, 0xF8, 0x3F}},
      {"2101010 white", {32, 0x3FF00000, 0xFFC00, 0x3FF, kLsb}, 0xFFFFFF, {0xFF, 0xFF, 0xFF, 0x3F}},
      {"8888 blue first", {32, 0x0000FF, 0x00FF00, 0xFF0000, kLsb}, 0xFF8040, {0xFF, 0x80, 0x40, 0}},
      {"8888 big-endian", {32, 0xFF0000, 0x00FF00, 0x0000FF, kMsb}, 0xFF8040, {0, 0xFF, 0x80, 0x40}},
      {"packed 24", {24, 0xFF0000, 0x00FF00, 0x0000FF, kLsb}, 0xFF8040, {0x40, 0x80, 0xFF}},
      {"packed 24 big-endian", {24, 0xFF0000, 0x00FF00, 0x0000FF, kMsb}, 0xFF8040, {0xFF, 0x80, 0x40}},
      // 3-3-2: red 7, green 4 (0x80 >> 5), blue 1 (0x40 >> 6).
      {"332", {8, 0xE0, 0x1C, 0x03, kLsb}, 0xFF8040, {0xF1}},
      // The unused top byte of a frame pixel never shows.
      {"565 with junk above", {16, 0xF800, 0x07E0, 0x001F, kLsb}, 0xAB000000, {0x00, 0x00}},
  };
  for (const KnownCase& c : cases) {
    ASSERT_TRUE(convertible(c.layout)) << c.name;
    EXPECT_EQ(convertOne(c.layout, c.pixel), c.bytes) << c.name;
  }
}

TEST(PixelConverter, ConvertibleLayouts) {
  struct Case {
    const char* name;
    PixelLayout layout;
    bool convertible;
  };
  const Case cases[] = {
      {"565", {16, 0xF800, 0x07E0, 0x001F, kLsb}, true},
      {"2101010", {32, 0x3FF00000, 0xFFC00, 0x3FF, kLsb}, true},
      {"a gap in red", {16, 0xF400, 0x07E0, 0x001F, kLsb}, false},
      {"green overlaps red", {16, 0xF800, 0x0FE0, 0x001F, kLsb}, false},
      {"red beyond the pixel", {16, 0x1F0000, 0x07E0, 0x001F, kLsb}, false},
      {"no blue", {16, 0xF800, 0x07E0, 0, kLsb}, false},
      {"12 bits a pixel", {12, 0xF00, 0x0F0, 0x00F, kLsb}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(convertible(c.layout), c.convertible) << c.name;
  EXPECT_FALSE(sameLayout(frameLayout(), {32, 0xFF, 0xFF00, 0xFF0000, frameLayout().msbFirst}));
}

// Bytes biased to the ends, where rounding and masking go wrong first.
std::uint32_t randomPixel(std::mt19937& rng) {
  std::uint32_t p = 0;
  for (int b = 0; b < 4; ++b) {
    std::uint32_t byte = rng() & 0xFF;
    switch (rng() % 4) {
      case 0: byte = 0x00; break;
      case 1: byte = 0xFF; break;
      default: break;
    }
    p |= byte << (8 * b);
  }
  return p;
}

TEST(PixelConverter, FastPathsGiveTheGeneralPathsPixels) {
  struct Case {
    PixelLayout layout;
    const char* fastPath;
  };
  const bool native = frameLayout().msbFirst;
  const Case cases[] = {
      {{16, 0xF800, 0x07E0, 0x001F, native}, "8888_to_565"},
      {{16, 0x7C00, 0x03E0, 0x001F, native}, "8888_to_555"},
      {{32, 0x3FF00000, 0xFFC00, 0x3FF, native}, "8888_to_2101010"},
  };
  std::mt19937 rng(20261218);
  for (const Case& c : cases) {
    PixelConverter fast(c.layout), general(c.layout, true);
    ASSERT_STREQ(fast.pathName(), c.fastPath);
    ASSERT_STREQ(general.pathName(), "general");
    const int bytes = c.layout.bitsPerPixel / 8;
    for (int round = 0; round < 3000; ++round) {
      const int w = 1 + int(rng() % 67), h = 1 + int(rng() % 23);
      const int frameStride = (w + int(rng() % 5)) * 4;
      std::vector<std::uint32_t> frame(std::size_t(frameStride / 4) * std::size_t(h));
      for (std::uint32_t& p : frame) p = randomPixel(rng);
      const int left = int(rng() % unsigned(w)), top = int(rng() % unsigned(h));
      const RECT r{left, top, left + 1 + int(rng() % unsigned(w - left)),
                   top + 1 + int(rng() % unsigned(h - top))};
      // Rows padded to four bytes, sometimes more, as X pads image rows.
      const int stride = (w * bytes + 3) / 4 * 4 + 4 * int(rng() % 3);
      std::vector<std::uint8_t> a(std::size_t(stride) * std::size_t(h), 0x5A);
      std::vector<std::uint8_t> b = a;
      const Frame f{frame.data(), w, h, frameStride};
      fast.convert(f, a.data(), stride, r);
      general.convert(f, b.data(), stride, r);
      ASSERT_EQ(a, b) << c.fastPath << " round " << round << ": " << w << "x" << h << " rect "
                      << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
  }
}

// Frames in our own layout go to the server as they are: that is what the general path would
// send, but for the unused top byte, which the visual ignores.
TEST(PixelConverter, OurOwnLayoutNeedsNoConversion) {
  const PixelLayout own = frameLayout();
  ASSERT_TRUE(sameLayout(own, {32, 0xFF0000, 0xFF00, 0xFF, own.msbFirst}));
  std::mt19937 rng(7);
  std::vector<std::uint32_t> frame(64 * 8);
  for (std::uint32_t& p : frame) p = randomPixel(rng);
  std::vector<std::uint32_t> out(frame.size(), 0);
  PixelConverter(own, true).convert({frame.data(), 64, 8, 256},
                                    reinterpret_cast<std::uint8_t*>(out.data()), 256,
                                    {0, 0, 64, 8});
  for (std::size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(out[i], frame[i] & 0xFFFFFF) << i;
}

TEST(PixelConverter, OnlyTheRectangleIsWritten) {
  const PixelLayout layout{16, 0xF800, 0x07E0, 0x001F, frameLayout().msbFirst};
  std::vector<std::uint32_t> frame(8 * 4, 0xFFFFFF);
  std::vector<std::uint8_t> out(16 * 4, 0);
  PixelConverter(layout).convert({frame.data(), 8, 4, 32}, out.data(), 16, {2, 1, 5, 3});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      const std::uint8_t* p = &out[std::size_t(y) * 16 + std::size_t(x) * 2];
      EXPECT_EQ(p[0] == 0xFF && p[1] == 0xFF, inside) << x << "," << y;
      EXPECT_EQ(p[0] == 0 && p[1] == 0, !inside) << x << "," << y;
    }
}

}  // namespace
