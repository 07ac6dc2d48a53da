// The start-up tests' rig: a plain window of the test's own, a clean settings key, and a
// folder to point "Path" at.
#pragma once

#include "host/qvScreenSaver.h"

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/PShape.h"
#include "sprites/screen.h"
#include "support/temp_folder.h"

namespace {

constexpr std::uint32_t key = 0xFF00FF;  // the image's top-left pixel: transparent
constexpr std::uint32_t red = 0xE01010;

inline std::string keyedImage(int width, int height) {
  return bmpFile(width, height, [](int x, int y) { return (x == 0 && y == 0) ? key : red; });
}

inline PShape* shapeAt(const qvScreenSaver& saver, std::uint32_t i) { return reinterpret_cast<PShape*>(saver.shapes.data[i]); }

class Startup : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
    screenWidth = 320;
    screenHeight = 240;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TEXT("qvHostTest");
    RegisterClassW(&windowClass);  // fails harmlessly when a previous case registered it
    window = CreateWindowExW(0, TEXT("qvHostTest"), TEXT(""), WS_POPUP, 0, 0, 320, 240, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
  }
  void TearDown() override {
    delete saver;
    saver = nullptr;
    DestroyWindow(window);
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }

  // Points "Path" at the folder and "File" at a definitions file written there.
  void useDefinitions(const std::string& lines) {
    folder.write(TEXT("defs.txt"), lines);
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
    writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));
  }
  bool start(DWORD mode = 2) {
    writeRegKeyDWORD(TEXT("GraphicMode"), mode);
    saver = new qvScreenSaver(window, 1);
    return saver->start();
  }

  TempFolder folder;
  HWND window = nullptr;
  qvScreenSaver* saver = nullptr;
};

}  // namespace
