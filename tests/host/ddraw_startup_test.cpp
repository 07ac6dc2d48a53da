// Graphic mode 1: DirectDraw at start-up with its fallback to GDI, the stored fallback, the
// DirectDraw frame, and the switch to GDI after a frame error.
#include "support/window_pixels.h"
#include "host/qvScreenSaver.h"

#include <gtest/gtest.h>

#include <functional>

#include "bmp_fixture.h"
#include "present/PDDraw.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/PShape.h"
#include "sprites/screen.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

// Runs a real saver on a real window and checks which composer it ends up with, what its frame
// looks like and which graphic mode stays in the registry. The fixture stores mode 1 and two
// sprites before each test, so a test only has to arrange its window or failure before calling
// start(). A failed start-up in a window covering the screen stores mode 2, while a preview, a
// 16-bit display or a later frame error leaves the 1 in place. Object counts taken before the
// saver exists are compared again at the end to show that nothing leaked.
constexpr std::uint32_t key = 0xFF00FF;
constexpr COLORREF spriteColour = RGB(0xE0, 0x10, 0x10);

class DirectDrawStartup : public testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    qvtest::resetDirectDrawControls();
#endif
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
    // The same size as the window below, which makes the saver treat that window as the whole
    // screen.
    screenWidth = 320;
    screenHeight = 240;
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = TEXT("qvDirectDrawHostTest");
    // The class stays registered for the whole process, so this call fails from the second test on
    // and the first registration is used.
    RegisterClassW(&c);
    window = makeWindow(WS_POPUP | WS_VISIBLE, 320, 240, nullptr);
    ASSERT_NE(nullptr, window);
    folder.write(TEXT("a.bmp"), bmpFile(6, 6, [](int x, int y) { return (x == 0 && y == 0) ? key : 0xE01010u; }));
    folder.write(TEXT("defs.txt"), std::string("41,a.bmp\r\n42,a.bmp\r\n"));
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
    writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));
    writeRegKeyDWORD(TEXT("GraphicMode"), 1);
    // Counted after the window exists and before any saver does, so that a later difference comes
    // from the saver.
    gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
#ifndef _WIN32
    liveObjects = qvtest::liveDirectDrawObjects();
#endif
  }
  void TearDown() override {
    // The saver goes first: its window must still exist while it releases its objects, and the
    // counts below are only meaningful once it is gone.
    delete saver;
    saver = nullptr;
    if (window) DestroyWindow(window);
    // The parent comes after the child, because destroying it first would destroy the child too
    // and leave window as a stale handle.
    if (parent) DestroyWindow(parent);
    // Nothing of DirectDraw, of the back buffer or of the sprites is left.
    EXPECT_EQ(gdiObjects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
#ifndef _WIN32
    EXPECT_EQ(liveObjects, qvtest::liveDirectDrawObjects());
    qvtest::resetDirectDrawControls();
    qvtest::setDisplayBitDepth(32);
#endif
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }

  static HWND makeWindow(DWORD style, int width, int height, HWND owner) {
    return CreateWindowExW(0, TEXT("qvDirectDrawHostTest"), TEXT(""), style, 0, 0, width, height, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
  // The saver in a preview-like child: smaller than the screen, inside a top-level window.
  void usePreviewWindow() {
    DestroyWindow(window);
    parent = makeWindow(WS_POPUP | WS_VISIBLE, 200, 150, nullptr);
    window = makeWindow(WS_CHILD | WS_VISIBLE, 160, 120, parent);
    ASSERT_NE(nullptr, window);
  }
  // Returns nothing because the ASSERT macros leave the function with a plain return; the saver is
  // handed over through the member.
  void start() {
    saver = new qvScreenSaver(window, 1);
    ASSERT_TRUE(saver->start());
    ASSERT_EQ(2u, saver->shapes.count);
  }
  DWORD storedMode() { return readRegKeyDWORD(TEXT("GraphicMode"), 99, false); }
  bool usesDirectDraw() const {
    return saver->drawFrame == &qvScreenSaver::paintDirectDraw && saver->ddraw && saver->ddBack && saver->ddPrimary;
  }
  // Not the plain opposite of usesDirectDraw(): a switch that changed the composer but left a
  // DirectDraw pointer behind fails both checks.
  bool usesGdi() const {
    return saver->drawFrame == &qvScreenSaver::paintGdi && saver->backBitmap && !saver->ddraw && !saver->ddBack &&
           !saver->ddPrimary;
  }
  COLORREF windowPixel(int x, int y) {
    // The free function gives 0xRRGGBB while a COLORREF keeps red in the low byte, so 0xE01010
    // becomes 0x1010E0. The leading :: is needed because this method hides the function of the
    // same name.
    const std::uint32_t rgb = ::windowPixel(window, x, y);
    return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  // Puts the first sprite at (40, 30), the second out of the way, and paints one frame.
  void paintFrame() {
    auto* first = reinterpret_cast<PShape*>(saver->shapes.data[0]);
    auto* second = reinterpret_cast<PShape*>(saver->shapes.data[1]);
    first->x = 40.5f;
    first->y = 30.5f;
    first->scale = 1;
    // Beyond the 160 x 120 preview, and in the large window clear of every point that is sampled.
    second->x = 200.5f;
    second->y = 200.5f;
    HDC dc = GetDC(window);
    saver->paint(dc);
    ReleaseDC(window, dc);
  }
  void expectSpriteOverBackground() {
    const std::uint32_t sprite = (GetRValue(spriteColour) << 16) | (GetGValue(spriteColour) << 8) | GetBValue(spriteColour);
    // Waits for the sprite to show up first, so that the single reads below do not look at the
    // window too early.
    EXPECT_TRUE(awaitWindowPixel(window, 43, 33, sprite));
    COLORREF background = windowPixel(120, 10);  // inside the preview too
    // The limits of the drifting colour. The sprite's red of 224 is far above 67, so a sprite
    // pixel cannot pass for background.
    EXPECT_LE(GetRValue(background), 67);
    EXPECT_LE(GetGValue(background), 59);
    EXPECT_LE(GetBValue(background), 73);
    EXPECT_EQ(spriteColour, windowPixel(43, 33));
    EXPECT_EQ(background, windowPixel(100, 100));
  }

  TempFolder folder;
  HWND window = nullptr;
  HWND parent = nullptr;
  qvScreenSaver* saver = nullptr;
  DWORD gdiObjects = 0;
  int liveObjects = 0;
};

TEST_F(DirectDrawStartup, AFullScreenWindowGetsDirectDrawAndItsFrames) {
  start();
  ASSERT_TRUE(usesDirectDraw());
  EXPECT_EQ(nullptr, saver->backBitmap);
  EXPECT_TRUE(saver->coversScreen);
  paintFrame();
  // Checked again because a frame that failed would have switched the saver to GDI.
  EXPECT_TRUE(usesDirectDraw());
  expectSpriteOverBackground();
  EXPECT_EQ(1u, storedMode());
}

TEST_F(DirectDrawStartup, APreviewNeverStoresAFallback) {
  usePreviewWindow();
  start();
  EXPECT_FALSE(saver->coversScreen);
  EXPECT_EQ(1u, storedMode());
#ifndef _WIN32
  // A child window cannot be exclusive: GDI. (Wine's DirectDraw lets a child be exclusive.)
  ASSERT_TRUE(usesGdi());
  paintFrame();
  expectSpriteOverBackground();
#endif
}

#ifndef _WIN32

TEST_F(DirectDrawStartup, AFrameErrorSwitchesToGdiForGood) {
  start();
  ASSERT_TRUE(usesDirectDraw());
  paintFrame();
  qvtest::loseDirectDrawSurfaces();
  paintFrame();  // lost: this frame is dropped and the objects released
  ASSERT_TRUE(usesGdi());
  // The objects are gone while the saver is still alive, so the switch released them and not the
  // destructor.
  EXPECT_EQ(liveObjects, qvtest::liveDirectDrawObjects());
  paintFrame();
  expectSpriteOverBackground();
  EXPECT_EQ(1u, storedMode());
}

TEST_F(DirectDrawStartup, EveryFrameStepThatFailsSwitchesToGdi) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  };
  const Case cases[] = {
      {"lost surfaces", [] { qvtest::loseDirectDrawSurfaces(); }},
      {"a sprite that throws while the DC is out", [this] {
         // Throws a string literal, which a handler for std::exception would not catch.
         struct Throwing : PShape {
           Throwing() : PShape(1, 1, 0, 0, 0, 0) {}
           void draw(HDC) override { throw "drawing failed"; }
         };
         // Writing at index count appends. The cast to PShape* comes first because the slots are
         // read back as PShape pointers.
         saver->shapes.at(saver->shapes.count) = reinterpret_cast<PPtrArray::Slot>(static_cast<PShape*>(new Throwing));
       }},
  };
  for (const Case& c : cases) {
    start();
    ASSERT_TRUE(usesDirectDraw()) << c.what;
    // Must follow start(): the second case adds its sprite to the saver that start() has just
    // made.
    c.breakIt();
    HDC dc = GetDC(window);
    saver->paint(dc);
    ReleaseDC(window, dc);
    EXPECT_TRUE(usesGdi()) << c.what;
    EXPECT_EQ(liveObjects, qvtest::liveDirectDrawObjects()) << c.what;
    EXPECT_EQ(1u, storedMode()) << c.what;
    // The switch to GDI lasts for the life of a saver, so the next case needs a new one.
    delete saver;
    saver = nullptr;
    qvtest::resetDirectDrawControls();
  }
}

TEST_F(DirectDrawStartup, AFullScreenFailureStoresGdiAndReleasesTheAttempt) {
  using qvtest::DirectDrawCall;
  for (DirectDrawCall call : {DirectDrawCall::create, DirectDrawCall::setCooperativeLevel,
                              DirectDrawCall::createOffscreenSurface, DirectDrawCall::createPrimarySurface}) {
    // The previous round stored 2, with which the next start would go straight to GDI and never
    // reach the call that is to fail.
    writeRegKeyDWORD(TEXT("GraphicMode"), 1);
    qvtest::failDirectDrawCall(call, DDERR_GENERIC);
    start();
    EXPECT_TRUE(usesGdi()) << int(call);
    EXPECT_EQ(2u, storedMode()) << int(call);
    EXPECT_EQ(liveObjects, qvtest::liveDirectDrawObjects()) << int(call);
    delete saver;
    saver = nullptr;
    qvtest::resetDirectDrawControls();
  }
}

TEST_F(DirectDrawStartup, APreviewFailureStoresNothing) {
  usePreviewWindow();
  qvtest::failDirectDrawCall(qvtest::DirectDrawCall::create, DDERR_GENERIC);
  start();
  EXPECT_TRUE(usesGdi());
  EXPECT_EQ(1u, storedMode());
}

TEST_F(DirectDrawStartup, ASixteenBitDisplayUsesGdiAndStoresNothing) {
  // Set before start(), which decides on the composer. The window covers the screen here, yet the
  // mode stays 1, unlike after a failed DirectDraw call.
  qvtest::setDisplayBitDepth(16);
  start();
  EXPECT_TRUE(usesGdi());
  EXPECT_EQ(1u, storedMode());
  EXPECT_EQ(liveObjects, qvtest::liveDirectDrawObjects());  // the attempt's object is released
  paintFrame();
  expectSpriteOverBackground();
}

#endif

}  // namespace
