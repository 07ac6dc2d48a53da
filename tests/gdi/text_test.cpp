// Text: the opaque rectangle of ExtTextOutW exactly, glyphs coarsely (where they land for each
// alignment, background mode and clip), and text extents.
#include "gdi_support.h"

#include <gtest/gtest.h>

namespace {

// Draws text on a black bitmap and judges it by pixel counts and a bounding box, since exact glyph
// shapes depend on the font and the rasterizer. TextCanvas supplies the bitmap, the font and known
// colours, a test sets what it needs and draws, and survey reads the result back. Positions are
// therefore checked with a margin, while the plain rectangle fill is compared pixel by pixel.
constexpr std::uint32_t kPaper = 0x00000000;
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0, 0, 255);

struct Inked {
  int text = 0, back = 0, other = 0;
  // The box starts inside out so that the first text pixel sets all four sides. With no text pixel
  // it stays that way, so its sides mean something only when text is above 0.
  RECT box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};  // of the text pixels
};

Inked survey(Dib& dib) {
  Inked s;
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x) {
      std::uint32_t p = dib.at(x, y) & 0xFFFFFF;
      if (p == kPaper) continue;
      if (p == pixelOf(kText)) {
        ++s.text;
        s.box.left = std::min<LONG>(s.box.left, x);
        s.box.top = std::min<LONG>(s.box.top, y);
        // One is added so that right and bottom lie just past the last pixel, as is usual in a
        // RECT: a single pixel at column 7 gives 7 and 8.
        s.box.right = std::max<LONG>(s.box.right, x + 1);
        s.box.bottom = std::max<LONG>(s.box.bottom, y + 1);
      } else if (p == pixelOf(kBack)) {
        ++s.back;
      } else {
        ++s.other;
      }
    }
  }
  return s;
}

struct TextCanvas {
  // The bitmap is declared first because the DC is built from its handle.
  Dib dib{200, 80};
  MemoryDC dc{dib.handle()};
  HFONT font;
  HGDIOBJ old;
  TextCanvas() {
    dib.fill(kPaper);
    // A negative height asks for the character height and not the cell height. Without
    // antialiasing the glyph pixels have exactly the text colour; blended edges would be counted
    // as other.
    font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                       NONANTIALIASED_QUALITY, 0, TEXT("Arial"));
    old = SelectObject(dc, font);
    SetTextColor(dc, kText);
    SetBkColor(dc, kBack);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

TEST(GdiText, OpaqueRectangleTakesTheBackgroundColourExactly) {
  Dib dib(8, 6);
  dib.fill(0x00777777);
  MemoryDC dc(dib.handle());
  SetBkColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);  // the rectangle is filled whatever the mode
  RECT r{2, 1, 6, 4};
  // With no string and a count of 0, ETO_OPAQUE alone paints columns 2 to 5 of rows 1 to 3.
  ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(dib.at(x, y) & 0xFFFFFF, inside ? 0x010203u : 0x777777u) << x << "," << y;
    }
}

TEST(GdiText, LandsWhereTheAlignmentPutsIt) {
  struct Case {
    const char* name;
    UINT align;
    // Which side of the reference point (100, 40) the text must lie on.
    bool right, left, below, above;
  };
  // In the centred case both sides are false, as the text lies across the reference point; the
  // check on TA_CENTER below covers it.
  const Case cases[] = {
      {"top left", TA_TOP | TA_LEFT, true, false, true, false},
      {"top right", TA_TOP | TA_RIGHT, false, true, true, false},
      {"bottom left", TA_BOTTOM | TA_LEFT, true, false, false, true},
      {"baseline centre", TA_BASELINE | TA_CENTER, false, false, false, true},
  };
  for (const Case& c : cases) {
    TextCanvas t;
    SetTextAlign(t.dc, c.align);
    ASSERT_TRUE(TextOutW(t.dc, 100, 40, TEXT("Hxy"), 3)) << c.name;
    Inked s = survey(t.dib);
    ASSERT_GT(s.text, 20) << c.name;
    EXPECT_EQ(s.back, 0) << c.name << ": transparent background";
    if (c.right) {
      // One pixel of margin allows for a glyph that reaches slightly past its origin.
      EXPECT_GE(s.box.left, 99) << c.name;
    }
    if (c.left) {
      EXPECT_LE(s.box.right, 101) << c.name;
    }
    if (c.below) {
      EXPECT_GE(s.box.top, 40) << c.name;
    }
    if (c.above) {
      EXPECT_LE(s.box.bottom, 44) << c.name;
    }  // descenders reach a little below
    EXPECT_LT(s.box.right - s.box.left, 60) << c.name;
    EXPECT_LT(s.box.bottom - s.box.top, 30) << c.name;
    // TA_RIGHT is 2 and TA_CENTER is 6, so they share a bit. The whole mask is compared, since a
    // plain bit test would take right aligned text for centred.
    if ((c.align & TA_CENTER) == TA_CENTER) {
      EXPECT_LT(s.box.left, 100) << c.name;
      EXPECT_GT(s.box.right, 100) << c.name;
    }
  }
}

TEST(GdiText, OpaqueModePaintsTheCellBehindTheGlyphs) {
  TextCanvas t;
  SetBkMode(t.dc, OPAQUE);
  TextOutW(t.dc, 10, 10, TEXT("Hi"), 2);
  Inked s = survey(t.dib);
  EXPECT_GT(s.text, 10);
  EXPECT_GT(s.back, s.text / 2) << "the space around the glyphs";
}

TEST(GdiText, ClippedTextStaysInsideItsRectangle) {
  TextCanvas t;
  // The text starts at 5,5, above and to the left of the clip, and six wide letters run past its
  // right side, so the glyphs are cut on several sides.
  RECT clip{10, 10, 30, 20};
  ExtTextOutW(t.dc, 5, 5, ETO_CLIPPED, &clip, TEXT("WWWWWW"), 6, nullptr);
  Inked s = survey(t.dib);
  EXPECT_GT(s.text, 0);
  EXPECT_GE(s.box.left, 10);
  EXPECT_GE(s.box.top, 10);
  EXPECT_LE(s.box.right, 30);
  EXPECT_LE(s.box.bottom, 20);
}

TEST(GdiText, CharacterSpacingPlacesEachCharacter) {
  TextCanvas t;
  const INT dx[] = {60, 60};
  ExtTextOutW(t.dc, 10, 10, 0, nullptr, TEXT("II"), 2, dx);
  Inked s = survey(t.dib);
  EXPECT_GT(s.box.right - s.box.left, 60) << "the second I starts 60 pixels after the first";
}

TEST(GdiText, ExtentGrowsWithTheTextAndHasTheCellHeight) {
  TextCanvas t;
  HFONT cell =
      CreateFontW(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, TEXT("Arial"));
  HGDIOBJ old = SelectObject(t.dc, cell);
  SIZE one{}, three{};
  ASSERT_TRUE(GetTextExtentPoint32W(t.dc, TEXT("W"), 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(t.dc, TEXT("WWW"), 3, &three));
  EXPECT_GT(one.cx, 5);
  EXPECT_NEAR(three.cx, 3 * one.cx, 2);
  EXPECT_NEAR(one.cy, 24, 1) << "a positive height is the cell height";
  SelectObject(t.dc, old);
  DeleteObject(cell);
}

TEST(GdiText, UpdatesTheCurrentPositionWhenAsked) {
  TextCanvas t;
  // With this flag the text starts at the current position and moves it on by the width of the
  // string, so x ends near 10 + size.cx and y stays 10.
  SetTextAlign(t.dc, TA_UPDATECP);
  MoveToEx(t.dc, 10, 10, nullptr);
  SIZE size{};
  GetTextExtentPoint32W(t.dc, TEXT("abc"), 3, &size);
  TextOutW(t.dc, 999, 999, TEXT("abc"), 3);  // the coordinates are not used
  POINT at{};
  GetCurrentPositionEx(t.dc, &at);
  EXPECT_NEAR(at.x, 10 + size.cx, 1);
  EXPECT_EQ(at.y, 10);
  Inked s = survey(t.dib);
  EXPECT_GE(s.box.left, 10);
  EXPECT_LT(s.box.bottom, 40);
}

}  // namespace
