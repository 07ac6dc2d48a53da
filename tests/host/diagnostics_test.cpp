// What start-up tells with diagnostics on: the back-end chosen and each fallback with its
// reason, the entries of the definitions file passed over; and the one message box that a
// definitions file naming several devices gives. The lines are read from stderr, where our
// layer writes OutputDebugStringW, so those cases run on Linux only.
#include "host/qvScreenSaver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "diagnostics/diagnostics.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/PShape.h"
#include "sprites/screen.h"
#include "support/message_box_capture.h"
#include "support/temp_folder.h"
#include "support/wide.h"

#ifndef _WIN32
#include <cstdio>
#include <unistd.h>

#include "posix/testing.h"
#endif

namespace {

#ifndef _WIN32

// Standard error into a file for the object's life; lines() reads what was written.
class StderrCapture {
 public:
  // The copy of the old descriptor is taken before dup2 replaces it, so the destructor can put it
  // back. The flush comes first so that text still buffered goes out through the old stderr and
  // not into the file.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    // Flushed while descriptor 2 still leads to the file; after the next call the rest would come
    // out on the real stderr.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  // Returns everything written since the object was made, not just what is new since the last
  // call. Descriptor 2 shares its offset with file_: the rewind moves both to the start, and
  // reading to the end leaves both there, so later output is appended. A line of more than 2047
  // bytes would come back in pieces.
  std::vector<std::string> lines() {
    std::fflush(stderr);
    std::rewind(file_);
    std::vector<std::string> out;
    char buffer[2048];
    while (std::fgets(buffer, sizeof buffer, file_)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // The lines about the back-ends and the entries passed over, without those of each picture
  // loaded and of the rule that named them.
  std::vector<std::string> backEndLines() {
    std::vector<std::string> out;
    for (const std::string& line : lines())
      if (line.rfind("graphics:", 0) == 0 || line.find("passed over") != std::string::npos) out.push_back(line);
    return out;
  }

 private:
  std::FILE* file_;
  // A duplicate owned by this object; the destructor closes it once stderr is restored.
  int saved_;
};

#endif

// Each case begins with an empty settings key, no forced failures and one good definitions entry.
// start() builds the window and the saver, and stop() removes them so that a case can start again.
// SetUp and TearDown must bear being repeated, because the table of fallbacks calls them between
// its rows.
class StartupDiagnostics : public testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // The forced failures outlive a fixture object, so one left by an earlier case would change
    // which back-end starts here.
    qvtest::setD3DFailures({});
    qvtest::resetDirectDrawControls();
#endif
    // A fallback stores a new GraphicMode under this key, which must not reach the next case. The
    // caches are reset after the deletion so that nothing read earlier stays in them.
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
    // Direct3D's exclusive device needs the display's own size.
    screenWidth = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    screenHeight = static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = TEXT("qvDiagnosticsTest");
    // From the second SetUp in a process on, this fails because the class exists; the result is
    // ignored, since the first registration serves as well.
    RegisterClassW(&c);
    // The top-left pixel is magenta, the other 35 are red.
    folder.write(TEXT("a.bmp"), bmpFile(6, 6, [](int x, int y) { return (x == 0 && y == 0) ? 0xFF00FFu : 0xE01010u; }));
    useDefinitions("41,a.bmp\r\n");
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
  }
  // The saver goes before the window it was given. The window pointers are not cleared here, so a
  // test that calls TearDown itself must call stop() first.
  void TearDown() override {
    delete saver;
    saver = nullptr;
    if (window) DestroyWindow(window);
    if (parent) DestroyWindow(parent);
    // The switch is not part of the fixture; the case that expects silence depends on finding it
    // off.
    enableDiagnostics(false);
#ifndef _WIN32
    qvtest::setD3DFailures({});
    qvtest::resetDirectDrawControls();
    qvtest::setDisplayBitDepth(32);
    for (const char* library : {"d3d9.dll", "ddraw.dll"}) qvtest::setLibraryMissing(library, false);
#endif
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }

  void useDefinitions(const std::string& lines) {
    folder.write(TEXT("defs.txt"), lines);
    writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));
  }
  // With WS_CHILD the owner argument is the parent window.
  static HWND makeWindow(DWORD style, int width, int height, HWND owner) {
    return CreateWindowExW(0, TEXT("qvDiagnosticsTest"), TEXT(""), style, 0, 0, width, height, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
  // Full screen (the window is the screen's size) or a preview-like child.
  bool start(DWORD mode, bool preview = false) {
    // Written for every start, because an earlier one may have stored the mode it fell back to.
    writeRegKeyDWORD(TEXT("GraphicMode"), mode);
    if (preview) {
      parent = makeWindow(WS_POPUP | WS_VISIBLE, 200, 150, nullptr);
      window = makeWindow(WS_CHILD | WS_VISIBLE, 160, 120, parent);
    } else {
      window = makeWindow(WS_POPUP | WS_VISIBLE, int(screenWidth), int(screenHeight), nullptr);
    }
    saver = new qvScreenSaver(window, 1);
    // After a false result the saver still exists, and stop() or TearDown must delete it.
    return saver->start();
  }
  // Clears each pointer so that TearDown does not destroy the same object again.
  void stop() {
    delete saver;
    saver = nullptr;
    DestroyWindow(window);
    window = nullptr;
    if (parent) DestroyWindow(parent);
    parent = nullptr;
  }

  TempFolder folder;
  HWND window = nullptr;
  HWND parent = nullptr;
  qvScreenSaver* saver = nullptr;
};

// Reserved names are never opened: one box for the first, every one of them passed over, and
// the sprites of the other entries keep their own indices.
TEST_F(StartupDiagnostics, DeviceNamesGetOneMessageBoxAndNoSprite) {
  // The reserved names differ in case and extension, and one has no extension; 42 and 45 are the
  // only entries that can give sprites.
  useDefinitions("41,con.bmp\r\n42,a.bmp\r\n43,Com3.png\r\n44,prn\r\n45,a.bmp\r\n46,LPT1.gif\r\n");
  MessageBoxCapture boxes;
  ASSERT_TRUE(start(2));
  ASSERT_EQ(1u, boxes.shown().size());
  EXPECT_EQ(WString(TEXT("The filename [con] is reserved for peripherals!")), boxes.shown()[0].text);
  EXPECT_EQ(WString(TEXT("Error in filename")), boxes.shown()[0].caption);
  ASSERT_EQ(2u, saver->shapes.count);
  // The index is the identifier less 41, so 42 gives 1 and 45 gives 4, although the sprites sit in
  // slots 0 and 1.
  EXPECT_EQ(1, reinterpret_cast<PShape*>(saver->shapes.data[0])->index);
  EXPECT_EQ(4, reinterpret_cast<PShape*>(saver->shapes.data[1])->index);
  // The next start tells the user again.
  stop();
  ASSERT_TRUE(start(2));
  // The capture keeps adding up over both starts: one box from each.
  EXPECT_EQ(2u, boxes.shown().size());
}

#ifndef _WIN32

TEST_F(StartupDiagnostics, EveryPassedOverEntrySaysWhy) {
  // The last name is 304 characters long, over the limit of 259 even before the folder is added.
  // Its line therefore shows the bare name, while the reserved ones show the joined path.
  useDefinitions("41,con.bmp\r\n42,a.bmp\r\n43,Com3.png\r\n44," + std::string(300, 'n') + ".bmp\r\n");
  MessageBoxCapture boxes;
  enableDiagnostics(true);
  StderrCapture err;
  ASSERT_TRUE(start(2));
  const std::string base = toUtf8(folder.path());
  const std::vector<std::string> expected = {
      "graphics: GDI",
      "image 41 (" + base + "\\con.bmp): passed over (the name is reserved for a device)",
      "image 43 (" + base + "\\Com3.png): passed over (the name is reserved for a device)",
      "image 44 (" + std::string(300, 'n') + ".bmp): passed over (longer than 259 characters in the base folder)",
  };
  EXPECT_EQ(expected, err.backEndLines());
}

TEST_F(StartupDiagnostics, TheBackEndAndEveryFallbackWithItsReason) {
  using qvtest::DirectDrawCall;
  const std::string d3dFailed = "graphics: Direct3D 9 failed (";
  const std::string ddFailed = "graphics: DirectDraw failed (";
  struct Case {
    const char* what;
    DWORD mode;
    // Run just before the start to force the failure; the TearDown after the row takes it back.
    std::function<void()> arrange;
    bool preview;
    std::vector<std::string> lines;
  };
  // A row lists the exact lines in their order. The 16-bit display and the preview fall back to
  // GDI without a "stored" line, unlike the other failures.
  const Case cases[] = {
      {"Direct3D 9", 0, [] {}, false, {"graphics: Direct3D 9"}},
      {"DirectDraw", 1, [] {}, false, {"graphics: DirectDraw"}},
      {"GDI", 2, [] {}, false, {"graphics: GDI"}},
      {"another mode", 7, [] {}, false, {"graphics: none (GraphicMode 7)"}},
      {"CreateDevice refused", 0, [] { qvtest::setD3DFailures({false, true, false}); }, false,
       {d3dFailed + "CreateDevice 0x8876086a); trying DirectDraw", "graphics: GraphicMode 1 stored for the next start",
        "graphics: DirectDraw"}},
      {"no Direct3D object", 0, [] { qvtest::setD3DFailures({true, false, false}); }, false,
       {d3dFailed + "Direct3DCreate9 returned null); trying DirectDraw",
        "graphics: GraphicMode 1 stored for the next start", "graphics: DirectDraw"}},
      {"neither runtime", 0,
       [] {
         // With both libraries gone the start falls twice, from mode 0 to 1 and from 1 to 2, and
         // stores the new mode at each step.
         qvtest::setLibraryMissing("d3d9.dll", true);
         qvtest::setLibraryMissing("ddraw.dll", true);
       },
       false,
       {d3dFailed + "d3d9.dll not loaded, error 126); trying DirectDraw",
        "graphics: GraphicMode 1 stored for the next start",
        ddFailed + "ddraw.dll not loaded, error 126); trying GDI", "graphics: GraphicMode 2 stored for the next start",
        "graphics: GDI"}},
      {"DirectDrawCreate", 1, [] { qvtest::failDirectDrawCall(DirectDrawCall::create, DDERR_GENERIC); }, false,
       {ddFailed + "DirectDrawCreate 0x80004005); trying GDI", "graphics: GraphicMode 2 stored for the next start",
        "graphics: GDI"}},
      {"SetCooperativeLevel", 1,
       [] { qvtest::failDirectDrawCall(DirectDrawCall::setCooperativeLevel, DDERR_GENERIC); }, false,
       {ddFailed + "SetCooperativeLevel 0x80004005); trying GDI", "graphics: GraphicMode 2 stored for the next start",
        "graphics: GDI"}},
      {"off-screen surface", 1,
       [] { qvtest::failDirectDrawCall(DirectDrawCall::createOffscreenSurface, DDERR_GENERIC); }, false,
       {ddFailed + "CreateSurface (off-screen) 0x80004005); trying GDI",
        "graphics: GraphicMode 2 stored for the next start", "graphics: GDI"}},
      {"primary surface", 1,
       [] { qvtest::failDirectDrawCall(DirectDrawCall::createPrimarySurface, DDERR_GENERIC); }, false,
       {ddFailed + "CreateSurface (primary) 0x80004005); trying GDI",
        "graphics: GraphicMode 2 stored for the next start", "graphics: GDI"}},
      {"16-bit display", 1, [] { qvtest::setDisplayBitDepth(16); }, false,
       {ddFailed + "colour depth 16 bits, not 24 or 32); trying GDI", "graphics: GDI"}},
      // A child window cannot be exclusive; a preview stores nothing.
      {"preview", 1, [] {}, true, {ddFailed + "SetCooperativeLevel 0x80070057); trying GDI", "graphics: GDI"}},
  };
  enableDiagnostics(true);
  for (const Case& c : cases) {
    c.arrange();
    {
      // The inner block gives stderr back before the saver is stopped and the fixture reset.
      StderrCapture err;
      ASSERT_TRUE(start(c.mode, c.preview)) << c.what;
      EXPECT_EQ(c.lines, err.backEndLines()) << c.what;
    }
    // stop() must come first, as it clears the window pointer that TearDown would otherwise leave
    // dangling. The reset then removes the forced failure and the stored mode, and since it also
    // turns diagnostics off, they are turned on again.
    stop();
    TearDown();
    SetUp();
    enableDiagnostics(true);
  }
}

TEST_F(StartupDiagnostics, AFrameThatFailsSaysWhyBeforeGdiTakesOver) {
  // A sprite whose drawing fails, to show that the exception's own text becomes the reason in the
  // line.
  struct Throwing : PShape {
    Throwing() : PShape(1, 1, 0, 0, 0, 0) {}
    void draw(HDC) override { throw std::runtime_error("a sprite that cannot draw"); }
  };
  struct Case {
    DWORD mode;
    bool lose;  // DirectDraw's surfaces lost, else a sprite that throws
    std::string started, line;
  };
  const Case cases[] = {
      {1, true, "graphics: DirectDraw", "graphics: DirectDraw failed in a frame (Blt 0x887601c2); trying GDI"},
      {0, false, "graphics: Direct3D 9",
       "graphics: Direct3D 9 failed in a frame (a sprite that cannot draw); trying GDI"},
  };
  enableDiagnostics(true);
  for (const Case& c : cases) {
    StderrCapture err;
    ASSERT_TRUE(start(c.mode)) << c.line;
    // Done after a successful start, so the failure meets the first frame. The throwing sprite
    // goes into the slot just past the last one, converted to PShape* first because the slots are
    // read back as that type.
    if (c.lose)
      qvtest::loseDirectDrawSurfaces();
    else
      saver->shapes.at(saver->shapes.count) = reinterpret_cast<PPtrArray::Slot>(static_cast<PShape*>(new Throwing));
    if (c.mode == 0) {
      saver->onTimer(99);  // Direct3D composes on the tick
    } else {
      HDC dc = GetDC(window);
      saver->paint(dc);
      ReleaseDC(window, dc);
    }
    // No "stored" line is expected: a failure in a frame switches to GDI without reporting a new
    // GraphicMode.
    EXPECT_EQ((std::vector<std::string>{c.started, c.line, "graphics: GDI"}), err.backEndLines());
    stop();
  }
}

TEST_F(StartupDiagnostics, SilentWithoutDiagnostics) {
  useDefinitions("41,con.bmp\r\n42,a.bmp\r\n");
  MessageBoxCapture boxes;
  // Together with con.bmp this gives two things that would be reported if diagnostics were on. The
  // check takes all lines, not just those of the back-ends.
  qvtest::setD3DFailures({true, false, false});
  StderrCapture err;
  ASSERT_TRUE(start(0));
  EXPECT_TRUE(err.lines().empty());
}

TEST_F(StartupDiagnostics, AStartThatFindsNothingToShowSaysWhy) {
  enableDiagnostics(true);
  // A definitions file that exists and names nothing (a missing one gives the folder's pictures).
  folder.write(TEXT("empty.txt"), std::string());
  writeRegKeyStr(TEXT("File"), TEXT("empty.txt"));
  {
    StderrCapture err;
    ASSERT_FALSE(start(2));
    const std::vector<std::string> lines = err.lines();
    // The count is asserted first because the next check reads the second element.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("definitions: no entries read from \"empty.txt\" in \"" + toUtf8(folder.path()) +
                  "\"; the saver ends",
              lines[1]);
  }
  stop();
  // "File" still names the empty file, so this also shows that an empty "Path" is the reason given
  // when both are unusable.
  writeRegKeyStr(TEXT("Path"), TEXT(""));
  StderrCapture err;
  ASSERT_FALSE(start(2));
  EXPECT_EQ("definitions: no base folder (\"Path\" is empty); the saver ends", err.lines().back());
}

#endif

}  // namespace
