// GDI objects: stock objects, selection, deletion while selected, GetObjectW and the object
// count that tells leaks.
#include "gdi_support.h"

#include <gtest/gtest.h>

namespace {

// Follows GDI handles from creation through selection to deletion, mostly by asking GetObjectType
// whether a handle is still alive, where 0 means it is gone. The rule behind many of the tests is
// that a DC keeps what is selected into it: deleting such an object succeeds at once but takes
// effect only when the DC lets go. Other tests read objects back with GetObjectW, unwind saved DC
// states, and compare the process's object count before and after a sequence.
TEST(GdiStockObjects, HaveTheDocumentedTypes) {
  struct Case {
    int index;
    DWORD type;
  };
  const Case cases[] = {
      {WHITE_BRUSH, OBJ_BRUSH},     {LTGRAY_BRUSH, OBJ_BRUSH},
      {GRAY_BRUSH, OBJ_BRUSH},      {DKGRAY_BRUSH, OBJ_BRUSH},
      {BLACK_BRUSH, OBJ_BRUSH},     {NULL_BRUSH, OBJ_BRUSH},
      {WHITE_PEN, OBJ_PEN},         {BLACK_PEN, OBJ_PEN},
      {NULL_PEN, OBJ_PEN},          {OEM_FIXED_FONT, OBJ_FONT},
      {ANSI_FIXED_FONT, OBJ_FONT},  {ANSI_VAR_FONT, OBJ_FONT},
      {SYSTEM_FONT, OBJ_FONT},      {DEVICE_DEFAULT_FONT, OBJ_FONT},
      {DEFAULT_PALETTE, OBJ_PAL},   {SYSTEM_FIXED_FONT, OBJ_FONT},
      {DEFAULT_GUI_FONT, OBJ_FONT},
  };
  for (const Case& c : cases) {
    HGDIOBJ h = GetStockObject(c.index);
    ASSERT_NE(h, nullptr) << c.index;
    EXPECT_EQ(GetObjectType(h), c.type) << c.index;
    EXPECT_EQ(GetStockObject(c.index), h) << "the same object every time";
  }
}

TEST(GdiStockObjects, DescribeThemselves) {
  LOGBRUSH lb{};
  // GetObjectW returns the number of bytes it wrote, so comparing with the structure size also
  // proves that the whole structure was filled.
  ASSERT_EQ(GetObjectW(GetStockObject(GRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
  EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
  ASSERT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, UINT(BS_NULL));

  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(GetStockObject(WHITE_PEN), sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_SOLID));
  EXPECT_EQ(lp.lopnColor, RGB(255, 255, 255));
  ASSERT_EQ(GetObjectW(GetStockObject(NULL_PEN), sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_NULL));

  LOGFONTW lf{};
  EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), int(sizeof lf));
  WORD entries = 0;
  // For a palette GetObjectW writes only a WORD holding the number of entries, hence a result of 2
  // rather than a structure size.
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_PALETTE), sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 20) << "the static colours of the system palette";
}

TEST(GdiStockObjects, SurviveDeletion) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  // Deleting a stock object reports success and does nothing, so code that cleans up need not know
  // whether a handle is a stock one.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
}

TEST(GdiMemoryDC, StartsWithAOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
  // The placeholder matters to callers: a bitmap made compatible with a fresh memory DC is
  // monochrome too, which is why colour bitmaps are made from the screen DC.
  HGDIOBJ original = GetCurrentObject(dc, OBJ_BITMAP);
  ASSERT_NE(original, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(original, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiSelection, ReturnsThePreviousObjectOfEachKind) {
  Dib dib(4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ firstBitmap = SelectObject(dc, dib.handle());
  HGDIOBJ firstBrush = SelectObject(dc, brush);
  HGDIOBJ firstPen = SelectObject(dc, pen);
  EXPECT_EQ(firstBrush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(firstPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), dib.handle());
  // Selecting the first objects back must hand out the ones chosen above. It also frees the brush
  // and pen from the DC, so that deleting them later is immediate.
  EXPECT_EQ(SelectObject(dc, firstBrush), brush);
  EXPECT_EQ(SelectObject(dc, firstPen), pen);
  EXPECT_EQ(SelectObject(dc, firstBitmap), dib.handle());
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(GdiSelection, ABitmapLivesInOneDCAtATime) {
  Dib dib(2, 2);
  MemoryDC first(dib.handle());
  HDC second = CreateCompatibleDC(nullptr);
  // A null result is the refusal; a successful selection would return the placeholder bitmap of
  // the second DC.
  EXPECT_EQ(SelectObject(second, dib.handle()), nullptr);
  DeleteDC(second);
}

TEST(GdiSelection, RefusesBadHandles) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH gone = CreateSolidBrush(0);
  DeleteObject(gone);
  // The handle was valid once, so this checks that a stale value is recognised, not just a null
  // one.
  EXPECT_EQ(SelectObject(dc, gone), nullptr);
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_BRUSH)), nullptr);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(DeleteObject(gone));
  DeleteDC(dc);
  // A second DeleteDC must fail like a second DeleteObject, because the handle died with the first
  // call.
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiDeletion, OfASelectedObjectWaitsUntilItIsDeselected) {
  struct Case {
    const char* name;
    HGDIOBJ (*make)();
  };
  const Case cases[] = {
      {"bitmap", [] { return HGDIOBJ(CreateBitmap(3, 3, 1, 32, nullptr)); }},
      {"brush", [] { return HGDIOBJ(CreateSolidBrush(RGB(1, 1, 1))); }},
      {"pen", [] { return HGDIOBJ(CreatePen(PS_DASH, 1, RGB(1, 1, 1))); }},
  };
  for (const Case& c : cases) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ object = c.make();
    // Noted while the object is certainly alive, so one check below serves bitmap, brush and pen
    // alike.
    DWORD type = GetObjectType(object);
    HGDIOBJ old = SelectObject(dc, object);
    ASSERT_NE(old, nullptr) << c.name;
    EXPECT_TRUE(DeleteObject(object)) << c.name;
    EXPECT_EQ(GetObjectType(object), type) << c.name << " still in use by the DC";
    // This selection drops the DC's hold on the object and thereby completes the deletion
    // requested above.
    SelectObject(dc, old);
    EXPECT_EQ(GetObjectType(object), 0u) << c.name << " gone once deselected";
    DeleteDC(dc);
  }
}

TEST(GdiDeletion, OfADCReleasesWhatItHeld) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Both objects are selected when the DC goes, but only the brush has been passed to
  // DeleteObject. The DC's end must finish that deletion and merely release the bitmap.
  HBITMAP kept = CreateBitmap(2, 2, 1, 1, nullptr);
  HBRUSH doomed = CreateSolidBrush(RGB(5, 5, 5));
  SelectObject(dc, kept);
  SelectObject(dc, doomed);
  DeleteObject(doomed);
  DeleteDC(dc);
  EXPECT_EQ(GetObjectType(kept), DWORD(OBJ_BITMAP)) << "not deleted with the DC";
  EXPECT_EQ(GetObjectType(doomed), 0u) << "its pending deletion happens with the DC";
  HDC other = CreateCompatibleDC(nullptr);
  // SelectObject returns the bitmap it replaced, so a non-null result means the old DC no longer
  // claims this one.
  EXPECT_NE(SelectObject(other, kept), nullptr) << "free to be selected elsewhere";
  DeleteDC(other);
  DeleteObject(kept);
}

TEST(GdiGetObject, ReportsSizesAndRowPadding) {
  struct Case {
    const char* name;
    HBITMAP (*make)();
    // Expected row sizes: 9 one-bit pixels need 2 bytes when padded to 16 bits and 4 when padded
    // to 32, and 3 pixels of 32 bits need 3 * 4 = 12.
    LONG widthBytes;
    WORD bitsPixel;
    bool dibSection;
  };
  const Case cases[] = {
      {"monochrome DDB rows pad to 16 bits", [] { return CreateBitmap(9, 2, 1, 1, nullptr); }, 2, 1,
       false},
      {"32-bit DDB", [] { return CreateBitmap(3, 2, 1, 32, nullptr); }, 12, 32, false},
      {"1-bit DIB rows pad to 32 bits",
       [] {
         // BITMAPINFO has room for a single colour, but a 1-bit DIB has a table of two right after
         // the header, so the header is extended here and cast back below.
         struct {
           BITMAPINFOHEADER h;
           RGBQUAD c[2];
         } bi{};
         bi.h.biSize = sizeof bi.h;
         bi.h.biWidth = 9;
         bi.h.biHeight = 2;
         bi.h.biPlanes = 1;
         bi.h.biBitCount = 1;
         void* bits;
         return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits,
                                 nullptr, 0);
       },
       4, 1, true},
  };
  for (const Case& c : cases) {
    HBITMAP b = c.make();
    ASSERT_NE(b, nullptr) << c.name;
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), int(sizeof bm)) << c.name;
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.name;
    EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel) << c.name;
    if (c.dibSection) {
      EXPECT_NE(bm.bmBits, nullptr) << c.name;
      // The same handle answers with the larger DIBSECTION when the buffer has room for it, and
      // with a plain BITMAP otherwise.
      DIBSECTION ds{};
      EXPECT_EQ(GetObjectW(b, sizeof ds, &ds), int(sizeof ds)) << c.name;
    }
    DeleteObject(b);
  }
}

TEST(GdiGetObject, RefusesSmallBuffersAndAnswersSizeQueries) {
  Dib dib(5, 3);
  // A null buffer asks for the size needed. The answer is that of BITMAP even for a DIB section,
  // so it can't be used to tell the two apart.
  EXPECT_EQ(GetObjectW(dib.handle(), 0, nullptr), int(sizeof(BITMAP)));
  BITMAP bm{};
  // One byte too few yields 0 rather than a truncated structure.
  EXPECT_EQ(GetObjectW(dib.handle(), sizeof bm - 1, &bm), 0);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(dib.handle(), sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  EXPECT_EQ(ds.dsBm.bmBits, dib.bits());
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);
  // 32-bit rows need no padding, so the image takes 5 * 3 * 4 = 60 bytes.
  EXPECT_EQ(ds.dsBmih.biSizeImage, 5u * 3u * 4u);
}

TEST(GdiObjectCount, IsBackWhereItStartedAfterASequence) {
  const DWORD before = gdiObjects();
  {
    HDC screen = GetDC(nullptr);
    HDC a = CreateCompatibleDC(screen);
    HDC b = CreateCompatibleDC(a);
    HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP mono = CreateBitmap(16, 16, 1, 1, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(4, 5, 6));
    HFONT font =
        CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, TEXT("Arial"));
    HGDIOBJ oldA = SelectObject(a, colour);
    HGDIOBJ oldB = SelectObject(b, mono);
    HGDIOBJ oldBrush = SelectObject(a, brush);
    HGDIOBJ oldPen = SelectObject(a, pen);
    HGDIOBJ oldFont = SelectObject(a, font);
    // The saved state includes the selected brush, so the restore must bring it back in place of
    // the null brush and give up whatever the save held, or the count would stay high.
    SaveDC(a);
    SelectObject(a, GetStockObject(NULL_BRUSH));
    RestoreDC(a, -1);
    // The drawing calls run so that any object they create internally and fail to free would show
    // in the final count.
    BitBlt(a, 0, 0, 16, 16, b, 0, 0, SRCCOPY);
    Rectangle(a, 1, 1, 10, 10);
    TextOutW(a, 0, 0, TEXT("x"), 1);
    // Everything is deselected before it is deleted, which makes the deletions take effect at once
    // instead of waiting for the DCs.
    SelectObject(a, oldFont);
    SelectObject(a, oldPen);
    SelectObject(a, oldBrush);
    SelectObject(b, oldB);
    SelectObject(a, oldA);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(b);
    DeleteDC(a);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(gdiObjects(), before);
}

TEST(GdiObjectCount, CountsEveryLiveObjectButStockOnes) {
  if (!platformCountsObjects()) GTEST_SKIP() << "this platform reports no per-process count";
  const DWORD before = gdiObjects();
  GetStockObject(WHITE_BRUSH);
  EXPECT_EQ(gdiObjects(), before);
  HBRUSH brush = CreateSolidBrush(0);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  // Brush, DC and bitmap make three; the placeholder bitmap that comes with the DC adds nothing.
  EXPECT_EQ(gdiObjects(), before + 3);
  SelectObject(dc, bitmap);
  DeleteObject(bitmap);
  EXPECT_EQ(gdiObjects(), before + 3) << "a bitmap still selected still counts";
  // One call lowers the count by two, for the DC and for the bitmap whose deletion was waiting on
  // it.
  DeleteDC(dc);
  DeleteObject(brush);
  EXPECT_EQ(gdiObjects(), before);
}

TEST(GdiSaveDC, RestoresObjectsAndAttributes) {
  Dib dib(2, 2);
  MemoryDC dc(dib.handle());
  SetBkColor(dc, RGB(1, 1, 1));
  SetTextColor(dc, RGB(2, 2, 2));
  SetMapMode(dc, MM_HIMETRIC);
  // SaveDC returns the depth of the new entry, starting at 1, and 0 on failure.
  const int level = SaveDC(dc);
  EXPECT_GT(level, 0);
  HBRUSH brush = CreateSolidBrush(RGB(3, 3, 3));
  SelectObject(dc, brush);
  SetBkColor(dc, RGB(9, 9, 9));
  SetBkMode(dc, TRANSPARENT);
  SetMapMode(dc, MM_TEXT);
  const int inner = SaveDC(dc);
  EXPECT_EQ(inner, level + 1);
  SetTextColor(dc, RGB(8, 8, 8));
  // A positive argument names a level and a negative one counts back from the top. Restoring the
  // outer level undoes the changes made after both saves and removes both entries, so the relative
  // restore further down fails.
  ASSERT_TRUE(RestoreDC(dc, level)) << "an absolute level drops the later saves too";
  EXPECT_EQ(GetBkColor(dc), RGB(1, 1, 1));
  EXPECT_EQ(GetTextColor(dc), RGB(2, 2, 2));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetMapMode(dc), MM_HIMETRIC);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
  // The restore put the default white brush back, so this brush is no longer selected and dies
  // immediately.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), 0u);
}

}  // namespace
