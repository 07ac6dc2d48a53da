// Painting: generated messages after posted ones and paint before timer, BeginPaint and its
// WM_ERASEBKGND, the update rectangle, UpdateWindow and what window DCs draw.
#include "window_fixture.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

using UserPaint = WindowFixture;

// Keeps the message numbers alone, so that an order can be compared with a plain list.
std::vector<UINT> messagesOf(const std::vector<Message>& all) {
  std::vector<UINT> out;
  for (const Message& m : all) out.push_back(m.message);
  return out;
}

TEST_F(UserPaint, PostedBeforePaintBeforeTimer) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  ASSERT_NE(SetTimer(h, 1, 10, nullptr), 0u);
  // Four timer periods pass, yet only one WM_TIMER may be waiting: ticks that were not taken merge
  // into one.
  Sleep(40);
  InvalidateRect(h, nullptr, FALSE);
  // Posted last and still expected first, which shows that the order comes from the kind of
  // message and not from its age.
  PostMessageW(h, WM_APP, 0, 0);
  std::vector<UINT> order = messagesOf(drainQueue(h));
  KillTimer(h, 1);
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_PAINT, WM_TIMER}));
}

TEST_F(UserPaint, PaintIsGeneratedUntilTheWindowIsValidated) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  InvalidateRect(h, nullptr, FALSE);
  MSG m;
  // The message is taken but not dispatched, so no window procedure validates the window between
  // the rounds.
  for (int i = 0; i < 3; ++i) {
    // Taking WM_PAINT does not remove it: only validation does.
    ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
  }
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
}

TEST_F(UserPaint, HiddenWindowsGetNoPaint) {
  HWND h = createPopup(64, 48, WS_POPUP);
  ASSERT_NE(h, nullptr);
  pump();
  // The update region is kept while the window is hidden, and showing it makes the paint due.
  InvalidateRect(h, nullptr, TRUE);
  MSG m;
  // The filter admits WM_PAINT alone, so messages caused by showing the window cannot satisfy the
  // second check.
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  ShowWindow(h, SW_SHOWNA);
  EXPECT_TRUE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(UserPaint, BeginPaintErasesOnlyWhenAsked) {
  HWND h = createPopup(64, 48);
  ASSERT_NE(h, nullptr);
  settle(h);
  struct Case {
    const char* what;
    BOOL erase;
    LRESULT eraseAnswer;  // what WM_ERASEBKGND returns
    bool erased;          // WM_ERASEBKGND was sent
    BOOL fErase;          // the program must still erase
  };
  // In the last case WM_ERASEBKGND answers 0, meaning "not erased", so BeginPaint leaves fErase
  // set and the program has to erase. Without a request the message is not sent at all.
  const Case cases[] = {
      {"no erase asked", FALSE, 1, false, FALSE},
      {"erase asked and done", TRUE, 1, true, FALSE},
      {"erase asked, background left", TRUE, 0, true, TRUE},
  };
  for (const Case& c : cases) {
    HDC eraseDC = nullptr;
    handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_ERASEBKGND) {
        eraseDC = reinterpret_cast<HDC>(w);
        return c.eraseAnswer;
      }
      // An empty optional leaves the message to the fixture's own handling.
      return std::nullopt;
    };
    clearLog();
    InvalidateRect(h, nullptr, c.erase);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    ASSERT_NE(hdc, nullptr) << c.what;
    EXPECT_EQ(!seen(h, {WM_ERASEBKGND}).empty(), c.erased) << c.what;
    if (c.erased) {
      // The background must be erased through the very DC that BeginPaint returns.
      EXPECT_EQ(eraseDC, hdc) << c.what;
    }
    // Both sides are reduced to zero or nonzero, since a BOOL may be true with a value other than
    // 1.
    EXPECT_EQ(ps.fErase != 0, c.fErase != 0) << c.what;
    EXPECT_EQ(ps.hdc, hdc) << c.what;
    // BeginPaint validated the window.
    RECT left;
    EXPECT_FALSE(GetUpdateRect(h, &left, FALSE)) << c.what;
    EndPaint(h, &ps);
  }
}

TEST_F(UserPaint, UpdateRectangleIsTheUnionOfTheInvalidatedParts) {
  HWND h = createPopup(100, 80);
  ASSERT_NE(h, nullptr);
  settle(h);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // The bounding box of both parts: left min(10, 30), top min(10, 5), right max(20, 40), bottom
  // max(20, 15). It also covers points that lie in neither part.
  RECT expected{10, 5, 40, 20};
  EXPECT_TRUE(EqualRect(&u, &expected));
  PAINTSTRUCT ps;
  // BeginPaint moves the update area into rcPaint and empties it, so the next invalidation starts
  // from nothing.
  BeginPaint(h, &ps);
  EXPECT_TRUE(EqualRect(&ps.rcPaint, &expected));
  EndPaint(h, &ps);

  // Parts outside the client area are clipped away.
  RECT outside{90, 70, 500, 500};
  InvalidateRect(h, &outside, FALSE);
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // The window is 100 by 80, so 500 is cut to 100 on the right and to 80 at the bottom.
  RECT clipped{90, 70, 100, 80};
  EXPECT_TRUE(EqualRect(&u, &clipped));
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(UserPaint, UpdateWindowPaintsAtOncePastTheQueue) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  settle(h);
  clearLog();
  EXPECT_TRUE(UpdateWindow(h));  // nothing to paint: no message
  EXPECT_TRUE(seen(h, {WM_PAINT}).empty());
  InvalidateRect(h, nullptr, FALSE);
  // WM_PAINT goes straight to the window procedure, so the log holds it without any pump.
  EXPECT_TRUE(UpdateWindow(h));
  EXPECT_EQ(seen(h, {WM_PAINT}).size(), 1u);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));  // DefWindowProc validated
}

TEST_F(UserPaint, DefaultEraseFillsWithTheClassBrush) {
  WNDCLASSW wc{};
  // The class uses DefWindowProcW directly, so the erase below is the system's own and not the
  // fixture's.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = TEXT("qvUserTestBlack");
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND h = CreateWindowExW(0, TEXT("qvUserTestBlack"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0, 32,
                           32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HDC dc = GetDC(h);
  RECT all{0, 0, 32, 32};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Painted red first, so that the black pixel afterwards can only come from the erase.
  FillRect(dc, &all, red);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, WPARAM(dc), 0), 1);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
  ReleaseDC(h, dc);
  DeleteObject(red);
  // The window goes before its class, because a class that still has windows cannot be
  // unregistered.
  DestroyWindow(h);
  UnregisterClassW(TEXT("qvUserTestBlack"), nullptr);

  // Without a brush nothing is erased and the answer says so.
  HWND plain = createPopup();
  ASSERT_NE(plain, nullptr);
  HDC pdc = GetDC(plain);
  EXPECT_EQ(DefWindowProcW(plain, WM_ERASEBKGND, WPARAM(pdc), 0), 0);
  ReleaseDC(plain, pdc);
}

TEST_F(UserPaint, PaintDrawsOnlyInsideTheUpdateRectangle) {
  HWND h = createPopup(40, 40);
  ASSERT_NE(h, nullptr);
  settle(h);
  HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 40, 40};
  HDC dc = GetDC(h);
  // A white ground drawn outside any paint cycle; whatever the later paint leaves alone must still
  // be white.
  FillRect(dc, &all, white);
  ReleaseDC(h, dc);
  handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC pdc = BeginPaint(hwnd, &ps);
      FillRect(pdc, &all, blue);  // the whole window, clipped to the update
      EndPaint(hwnd, &ps);
      return 0;
    }
    return std::nullopt;
  };
  // Right and bottom are exclusive, so the update covers 10 to 19 both ways: (15, 15) is inside,
  // (5, 5) and (25, 15) are outside.
  RECT part{10, 10, 20, 20};
  InvalidateRect(h, &part, FALSE);
  // Runs the handler before returning, so the pixels can be read at once.
  UpdateWindow(h);
  dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 25, 15), RGB(255, 255, 255));
  ReleaseDC(h, dc);
  DeleteObject(blue);
}

TEST_F(UserPaint, WindowDCsStartAtTheClientOrigin) {
  HWND parent = createPopup(60, 60);
  // The child lies at (20, 20) in its parent, yet its DC counts from its own corner, so the fill
  // starts at (0, 0).
  HWND child = createChild(parent, 20, 20, 20, 20);
  ASSERT_TRUE(parent && child);
  settle(parent);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT corner{0, 0, 2, 2};
  HDC dc = GetDC(child);
  FillRect(dc, &corner, green);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  DeleteObject(green);
  // A DC given back a second time is not the window's any more.
  EXPECT_EQ(ReleaseDC(child, dc), 0);
}

#ifndef _WIN32

TEST_F(UserPaint, ReleasedDrawingReachesTheWindowsFrame) {
  HWND h = createPopup(16, 8);
  ASSERT_NE(h, nullptr);
  HDC dc = GetDC(h);
  // Covers x 4 to 5 and y 2 to 3; (6, 2) is the first pixel to the right of it and must stay 0.
  RECT r{4, 2, 6, 4};
  // A COLORREF keeps red in the low byte, 0x00563412 here, while the frame is read as 0x123456;
  // three different bytes would expose a swap.
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  FillRect(dc, &r, brush);
  // Released before the frame is read, since the test is about what a released DC has delivered.
  ReleaseDC(h, dc);
  DeleteObject(brush);
  qvtest::WindowPixels shown = qvtest::readWindowPixels(h);
  ASSERT_EQ(shown.width, 16);
  ASSERT_EQ(shown.height, 8);
  EXPECT_EQ(shown.at(4, 2), 0x123456u);  // 0x00RRGGBB
  EXPECT_EQ(shown.at(5, 3), 0x123456u);
  EXPECT_EQ(shown.at(6, 2), 0u);
  EXPECT_TRUE(qvtest::readWindowPixels(nullptr).pixels.empty());
}

TEST_F(UserPaint, ResizedWindowsKeepTheirPixelsAndTheirDCs) {
  HWND h = createPopup(8, 8);
  ASSERT_NE(h, nullptr);
  HDC dc = GetDC(h);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, brush);
  // The DC stays held across the resize from 8 by 8 to 20 by 20, so it must follow the window to
  // its new frame.
  MoveWindow(h, 0, 0, 20, 20, TRUE);
  // Lies wholly outside the old 8 by 8 area, so it can appear only if the DC draws into the larger
  // frame.
  RECT far{16, 16, 20, 20};
  FillRect(dc, &far, brush);  // the DC draws into the new, larger frame
  ReleaseDC(h, dc);
  DeleteObject(brush);
  qvtest::WindowPixels shown = qvtest::readWindowPixels(h);
  ASSERT_EQ(shown.width, 20);
  EXPECT_EQ(shown.at(1, 1), 0xFFFF00u);
  EXPECT_EQ(shown.at(18, 18), 0xFFFF00u);
  // Neither fill touches this pixel: the first ends before 4 and the second starts at 16.
  EXPECT_EQ(shown.at(10, 10), 0u);
}

#endif

}  // namespace
