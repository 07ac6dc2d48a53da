// PDDraw, PDDSurface and PDDSurfaceDC on real surfaces: fill, bltFast and the borrowed DC, and
// every constructor failure with its message. The failures that only our layer can bring about
// are tested on Linux alone.
#include "support/window_pixels.h"
#include "present/PDDraw.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

// Only a thrown const char* is caught, and its text is compared, not its address. Any other
// exception type leaves the helper and fails the test in gtest. The checks do not abort, so a test
// can go through several failures in a row.
void expectThrown(const char* expected, const std::function<void()>& action, const char* what = "") {
  try {
    action();
    ADD_FAILURE() << what << ": nothing thrown, expected " << expected;
  } catch (const char* message) {
    EXPECT_STREQ(expected, message) << what;
  }
}

class Presenter : public testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // Controls are reset before and after each test, so an injected failure or lost surface cannot
    // leak into the next one.
    qvtest::resetDirectDrawControls();
#endif
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = TEXT("qvPresentTest");
    // The result is not checked: on Windows the class outlives the first test, so later
    // registrations fail while the class stays usable. The assertion on the window catches a real
    // failure.
    RegisterClassW(&c);
    window = CreateWindowExW(0, TEXT("qvPresentTest"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
  }
  void TearDown() override {
    DestroyWindow(window);
#ifndef _WIN32
    qvtest::resetDirectDrawControls();
#endif
  }
  void exclusive(PDDraw& dd) {
    ASSERT_EQ(DD_OK, dd.dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  }
  // Returns 0xRRGGBB rather than a COLORREF: RGB(0x30, 0x20, 0x10) is stored as 0x102030 and comes
  // back as 0x302010. The DC is held only for the length of the call, so the caller must not hold
  // another on the same surface.
  static DWORD pixelAt(PDDSurface& s, int x, int y) {
    PDDSurfaceDC dc(s);
    COLORREF c = GetPixel(dc.dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  std::uint32_t windowPixel(int x, int y) { return ::windowPixel(window, x, y); }

  HWND window = nullptr;
};

TEST_F(Presenter, FillDrawAndCopyToTheWindow) {
  PDDraw dd;
  exclusive(dd);
  PDDSurface back(dd, 64, 48);
  PDDSurface front(dd);
  back.fill(RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(0x302010u, pixelAt(back, 63, 47));
  {
    // The inner block ends the DC's life before pixelAt borrows its own and bltFast reads the
    // surface.
    PDDSurfaceDC dc(back);
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 255));
    // Right and bottom are exclusive: the box covers x 4 to 11 and y 4 to 9. So (11, 9) is its
    // last pixel and (12, 9) is already background.
    RECT box = {4, 4, 12, 10};
    FillRect(dc.dc, &box, brush);
    DeleteObject(brush);
  }
  EXPECT_EQ(0x00C8FFu, pixelAt(back, 4, 4));
  front.bltFast(back, 64, 48);
  // This wait comes first because the plain reads below expect the copied frame to be in the
  // window.
  EXPECT_TRUE(awaitWindowPixel(window, 11, 9, 0x00C8FF));
  EXPECT_EQ(0x302010u, windowPixel(12, 9));
  EXPECT_EQ(0x302010u, windowPixel(40, 30));
}

TEST_F(Presenter, ConstructorFailuresThrowTheirMessages) {
  PDDraw dd;
  // Before any cooperative level there is no primary surface; a surface of no size never exists.
  expectThrown("Cannot create primary surface", [&] { PDDSurface front(dd); });
  exclusive(dd);
  expectThrown("Cannot create off-screen surface", [&] { PDDSurface back(dd, 0, 0); });
  PDDSurface small(dd, 8, 8);
  PDDSurface front(dd);
  // The source rectangle is larger than the source.
  expectThrown("Cannot perform a bltFast", [&] { front.bltFast(small, 9, 8); });
}

#ifndef _WIN32

TEST_F(Presenter, InjectedFailuresThrowTheirMessages) {
  using qvtest::DirectDrawCall;
  qvtest::failDirectDrawCall(DirectDrawCall::create, DDERR_OUTOFMEMORY);
  // A baseline rather than zero, so objects alive beforehand do not matter. Later the count may
  // exceed it by one, for dd itself.
  const int live = qvtest::liveDirectDrawObjects();
  expectThrown("Cannot create Direct Draw object", [] { PDDraw dd; });
  EXPECT_EQ(live, qvtest::liveDirectDrawObjects());
  // The create failure has to be cleared before the PDDraw below is constructed.
  qvtest::resetDirectDrawControls();

  PDDraw dd;
  exclusive(dd);
  qvtest::failDirectDrawCall(DirectDrawCall::createPrimarySurface, DDERR_OUTOFMEMORY);
  expectThrown("Cannot create primary surface", [&] { PDDSurface front(dd); });
  qvtest::failDirectDrawCall(DirectDrawCall::createOffscreenSurface, DDERR_OUTOFMEMORY);
  expectThrown("Cannot create off-screen surface", [&] { PDDSurface back(dd, 8, 8); });
  EXPECT_EQ(live + 1, qvtest::liveDirectDrawObjects());  // nothing of the failed surfaces is left
}

TEST_F(Presenter, ALostSurfaceFailsEveryFrameStep) {
  PDDraw dd;
  exclusive(dd);
  PDDSurface back(dd, 16, 16);
  PDDSurface front(dd);
  // Both surfaces are built first, so the loss hits their use and not their constructors.
  qvtest::loseDirectDrawSurfaces();
  expectThrown("Cannot perform a blt", [&] { back.fill(RGB(1, 2, 3)); }, "fill");
  expectThrown("Cannot get DC from surface", [&] { PDDSurfaceDC dc(back); }, "DC");
  expectThrown("Cannot perform a bltFast", [&] { front.bltFast(back, 16, 16); }, "bltFast");
}

TEST_F(Presenter, TheDcIsRetriedWhileTheSurfaceIsStillDrawing) {
  PDDraw dd;
  exclusive(dd);
  PDDSurface back(dd, 8, 8);
  back.fill(RGB(9, 8, 7));
  // Set after the fill, so only the DC request meets the busy answers. The constructor has to get
  // past five of them, and the pixel then shows that the DC belongs to the filled surface.
  qvtest::setDirectDrawGetDCStillDrawing(5);
  PDDSurfaceDC dc(back);
  ASSERT_NE(nullptr, dc.dc);
  EXPECT_EQ(RGB(9, 8, 7), GetPixel(dc.dc, 0, 0));
}

TEST_F(Presenter, FillFollowsASixteenBitFormat) {
  // The depth is set before any DirectDraw object exists, and the inner block destroys them all
  // before it goes back to 32.
  qvtest::setDisplayBitDepth(16);
  {
    PDDraw dd;
    exclusive(dd);
    PDDSurface back(dd, 4, 4);
    back.fill(RGB(255, 0, 0));
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // The raw memory is read because GetPixel would turn the pixel back into a COLORREF and hide
    // its layout. Full red is 31 in the top five bits, 31 << 11 = 0xF800.
    ASSERT_EQ(DD_OK, back.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
    EXPECT_EQ(0xF800u, *static_cast<std::uint16_t*>(desc.lpSurface));
    back.surface->Unlock(desc.lpSurface);
  }
  qvtest::setDisplayBitDepth(32);
}

#endif

}  // namespace
