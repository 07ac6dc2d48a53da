// Linux only: the damage records GDI keeps (bitmaps, a window's frame) stay true whatever draws,
// so that a frame copied onto a window with tracking on shows exactly what it shows with
// tracking off, and the listener hears of every pixel the copy changed.
#ifndef _WIN32

#include "gdi_support.h"
#include "posix/damage.h"
#include "posix/gdi/gdi_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 96, kH = 64, kSprite = 24;
constexpr COLORREF kKey = RGB(255, 0, 255);
const COLORREF kBackgrounds[] = {RGB(10, 20, 30), RGB(200, 100, 50)};

enum class Op {
  fill0,        // ETO_OPAQUE over the whole bitmap, first colour
  fill1,        // the same, second colour
  fillPart,     // ETO_OPAQUE over part of it
  fillMapped,   // the whole rectangle in logical units, moved by the viewport origin
  transparent,  // TransparentBlt of the sprite, sometimes partly outside
  copy,         // BitBlt SRCCOPY of the sprite
  mask,         // the mask path: SRCAND of the mono mask, SRCPAINT of the sprite
  invert,       // PatBlt DSTINVERT
  text,         // TextOutW, opaque background
  ellipse,
  pixel,        // SetPixel
  setDIBits,    // rows from caller memory, the bitmap not selected
  stretch,      // StretchBlt of the sprite
  otherBitmap,  // the frame DC switches between two bitmaps
  dibDirect,    // a DIB section whose bits the test writes itself (not owned: GDI trusts nothing)
  ownedFill,    // an owned DIB section: the test fills it and says so, as DirectDraw would
  ownedDirect,  // ... writes a rectangle of its bits and says where
  windowDraw,   // FillRect right onto the window
  present,      // the frame onto the whole window
};

struct Lcg {
  std::uint32_t state;
  int next(int bound) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(bound));
  }
};

// A frame DC with two bitmaps and two DIB sections, a sprite with its mask, and a "window":
// pixels of the test's own behind a surface DC with a damage record, and a second copy that
// takes only what the listener reports.
class Rig {
 public:
  Rig() : window_(std::size_t(kW) * kH, 0), shown_(window_.size(), 0) {
    HDC screen = GetDC(nullptr);
    frame_ = CreateCompatibleDC(screen);
    bitmaps_[0] = CreateCompatibleBitmap(screen, kW, kH);
    bitmaps_[1] = CreateCompatibleBitmap(screen, kW, kH);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dib_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&dibBits_),
                            nullptr, 0);
    owned_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS,
                              reinterpret_cast<void**>(&ownedBits_), nullptr, 0);
    ownedRecord_ = qvwin::gdi::ownDibSectionDamage(owned_);
    original_ = SelectObject(frame_, bitmaps_[0]);

    sprite_ = CreateCompatibleDC(screen);
    spriteBitmap_ = CreateCompatibleBitmap(screen, kSprite, kSprite);
    spriteOld_ = SelectObject(sprite_, spriteBitmap_);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x)
        SetPixel(sprite_, x, y, (x + y) % 5 == 0 ? kKey : RGB(x * 10, y * 10, 128));
    mask_ = CreateCompatibleDC(screen);
    maskBitmap_ = CreateBitmap(kSprite, kSprite, 1, 1, nullptr);
    maskOld_ = SelectObject(mask_, maskBitmap_);
    SetBkColor(sprite_, kKey);
    BitBlt(mask_, 0, 0, kSprite, kSprite, sprite_, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);

    dc_ = qvwin::gdi::createSurfaceDC(
        {window_.data(), kW, kH, kW * 4},
        [this](const RECT& r) {
          for (LONG y = r.top; y < r.bottom; ++y)
            std::memcpy(&shown_[std::size_t(y) * kW + r.left], &window_[std::size_t(y) * kW + r.left],
                        std::size_t(r.right - r.left) * 4);
        },
        &record_);
  }
  ~Rig() {
    DeleteDC(dc_);
    SelectObject(mask_, maskOld_);
    DeleteDC(mask_);
    DeleteObject(maskBitmap_);
    SelectObject(sprite_, spriteOld_);
    DeleteDC(sprite_);
    DeleteObject(spriteBitmap_);
    SelectObject(frame_, original_);
    DeleteDC(frame_);
    for (HBITMAP b : bitmaps_) DeleteObject(b);
    DeleteObject(dib_);
    DeleteObject(owned_);
  }
  bool ready() const { return dc_ && frame_ && bitmaps_[1] && dib_ && ownedRecord_ && maskBitmap_; }

  // Runs the operation; for a present, the window's checksum (and whether what the listener
  // heard of left the copy equal to the window).
  void run(Op op, Lcg& random, std::vector<std::uint64_t>& presented, bool& reportsComplete) {
    const int x = random.next(kW + 2 * kSprite) - kSprite, y = random.next(kH + 2 * kSprite) - kSprite;
    const int w = 1 + random.next(kW / 2), h = 1 + random.next(kH / 2);
    const RECT part{x, y, x + w, y + h};
    const RECT whole{0, 0, kW, kH};
    switch (op) {
      case Op::fill0:
      case Op::fill1: {
        SetBkColor(frame_, kBackgrounds[op == Op::fill0 ? 0 : 1]);
        ExtTextOutW(frame_, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
        break;
      }
      case Op::fillPart:
        SetBkColor(frame_, kBackgrounds[random.next(2)]);
        ExtTextOutW(frame_, 0, 0, ETO_OPAQUE, &part, nullptr, 0, nullptr);
        break;
      case Op::fillMapped:
        SetViewportOrgEx(frame_, x / 4, y / 4, nullptr);
        SetBkColor(frame_, kBackgrounds[random.next(2)]);
        ExtTextOutW(frame_, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
        SetViewportOrgEx(frame_, 0, 0, nullptr);
        break;
      case Op::transparent:
        TransparentBlt(frame_, x, y, kSprite, kSprite, sprite_, 0, 0, kSprite, kSprite, kKey);
        break;
      case Op::copy:
        BitBlt(frame_, x, y, kSprite, kSprite, sprite_, 0, 0, SRCCOPY);
        break;
      case Op::mask:
        BitBlt(frame_, x, y, kSprite, kSprite, mask_, 0, 0, SRCAND);
        BitBlt(frame_, x, y, kSprite, kSprite, sprite_, 0, 0, SRCPAINT);
        break;
      case Op::invert:
        PatBlt(frame_, x, y, w, h, DSTINVERT);
        break;
      case Op::text:
        SetBkMode(frame_, OPAQUE);
        TextOutW(frame_, x, y, TEXT("Wq"), 2);
        break;
      case Op::ellipse:
        Ellipse(frame_, x, y, x + w, y + h);
        break;
      case Op::pixel:
        SetPixel(frame_, x, y, RGB(x, y, 7));
        break;
      case Op::setDIBits: {
        // Into the bitmap that is not selected just now.
        HBITMAP other = current_ == 0 ? bitmaps_[1] : bitmaps_[0];
        std::vector<std::uint32_t> rows(std::size_t(kW) * 4, 0x00336699u + std::uint32_t(x));
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SetDIBits(frame_, other, UINT(random.next(kH - 4)), 4, rows.data(), &info, DIB_RGB_COLORS);
        break;
      }
      case Op::stretch:
        StretchBlt(frame_, x, y, w, h, sprite_, 0, 0, kSprite, kSprite, SRCCOPY);
        break;
      case Op::otherBitmap: {
        // The bitmaps in turn, and now and then a DIB section.
        const int pick = random.next(4);
        HGDIOBJ next = pick < 2 ? bitmaps_[pick] : pick == 2 ? dib_ : owned_;
        current_ = pick;
        SelectObject(frame_, next);
        break;
      }
      case Op::dibDirect:
        for (LONG r = std::max(0, y); r < std::min(kH, y + h); ++r)
          for (LONG c = std::max(0, x); c < std::min(kW, x + w); ++c)
            dibBits_[r * kW + c] = 0x00ABCDEFu ^ std::uint32_t(r * c);
        break;
      case Op::ownedFill: {
        const std::uint32_t colour = 0x000A141Eu;  // the first background as 0x00RRGGBB
        for (int i = 0; i < kW * kH; ++i) ownedBits_[i] = colour;
        ownedRecord_->filledSolid(colour);
        break;
      }
      case Op::ownedDirect: {
        RECT clipped{std::max<LONG>(0, x), std::max<LONG>(0, y), std::min<LONG>(kW, x + w),
                     std::min<LONG>(kH, y + h)};
        for (LONG r = clipped.top; r < clipped.bottom; ++r)
          for (LONG c = clipped.left; c < clipped.right; ++c) ownedBits_[r * kW + c] = 0x00102030u;
        ownedRecord_->drew(clipped);
        break;
      }
      case Op::windowDraw: {
        HBRUSH brush = CreateSolidBrush(RGB(x & 255, 40, 90));
        FillRect(dc_, &part, brush);
        DeleteObject(brush);
        break;
      }
      case Op::present: {
        BitBlt(dc_, 0, 0, kW, kH, frame_, 0, 0, SRCCOPY);
        std::uint64_t sum = 1469598103934665603ull;
        for (std::uint32_t p : window_) sum = (sum ^ p) * 1099511628211ull;
        presented.push_back(sum);
        reportsComplete = reportsComplete && shown_ == window_;
        break;
      }
    }
  }

 private:
  std::vector<std::uint32_t> window_, shown_;
  qvwin::Damage record_;
  HDC dc_ = nullptr, frame_ = nullptr, sprite_ = nullptr, mask_ = nullptr;
  HBITMAP bitmaps_[2]{}, dib_ = nullptr, owned_ = nullptr, spriteBitmap_ = nullptr,
          maskBitmap_ = nullptr;
  HGDIOBJ original_ = nullptr, spriteOld_ = nullptr, maskOld_ = nullptr;
  std::uint32_t* dibBits_ = nullptr;
  std::uint32_t* ownedBits_ = nullptr;
  qvwin::Damage* ownedRecord_ = nullptr;
  int current_ = 0;
};

struct Sequence {
  const char* name;
  std::vector<Op> ops;  // empty: kRandomSteps random operations, each followed now and then by a present
  std::uint32_t seed;
};

void PrintTo(const Sequence& s, std::ostream* out) { *out << s.name; }

constexpr int kRandomSteps = 3000;
constexpr int kRepeats = 6;  // a named sequence runs this many times with fresh positions

using O = Op;
const Sequence sequences[] = {
    {"SpritesOverAFill", {O::fill0, O::transparent, O::transparent, O::present}, 1},
    {"BackgroundChanges", {O::fill0, O::transparent, O::present, O::fill1, O::copy, O::present}, 2},
    {"MaskPath", {O::fill0, O::mask, O::mask, O::present}, 3},
    {"PartialAndMappedFills", {O::fill0, O::fillPart, O::present, O::fillMapped, O::present}, 4},
    {"UnderstoodByNoRecord",
     {O::fill0, O::invert, O::text, O::ellipse, O::pixel, O::stretch, O::present}, 5},
    {"SetDIBitsAndSwitching", {O::fill1, O::setDIBits, O::otherBitmap, O::fill1, O::present}, 6},
    {"DibSections", {O::otherBitmap, O::dibDirect, O::ownedFill, O::ownedDirect, O::present}, 7},
    {"DrawingOntoTheWindow", {O::fill0, O::copy, O::present, O::windowDraw, O::present}, 8},
    {"Random1", {}, 11},
    {"Random2", {}, 12},
    {"Random3", {}, 13},
};

std::vector<std::uint64_t> runSequence(const Sequence& s, bool tracking, bool& reportsComplete) {
  qvwin::Damage::setEnabled(tracking);
  Rig rig;
  EXPECT_TRUE(rig.ready());
  Lcg random{s.seed};
  Lcg pick{s.seed * 7919u};
  std::vector<std::uint64_t> presented;
  reportsComplete = true;
  if (s.ops.empty()) {
    constexpr int kOps = int(Op::present) + 1;
    for (int i = 0; i < kRandomSteps; ++i) {
      // Fills and sprites most of the time, as frames are; every kind now and then.
      const int roll = pick.next(20);
      Op op = roll < 3 ? Op::fill0 : roll < 4 ? Op::fill1 : roll < 9 ? Op::transparent
              : roll < 13 ? Op::present : Op(pick.next(kOps));
      rig.run(op, random, presented, reportsComplete);
    }
  } else {
    for (int k = 0; k < kRepeats; ++k)
      for (Op op : s.ops) rig.run(op, random, presented, reportsComplete);
  }
  rig.run(Op::present, random, presented, reportsComplete);
  qvwin::Damage::setEnabled(true);
  return presented;
}

class GdiTracking : public testing::TestWithParam<Sequence> {};

TEST_P(GdiTracking, TheWindowShowsWhatAWholeCopyShows) {
  bool completeOn = false, completeOff = false;
  const std::vector<std::uint64_t> on = runSequence(GetParam(), true, completeOn);
  const std::vector<std::uint64_t> off = runSequence(GetParam(), false, completeOff);
  ASSERT_EQ(on.size(), off.size());
  ASSERT_FALSE(on.empty());
  for (std::size_t i = 0; i < on.size(); ++i) ASSERT_EQ(on[i], off[i]) << "present " << i;
  EXPECT_TRUE(completeOn) << "a copied pixel the listener did not hear of";
  EXPECT_TRUE(completeOff);
}

INSTANTIATE_TEST_SUITE_P(Sequences, GdiTracking, testing::ValuesIn(sequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return info.param.name; });

// The frame of a fill and a few sprites copies only the sprites' old and new places.
TEST(GdiTracking, ASteadyFrameCopiesOnlyTheSprites) {
  std::vector<std::uint32_t> window(std::size_t(kW) * kH, 0);
  qvwin::Damage record;
  std::int64_t reported = 0;
  HDC dc = qvwin::gdi::createSurfaceDC(
      {window.data(), kW, kH, kW * 4},
      [&](const RECT& r) { reported += std::int64_t(r.right - r.left) * (r.bottom - r.top); },
      &record);
  ASSERT_NE(dc, nullptr);
  HDC screen = GetDC(nullptr);
  HDC frame = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
  HGDIOBJ old = SelectObject(frame, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const RECT whole{0, 0, kW, kH};
  SetBkColor(frame, RGB(9, 9, 9));
  for (int i = 0; i < 3; ++i) {
    reported = 0;
    ExtTextOutW(frame, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
    RECT sprite{10 + i, 10, 20 + i, 20};
    FillRect(frame, &sprite, brush);
    BitBlt(dc, 0, 0, kW, kH, frame, 0, 0, SRCCOPY);
  }
  // The last two frames: the sprite's old and new places, merged into one 11 x 10 box.
  EXPECT_EQ(reported, 11 * 10);
  EXPECT_EQ(window[15 * kW + 15], 0x00010203u);
  EXPECT_EQ(window[15 * kW + 11], 0x00090909u) << "the sprite's old place is background again";
  DeleteObject(brush);
  SelectObject(frame, old);
  DeleteDC(frame);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  DeleteDC(dc);
}

}  // namespace

#endif  // _WIN32
