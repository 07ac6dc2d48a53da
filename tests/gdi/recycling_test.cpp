// Bitmaps made and deleted over and over, as the saver's mask drawing does on every frame: the
// object count comes back exactly, a new bitmap starts black whatever its predecessor held and
// whatever is done to it first, and memory still in use by a DC is never handed to the next
// bitmap.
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

// The first thing done to a bitmap that got a white bitmap's memory back must see a black
// bitmap, whatever the operation reads or leaves untouched. Each operation runs on such a
// bitmap and on one painted black by hand; the two must end with the same pixels.
struct FirstUse {
  const char* name;
  bool mono;  // the target is a monochrome bitmap (else compatible with the screen)
  void (*run)(HDC target, HDC source, int w, int h);
};

const FirstUse kFirstUses[] = {
    {"nothing, then read", false, [](HDC, HDC, int, int) {}},
    {"SRCCOPY of all of it", false, [](HDC t, HDC s, int w, int h) { BitBlt(t, 0, 0, w, h, s, 0, 0, SRCCOPY); }},
    {"SRCCOPY of a part", false, [](HDC t, HDC s, int, int) { BitBlt(t, 5, 7, 20, 11, s, 0, 0, SRCCOPY); }},
    {"SRCCOPY past the source's edge", false,
     [](HDC t, HDC s, int w, int h) { BitBlt(t, 0, 0, w, h, s, 9, 4, SRCCOPY); }},
    {"SRCAND of all of it", false, [](HDC t, HDC s, int w, int h) { BitBlt(t, 0, 0, w, h, s, 0, 0, SRCAND); }},
    {"SRCPAINT of all of it", false, [](HDC t, HDC s, int w, int h) { BitBlt(t, 0, 0, w, h, s, 0, 0, SRCPAINT); }},
    {"SRCINVERT of all of it", false, [](HDC t, HDC s, int w, int h) { BitBlt(t, 0, 0, w, h, s, 0, 0, SRCINVERT); }},
    {"TransparentBlt of all of it", false,
     [](HDC t, HDC s, int w, int h) { TransparentBlt(t, 0, 0, w, h, s, 0, 0, w, h, RGB(255, 0, 255)); }},
    {"StretchBlt of half the source over all of it", false,
     [](HDC t, HDC s, int w, int h) { StretchBlt(t, 0, 0, w, h, s, 0, 0, w / 2, h / 2, SRCCOPY); }},
    {"PatBlt of a part", false, [](HDC t, HDC, int, int) { PatBlt(t, 3, 3, 10, 10, WHITENESS); }},
    {"DSTINVERT of all of it", false, [](HDC t, HDC, int w, int h) { PatBlt(t, 0, 0, w, h, DSTINVERT); }},
    {"a copy of itself, moved", false, [](HDC t, HDC s, int w, int h) {
       BitBlt(t, 0, 0, 8, 8, s, 0, 0, SRCCOPY);
       BitBlt(t, 4, 4, w - 4, h - 4, t, 0, 0, SRCCOPY);
     }},
    {"SetPixel of one pixel", false, [](HDC t, HDC, int, int) { SetPixel(t, 2, 3, RGB(10, 20, 30)); }},
    {"Rectangle", false, [](HDC t, HDC, int, int) { Rectangle(t, 4, 4, 30, 20); }},
    {"monochrome: the colour source to a mask", true, [](HDC t, HDC s, int w, int h) {
       SetBkColor(s, RGB(255, 0, 255));
       BitBlt(t, 0, 0, w, h, s, 0, 0, SRCCOPY);
     }},
    {"monochrome: DSTINVERT of all of it", true,
     [](HDC t, HDC, int w, int h) { PatBlt(t, 0, 0, w, h, DSTINVERT); }},
    {"monochrome: SRCCOPY of a part", true, [](HDC t, HDC s, int, int) { BitBlt(t, 1, 1, 9, 9, s, 0, 0, SRCCOPY); }},
};

TEST(GdiRecycledBitmaps, FirstUseSeesABlackBitmap) {
  const int w = 48, h = 40;
  Dib pattern(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pattern.at(x, y) = (x + y) % 5 == 0 ? 0xFF00FF : std::uint32_t(x * 5) << 16 | std::uint32_t(y * 6) << 8 | 0x40;
  MemoryDC source(pattern.handle());
  for (const FirstUse& c : kFirstUses) {
    SCOPED_TRACE(c.name);
    const Maker maker = c.mono ? Maker::mono : Maker::compatible;
    std::vector<std::uint32_t> expected;
    {
      HBITMAP clean = make(maker, w, h);
      ASSERT_NE(clean, nullptr);
      {
        MemoryDC dc(clean);
        ASSERT_TRUE(PatBlt(dc, 0, 0, w, h, BLACKNESS));
        c.run(dc, source, w, h);
      }
      expected = pixelsOf(clean, w, h);
      DeleteObject(clean);
    }
    HBITMAP first = make(maker, w, h);
    ASSERT_NE(first, nullptr);
    {
      MemoryDC dc(first);
      ASSERT_TRUE(PatBlt(dc, 0, 0, w, h, WHITENESS));
    }
    ASSERT_TRUE(DeleteObject(first));
    HBITMAP next = make(maker, w, h);
    ASSERT_NE(next, nullptr);
    {
      MemoryDC dc(next);
      c.run(dc, source, w, h);
    }
    EXPECT_EQ(pixelsOf(next, w, h), expected);
    DeleteObject(next);
  }
}

TEST(GdiRecycledBitmaps, ReadFirstThroughGetPixelOrAsASourceSeeBlack) {
  const int w = 32, h = 32;
  HBITMAP first = make(Maker::compatible, w, h);
  ASSERT_NE(first, nullptr);
  {
    MemoryDC dc(first);
    ASSERT_TRUE(PatBlt(dc, 0, 0, w, h, WHITENESS));
  }
  ASSERT_TRUE(DeleteObject(first));
  HBITMAP next = make(Maker::compatible, w, h);
  ASSERT_NE(next, nullptr);
  Dib copy(w, h);
  copy.fill(0x123456);
  {
    MemoryDC dc(next);
    EXPECT_EQ(GetPixel(dc, w - 1, h - 1), RGB(0, 0, 0));
    MemoryDC out(copy.handle());
    ASSERT_TRUE(BitBlt(out, 0, 0, w, h, dc, 0, 0, SRCCOPY));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(copy.at(x, y) & 0xFFFFFF, 0u) << x << "," << y;
  DeleteObject(next);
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
