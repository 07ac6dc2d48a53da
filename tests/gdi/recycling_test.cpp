// Bitmaps made and deleted over and over, as the saver's mask drawing does on every frame: the
// object count comes back exactly, a new bitmap starts black whatever its predecessor held, and
// memory still in use by a DC is never handed to the next bitmap.
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every pixel of a bitmap as 0x00RRGGBB, read through a 32-bit top-down DIB.
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> out(std::size_t(width) * height, 0xDEADBEEF);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, UINT(height), out.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(rows, height);
  for (auto& p : out) p &= 0xFFFFFF;
  return out;
}

enum class Maker { compatible, mono, ddb32, dibSection };

HBITMAP make(Maker maker, int width, int height) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = nullptr;
  switch (maker) {
    case Maker::compatible:
      b = CreateCompatibleBitmap(screen, width, height);
      break;
    case Maker::mono:
      b = CreateBitmap(width, height, 1, 1, nullptr);
      break;
    case Maker::ddb32:
      b = CreateBitmap(width, height, 1, 32, nullptr);
      break;
    case Maker::dibSection: {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = width;
      bi.bmiHeader.biHeight = height;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      b = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  return b;
}

struct Reuse {
  const char* name;
  Maker maker;
  int firstW, firstH;  // the bitmap painted white and deleted
  int nextW, nextH;    // the one made after it
};

// Same sizes (the likeliest to get the same memory back), a smaller bitmap after a bigger one,
// and screen-sized ones.
const Reuse kReuses[] = {
    {"compatible, same size", Maker::compatible, 128, 128, 128, 128},
    {"compatible, smaller", Maker::compatible, 128, 128, 120, 125},
    {"compatible, screen size", Maker::compatible, 1920, 1080, 1920, 1080},
    {"monochrome, same size", Maker::mono, 128, 128, 128, 128},
    {"monochrome, odd width", Maker::mono, 131, 40, 129, 40},
    {"32-bit DDB, same size", Maker::ddb32, 64, 64, 64, 64},
    {"DIB section, same size", Maker::dibSection, 128, 128, 128, 128},
    {"DIB section, screen size", Maker::dibSection, 1921, 1081, 1921, 1081},
};

TEST(GdiRecycledBitmaps, StartBlackWhateverTheirPredecessorsHeld) {
  for (const Reuse& c : kReuses) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 3; ++round) {
      HBITMAP first = make(c.maker, c.firstW, c.firstH);
      ASSERT_NE(first, nullptr);
      {
        MemoryDC dc(first);
        ASSERT_TRUE(PatBlt(dc, 0, 0, c.firstW, c.firstH, WHITENESS));
      }
      ASSERT_TRUE(DeleteObject(first));
      HBITMAP next = make(c.maker, c.nextW, c.nextH);
      ASSERT_NE(next, nullptr);
      std::vector<std::uint32_t> pixels = pixelsOf(next, c.nextW, c.nextH);
      EXPECT_EQ(pixels, std::vector<std::uint32_t>(pixels.size(), 0u)) << "round " << round;
      DeleteObject(next);
    }
  }
}

TEST(GdiRecycledBitmaps, ADibSectionCanBeWrittenToItsLastByte) {
  // Screen-sized pixel memory is mapped apart from the heap: all of it must be there.
  const int w = 1921, h = 1081;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* raw = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_NE(b, nullptr);
  auto* bits = static_cast<std::uint32_t*>(raw);
  bits[0] = 0x123456;
  bits[std::size_t(w) * h - 1] = 0x654321;
  {
    MemoryDC dc(b);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(dc, w - 1, h - 1), RGB(0x65, 0x43, 0x21));
  }
  DeleteObject(b);
}

TEST(GdiRecycledBitmaps, KeepTheMemoryOfADeletedBitmapThatIsStillSelected) {
  // DeleteObject of a selected bitmap waits for the DC: a bitmap made meanwhile must get other
  // memory, or drawing on it would show through the first DC.
  HBITMAP first = make(Maker::compatible, 128, 128);
  ASSERT_NE(first, nullptr);
  MemoryDC held(first);
  ASSERT_TRUE(PatBlt(held, 0, 0, 128, 128, WHITENESS));
  DeleteObject(first);
  for (int i = 0; i < 4; ++i) {
    HBITMAP other = make(Maker::compatible, 128, 128);
    ASSERT_NE(other, nullptr);
    {
      MemoryDC dc(other);
      PatBlt(dc, 0, 0, 128, 128, BLACKNESS);
    }
    DeleteObject(other);
  }
  EXPECT_EQ(GetPixel(held, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(held, 127, 127), RGB(255, 255, 255));
}

TEST(GdiRecycledBitmaps, LeaveTheObjectCountWhereItWasAfterManyFrames) {
  if (!platformCountsObjects()) GTEST_SKIP() << "this platform reports no per-process count";
  HDC screen = GetDC(nullptr);
  const DWORD before = gdiObjects();
  for (int frame = 0; frame < 50; ++frame) {
    for (int sprite = 0; sprite < 20; ++sprite) {
      // The objects of one sprite of the mask drawing, all alive at once.
      const int w = 64 + sprite, h = 64 + 2 * sprite;
      HBITMAP work = CreateCompatibleBitmap(screen, w, h);
      HBITMAP background = CreateCompatibleBitmap(screen, w, h);
      HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen), m = CreateCompatibleDC(a);
      HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
      ASSERT_TRUE(work && background && a && b && m && mask);
      EXPECT_EQ(gdiObjects(), before + 6);
      HGDIOBJ oldA = SelectObject(a, work), oldB = SelectObject(b, background), oldM = SelectObject(m, mask);
      // Deleted while selected: counted until the DC lets go.
      DeleteObject(mask);
      EXPECT_EQ(gdiObjects(), before + 6);
      SelectObject(m, oldM);
      EXPECT_EQ(gdiObjects(), before + 5);
      SelectObject(a, oldA);
      SelectObject(b, oldB);
      DeleteDC(m);
      DeleteDC(b);
      DeleteDC(a);
      DeleteObject(background);
      DeleteObject(work);
      EXPECT_EQ(gdiObjects(), before);
    }
  }
  ReleaseDC(nullptr, screen);
}

}  // namespace
