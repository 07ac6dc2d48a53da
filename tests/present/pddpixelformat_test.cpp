// PDDPixelFormat: the formats a surface can describe, and the pixel value of a COLORREF in each.
#include "present/PDDraw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Everything not set here stays zero through desc{}, so a test controls the whole format with its
// flags, depth and three masks. Both dwSize fields are filled because DirectDraw structures carry
// their own size.
DDSURFACEDESC described(DWORD flags, DWORD bits, DWORD red, DWORD green, DWORD blue) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = flags;
  desc.ddpfPixelFormat.dwRGBBitCount = bits;
  desc.ddpfPixelFormat.dwRBitMask = red;
  desc.ddpfPixelFormat.dwGBitMask = green;
  desc.ddpfPixelFormat.dwBBitMask = blue;
  return desc;
}

TEST(PDDPixelFormat, ConvertsColoursForEachFormat) {
  struct Case {
    const char* format;
    DDSURFACEDESC desc;
    COLORREF color;
    DWORD expected;
  };
  const DDSURFACEDESC rgb565 = described(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F);
  const DDSURFACEDESC rgb555 = described(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F);
  const DDSURFACEDESC rgb888 = described(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF);
  const DDSURFACEDESC packed = described(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF);
  const DDSURFACEDESC bgr888 = described(DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000);
  // Expected values are raw pixels, while a COLORREF keeps red in its low byte. In the
  // dropped-bits case 0x87 keeps its top five bits, 0x10 at bit 11, 0x43 its top six, 0x10 at bit
  // 5, and 0x0F leaves 1: 0x8000 + 0x0200 + 0x0001 = 0x8201. In the last case only green sits
  // where its mask expects it, so red and blue are masked away to zero.
  const Case cases[] = {
      {"565", rgb565, RGB(255, 0, 0), 0xF800},
      {"565", rgb565, RGB(0, 255, 0), 0x07E0},
      {"565", rgb565, RGB(0, 0, 255), 0x001F},
      {"565", rgb565, RGB(255, 255, 255), 0xFFFF},
      {"565: the low bits of a component are dropped", rgb565, RGB(0x87, 0x43, 0x0F), 0x8201},
      {"555", rgb555, RGB(255, 255, 255), 0x7FFF},
      {"555", rgb555, RGB(255, 0, 0), 0x7C00},
      {"32-bit", rgb888, RGB(1, 2, 3), 0x010203},
      {"24-bit", packed, RGB(0xAB, 0xCD, 0xEF), 0xABCDEF},
      {"32-bit, red in the low byte: filtered, not swapped", bgr888, RGB(0x11, 0x22, 0x33), 0x002200},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PDDPixelFormat(c.desc).convert(c.color)) << c.format;
}

// Mask length counts up to the highest set bit: 0xF800 gives 16, so the shift is 24, and 0x07E0
// gives 11, so 19. Taking 16 off yields the net move of an 8-bit component: red goes left by 8,
// blue right by 3.
TEST(PDDPixelFormat, SixteenBitShiftsAreTheMaskLengthPlusEight) {
  PDDPixelFormat f565(described(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F));
  EXPECT_EQ(24, f565.redShift);
  EXPECT_EQ(19, f565.greenShift);
  EXPECT_EQ(13, f565.blueShift);
  PDDPixelFormat f555(described(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F));
  EXPECT_EQ(23, f555.redShift);
  EXPECT_EQ(18, f555.greenShift);
  EXPECT_EQ(13, f555.blueShift);
  // A zero mask has length 0, which leaves the bare 8. Red then adds nothing, so yellow converts
  // to pure green.
  PDDPixelFormat empty(described(DDPF_RGB, 16, 0, 0x07E0, 0x001F));
  EXPECT_EQ(8, empty.redShift);
  EXPECT_EQ(0x07E0u, empty.convert(RGB(255, 255, 0)));
}

TEST(PDDPixelFormat, RefusesWhatIsNotPlainRgbOfSixteenTwentyFourOrThirtyTwoBits) {
  struct Case {
    const char* what;
    DDSURFACEDESC desc;
    const char* message;
  };
  const char* nonRgb = "Direct Draw: Non-RGB formats not supported";
  const char* depth = "Only 16, 24 and 32 bit graphics supported";
  // DDPF_RGB must be the only flag set, since adding alpha is enough to be refused. The palettised
  // case is wrong in flags and depth, and its message shows that the flags are judged first.
  const Case cases[] = {
      {"alpha", described(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF), nonRgb},
      {"8-bit palettised", described(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0), nonRgb},
      {"palette only", described(DDPF_PALETTEINDEXED8, 8, 0, 0, 0), nonRgb},
      {"FourCC", described(DDPF_FOURCC, 16, 0, 0, 0), nonRgb},
      {"no flags", described(0, 32, 0xFF0000, 0xFF00, 0xFF), nonRgb},
      {"8-bit RGB", described(DDPF_RGB, 8, 0xE0, 0x1C, 0x03), depth},
      {"15 bits", described(DDPF_RGB, 15, 0x7C00, 0x03E0, 0x001F), depth},
      {"64 bits", described(DDPF_RGB, 64, 0xFF0000, 0xFF00, 0xFF), depth},
  };
  for (const Case& c : cases) {
    try {
      PDDPixelFormat refused(c.desc);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const char* message) {
      EXPECT_STREQ(c.message, message) << c.what;
    }
  }
}

TEST(PDDPixelFormat, AConversionForAnotherDepthThrows) {
  PDDPixelFormat format(described(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF));
  format.bitCount = 8;  // only a format changed after construction can get here
  try {
    // convert checks bitCount itself, with a message different from the constructor's.
    format.convert(RGB(1, 2, 3));
    ADD_FAILURE() << "converted";
  } catch (const char* message) {
    EXPECT_STREQ("PixelFormat: only 16, 24 and 32 bits supported", message);
  }
}

}  // namespace
