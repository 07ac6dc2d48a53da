// The Direct3D back-end of the saver: the depth sort, the frame composer against a recording
// fake device, its lost frames and its fall back to GDI after a throw, and start-up in graphic
// mode 0 with the fall back chain on the platform's own Direct3D.
#include "host/qvScreenSaver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "bmp_fixture.h"
#include "host/background.h"
#include "present/PD3DPresenter.h"
#include "present/fake_d3d9.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/PShape.h"
#include "sprites/qvShapeD3D.h"
#include "sprites/screen.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "platform/posix/testing.h"
#endif

namespace {

constexpr std::uint32_t red = 0xE01010;

// A sprite that only has a scale, or throws from its first draw.
class Marker : public PShape {
 public:
  Marker(float atScale, int index, bool throws = false) : PShape(1, 1, 0, 0, 0, index), throws(throws) {
    scale = atScale;
  }
  void draw(HDC) override {
    ++draws;
    if (throws && draws == 1) throw std::runtime_error("a sprite that cannot draw");
  }
  bool throws;
  int draws = 0;
};

void append(PPtrArray& list, PShape* shape) { list.at(list.count) = reinterpret_cast<PPtrArray::Slot>(shape); }
PShape* at(const PPtrArray& list, std::uint32_t i) { return reinterpret_cast<PShape*>(list.data[i]); }

TEST(DepthSort, OrdersByAscendingScaleAndKeepsTheListOrderOfEqualScales) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> scales;
    std::vector<int> order;  // indices into scales
  };
  const Case cases[] = {
      {{}, {}},
      {{0.7f}, {0}},
      {{1.2f, 0.5f, 1.2f}, {1, 0, 2}},
      {{1.8f, 1.0f, 0.2f}, {2, 1, 0}},
      {{0.2f, 0.2f, 0.2f, 0.2f}, {0, 1, 2, 3}},
      {{0.5f, 1.5f, 0.5f, 1.0f, 0.5f}, {0, 2, 4, 3, 1}},
      {{1.0f, nan}, {1, 0}},  // unordered: swapped, as a greater scale would be
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Marker>> shapes;
    PPtrArray source;
    for (size_t i = 0; i < c.scales.size(); ++i) {
      shapes.push_back(std::make_unique<Marker>(c.scales[i], int(i)));
      append(source, shapes.back().get());
    }
    PPtrArray sorted;
    sortByScale(sorted, source);
    ASSERT_EQ(c.order.size(), sorted.count);
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(c.order[i], at(sorted, std::uint32_t(i))->index) << i;
    EXPECT_EQ(c.scales.empty() ? 0u : std::uint32_t(c.scales.size() + 1), sorted.capacity);
    for (size_t i = 0; i < c.scales.size(); ++i) EXPECT_EQ(shapes[i].get(), at(source, std::uint32_t(i))) << "source kept";
  }
}

class Direct3DSaver : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
    spriteTint() = SpriteTint{};
    // The real screen's size: an exclusive full-screen device of any other size would need a
    // display mode change, which a virtual display refuses.
    screenWidth = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    screenHeight = static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TEXT("qvD3DHostTest");
    RegisterClassW(&windowClass);  // fails harmlessly when a previous case registered it
    window = makeWindow(WS_POPUP | WS_VISIBLE, int(screenWidth), int(screenHeight), nullptr);
    ASSERT_NE(nullptr, window);
    // Transparent in GDI: the top-left magenta; in Direct3D: the bottom-left white.
    folder.write(TEXT("a.bmp"), bmpFile(8, 6, [](int x, int y) {
      return x == 0 && y == 0 ? 0xFF00FFu : x == 0 && y == 5 ? 0xFFFFFFu : red;
    }));
  }
  void TearDown() override {
    delete saver;
    saver = nullptr;
    for (HWND w : windows) DestroyWindow(w);
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
#ifndef _WIN32
    qvtest::setD3DFailures({});
    qvtest::setD3DDevicesLost(false);
    qvtest::resetDirectDrawControls();
#endif
  }

  HWND makeWindow(DWORD style, int width, int height, HWND parent) {
    HWND w = CreateWindowExW(0, TEXT("qvD3DHostTest"), TEXT(""), style, 0, 0, width, height, parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (w) windows.insert(windows.begin(), w);  // children go first
    return w;
  }
  void useDefinitions(const std::string& lines) {
    folder.write(TEXT("defs.txt"), lines);
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
    writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));
  }
  // Starts a saver on the window with the stored settings.
  bool start(HWND on) {
    saver = new qvScreenSaver(on, 1);
    return saver->start();
  }
  // A saver in Direct3D mode on the fake device, as start-up leaves it, with one sprite per path.
  void startOnFake(std::initializer_list<const WCHAR*> images) {
    saver = new qvScreenSaver(window, 1);
    saver->d3dPresenter = new PD3DPresenter(window, &d3d);
    saver->drawFrame = &qvScreenSaver::paintD3D;
    int index = 0;
    for (const WCHAR* name : images) saver->addShape(folder.file(name).c_str(), index++);
  }
  // "GraphicMode" as stored, or -1 when there is none.
  static long storedMode() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG result = RegQueryValueExW(key, TEXT("GraphicMode"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? long(value) : -1;
  }
  bool allDirect3D() const {
    for (std::uint32_t i = 0; i < saver->shapes.count; ++i)
      if (!dynamic_cast<qvShapeD3D*>(at(saver->shapes, i))) return false;
    return true;
  }
  std::vector<std::string> protocolCalls() const {
    std::vector<std::string> calls;
    for (const std::string& c : d3d.device.calls)
      if (c.rfind("SetTexture", 0) != 0 && c != "SetFVF") calls.push_back(c);
    return calls;
  }

  fake::Direct3D d3d;  // outlives the saver, which releases it
  TempFolder folder;
  std::vector<HWND> windows;
  HWND window = nullptr;
  qvScreenSaver* saver = nullptr;
};

TEST_F(Direct3DSaver, AFrameSetsTheBlendingThenDrawsEverySpriteBetweenBeginAndPresent) {
  startOnFake({TEXT("a.bmp"), TEXT("a.bmp")});
  ASSERT_EQ(2u, saver->shapes.count);
  ASSERT_TRUE(allDirect3D());
  d3d.device.calls.clear();
  saver->onTimer(99);  // moves, then composes and presents on the tick itself
  const std::vector<std::string> frame = {"SetRenderState 27=1", "SetRenderState 19=5", "SetRenderState 20=6",
                                          "TestCooperativeLevel", "Clear", "BeginScene", "DrawPrimitiveUP",
                                          "DrawPrimitiveUP", "EndScene", "Present"};
  EXPECT_EQ(frame, protocolCalls());
  EXPECT_EQ(static_cast<qvShapeD3D*>(at(saver->shapes, 0))->texture, d3d.device.draws[0].texture);
  EXPECT_EQ(static_cast<qvShapeD3D*>(at(saver->shapes, 1))->texture, d3d.device.draws[1].texture);

  d3d.device.calls.clear();
  d3d.device.beginSceneResult = D3DERR_INVALIDCALL;
  saver->onTimer(99);
  EXPECT_EQ((std::vector<std::string>{"SetRenderState 27=1", "SetRenderState 19=5", "SetRenderState 20=6",
                                      "TestCooperativeLevel", "Clear", "BeginScene", "Present"}),
            protocolCalls())
      << "no scene: the cleared frame is presented without sprites";
}

TEST_F(Direct3DSaver, WithTheDepthOrderLargerSpritesAreDrawnLast) {
  writeRegKeyDWORD(TEXT("Z_OrderMode"), 1);
  startOnFake({TEXT("a.bmp"), TEXT("a.bmp"), TEXT("a.bmp")});
  ASSERT_EQ(3u, saver->shapes.count);
  const float scales[3] = {1.2f, 0.5f, 1.2f};
  for (std::uint32_t i = 0; i < 3; ++i) {
    at(saver->shapes, i)->scale = scales[i];
    at(saver->shapes, i)->vscale = 0;  // the tick must not reorder them
  }
  saver->paint(nullptr);
  ASSERT_EQ(3u, d3d.device.draws.size());
  const int expected[3] = {1, 0, 2};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<qvShapeD3D*>(at(saver->shapes, expected[i]))->texture, d3d.device.draws[i].texture) << i;
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(scales[i], at(saver->shapes, i)->scale) << "the list keeps its order";
}

TEST_F(Direct3DSaver, ALostDeviceSkipsFramesWhileTheSpritesMove) {
  startOnFake({TEXT("a.bmp")});
  PShape& s = *at(saver->shapes, 0);
  d3d.device.cooperative = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  const unsigned colours = backgroundColorState().calls;
  for (int tick = 0; tick < 3; ++tick) {
    const float x = s.x, y = s.y, scale = s.scale;
    saver->onTimer(99);
    EXPECT_TRUE(s.x != x || s.y != y || s.scale != scale) << tick;
  }
  EXPECT_TRUE(d3d.device.draws.empty());
  EXPECT_EQ(colours, backgroundColorState().calls) << "no frame, no colour";
  for (const std::string& c : d3d.device.calls) EXPECT_NE("Present", c);
  saver->onTimer(99);  // the device can be reset: drawing resumes on the same tick
  EXPECT_EQ(1u, d3d.device.draws.size());
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintD3D);
}

TEST_F(Direct3DSaver, AnImageThatCannotBeLoadedNeverBecomesASprite) {
  startOnFake({TEXT("missing.bmp"), TEXT("a.bmp")});
  ASSERT_EQ(1u, saver->shapes.count);
  EXPECT_EQ(1, at(saver->shapes, 0)->index);
  EXPECT_TRUE(allDirect3D());
}

// An exception out of the composer: the saver goes on in GDI with the same sprites, drawn
// through GDI, and the stored mode stays as it was.
TEST_F(Direct3DSaver, AThrowInAFrameSwitchesToGdiSpritesForTheRestOfTheRun) {
  writeRegKeyDWORD(TEXT("GraphicMode"), 0);
  startOnFake({TEXT("a.bmp"), TEXT("a.bmp")});
  auto* thrower = new Marker(1.0f, 7, true);
  append(saver->shapes, thrower);
  PShape& first = *at(saver->shapes, 0);
  first.x = 10;
  first.y = 20;
  first.scale = 1.5f;
  const float vx = first.vx;
  saver->paint(nullptr);

  EXPECT_EQ(nullptr, saver->d3dPresenter);
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi);
  EXPECT_NE(nullptr, saver->backBitmap);
  EXPECT_EQ(1, d3d.device.releases);
  EXPECT_EQ(1, d3d.releases);
  for (const auto& t : d3d.device.textures) EXPECT_EQ(1, t->releases) << "every texture released";
  ASSERT_EQ(3u, saver->shapes.count);
  for (std::uint32_t i = 0; i < 2; ++i) {
    PShape* s = at(saver->shapes, i);
    EXPECT_EQ(nullptr, dynamic_cast<qvShapeD3D*>(s));
    EXPECT_NE(nullptr, dynamic_cast<qvShape*>(s));
    EXPECT_EQ(int(i), s->index);
  }
  PShape& now = *at(saver->shapes, 0);
  EXPECT_EQ(10.0f, now.x);
  EXPECT_EQ(20.0f, now.y);
  EXPECT_EQ(1.5f, now.scale);
  EXPECT_EQ(vx, now.vx);
  EXPECT_EQ(thrower, at(saver->shapes, 2));
  EXPECT_EQ(0, storedMode());

  // The next frames come through GDI: the first sprite at its natural size at (10, 20).
  saver->onTimer(99);
  now.x = 10;
  now.y = 20;
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP frame = CreateCompatibleBitmap(screen, int(screenWidth), int(screenHeight));
  HGDIOBJ old = SelectObject(target, frame);
  ReleaseDC(nullptr, screen);
  saver->paint(target);
  EXPECT_EQ(RGB(0xE0, 0x10, 0x10), GetPixel(target, 11, 20));
  EXPECT_EQ(RGB(0xE0, 0x10, 0x10), GetPixel(target, 17, 25));
  EXPECT_NE(RGB(0xE0, 0x10, 0x10), GetPixel(target, 19, 25)) << "natural size: scale plays no part in GDI";
  SelectObject(target, old);
  DeleteObject(frame);
  DeleteDC(target);
}

// ---- Start-up on the platform's own Direct3D ------------------------------------------------

TEST_F(Direct3DSaver, ModeZeroStartsDirect3DAndStoresNothing) {
  useDefinitions("41,a.bmp\r\n42,missing.bmp\r\n43,a.bmp\r\n");
  ASSERT_TRUE(start(window));
  if (!saver->d3dPresenter) {
#ifdef _WIN32
    // Wine's Direct3D refused this window: the fall back has been stored, as it must be.
    EXPECT_EQ(1, storedMode());
    GTEST_SKIP() << "Direct3D is not available to this test here";
#else
    FAIL() << "our Direct3D refused a full-screen window";
#endif
  }
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintD3D);
  EXPECT_EQ(-1, storedMode());
  ASSERT_EQ(2u, saver->shapes.count) << "the image that cannot be loaded is no sprite";
  EXPECT_TRUE(allDirect3D());
  EXPECT_EQ(2, at(saver->shapes, 1)->index);
  for (int tick = 0; tick < 5; ++tick) saver->onTimer(99);
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintD3D);
}

TEST_F(Direct3DSaver, APreviewNeverStoresAFallBack) {
  useDefinitions("41,a.bmp\r\n");
  HWND preview = makeWindow(WS_CHILD | WS_VISIBLE, 152, 112, window);
  ASSERT_NE(nullptr, preview);
  ASSERT_TRUE(start(preview));
  EXPECT_EQ(-1, storedMode());
#ifndef _WIN32
  // Exclusive full screen needs a top-level window: the preview goes on to DirectDraw and GDI.
  EXPECT_EQ(nullptr, saver->d3dPresenter);
  EXPECT_NE(nullptr, saver->drawFrame);
  EXPECT_FALSE(allDirect3D());
#endif
}

#ifndef _WIN32
TEST_F(Direct3DSaver, Direct3DFailingInFullScreenStoresOneAndGoesOnToDirectDraw) {
  struct Case {
    const char* why;
    qvtest::D3DFailures failures;
  };
  const Case cases[] = {{"no Direct3D object", {true, false, false}}, {"no device", {false, true, false}}};
  useDefinitions("41,a.bmp\r\n");
  for (const Case& c : cases) {
    writeRegKeyDWORD(TEXT("GraphicMode"), 0);
    qvtest::setD3DFailures(c.failures);
    ASSERT_TRUE(start(window)) << c.why;
    EXPECT_EQ(nullptr, saver->d3dPresenter) << c.why;
    EXPECT_EQ(1, storedMode()) << c.why;
    EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintDirectDraw) << c.why;
    ASSERT_EQ(1u, saver->shapes.count) << c.why;
    EXPECT_FALSE(allDirect3D()) << c.why << ": GDI sprites without a presenter";
    delete saver;
    saver = nullptr;
  }
}

TEST_F(Direct3DSaver, BothFailingInFullScreenStoreTwoAndTheNextStartUsesGdi) {
  useDefinitions("41,a.bmp\r\n");
  qvtest::setD3DFailures({true, false, false});
  qvtest::failDirectDrawCall(qvtest::DirectDrawCall::create, E_FAIL);
  ASSERT_TRUE(start(window));
  EXPECT_EQ(2, storedMode()) << "1 after Direct3D, then 2 after DirectDraw";
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi);
  EXPECT_NE(nullptr, saver->backBitmap);
  delete saver;
  saver = nullptr;

  // Both would work now, but the stored mode sends the next start straight to GDI.
  qvtest::setD3DFailures({});
  qvtest::resetDirectDrawControls();
  ASSERT_TRUE(start(window));
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi);
  EXPECT_EQ(nullptr, saver->d3dPresenter);
  EXPECT_EQ(nullptr, saver->ddraw);
  EXPECT_EQ(2, storedMode());
}

// A Windows without the runtimes: the libraries cannot be loaded at all. The saver imports
// neither, so it starts and the chain runs as for any other failure; only the full screen
// stores it. The Windows build is run the same way under Wine by tests/host/CMakeLists.txt.
TEST_F(Direct3DSaver, MissingLibrariesRunTheFallBackChain) {
  struct Case {
    const char* why;
    std::vector<const char*> missing;
    bool fullScreen;
    long stored;  // in full screen; a preview leaves the 0 it started with
    qvScreenSaver::FrameComposer composer;
  };
  const Case cases[] = {
      {"no d3d9.dll", {"d3d9.dll"}, true, 1, &qvScreenSaver::paintDirectDraw},
      {"no d3d9.dll and no ddraw.dll", {"d3d9.dll", "ddraw.dll"}, true, 2, &qvScreenSaver::paintGdi},
      {"no d3d9.dll and no ddraw.dll in a preview", {"d3d9.dll", "ddraw.dll"}, false, 0, &qvScreenSaver::paintGdi},
  };
  useDefinitions("41,a.bmp\r\n");
  // Wider than the primary screen, as a window over several monitors: not "the whole screen".
  HWND wide = makeWindow(WS_POPUP | WS_VISIBLE, int(screenWidth) * 2, int(screenHeight), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeRegKeyDWORD(TEXT("GraphicMode"), 0);
    for (const char* name : c.missing) ASSERT_TRUE(qvtest::setLibraryMissing(name, true));
    const bool started = start(c.fullScreen ? window : wide);
    for (const char* name : c.missing) qvtest::setLibraryMissing(name, false);
    ASSERT_TRUE(started);
    EXPECT_EQ(nullptr, saver->d3dPresenter);
    EXPECT_TRUE(saver->drawFrame == c.composer);
    EXPECT_EQ(c.fullScreen ? c.stored : 0, storedMode());
    ASSERT_EQ(1u, saver->shapes.count);
    EXPECT_FALSE(allDirect3D());
    delete saver;
    saver = nullptr;
  }
}

TEST_F(Direct3DSaver, APreviewWithFailingDirect3DStoresNothingEitherWay) {
  useDefinitions("41,a.bmp\r\n");
  qvtest::setD3DFailures({true, false, false});
  // Wider than the primary screen, as a window over several monitors: not "the whole screen".
  HWND wide = makeWindow(WS_POPUP | WS_VISIBLE, int(screenWidth) * 2, int(screenHeight), nullptr);
  ASSERT_TRUE(start(wide));
  EXPECT_EQ(nullptr, saver->d3dPresenter);
  EXPECT_EQ(-1, storedMode());
}

TEST_F(Direct3DSaver, OurLostDeviceSkipsFramesAndComesBackAfterAReset) {
  useDefinitions("41,a.bmp\r\n");
  ASSERT_TRUE(start(window));
  ASSERT_NE(nullptr, saver->d3dPresenter);
  saver->onTimer(99);
  qvtest::setD3DDevicesLost(true);
  PShape& s = *at(saver->shapes, 0);
  const unsigned colours = backgroundColorState().calls;
  for (int tick = 0; tick < 4; ++tick) {
    const float x = s.x, y = s.y;
    saver->onTimer(99);
    EXPECT_TRUE(s.x != x || s.y != y) << tick;
  }
  EXPECT_EQ(colours, backgroundColorState().calls) << "no frame was composed while lost";
  qvtest::setD3DDevicesLost(false);
  saver->onTimer(99);
  EXPECT_EQ(colours + 1, backgroundColorState().calls) << "reset and drawn on the first tick after";
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintD3D);
  EXPECT_EQ(-1, storedMode());
}
#endif

}  // namespace
