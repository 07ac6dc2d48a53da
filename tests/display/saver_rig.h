// What the in-process saver tests share: the saver's own window procedure around the one saver
// that runs, and the settings and sprite pictures of a run.
#pragma once

#include "winapi.h"

#include "host/PScreenSaver.h"
#include "host/bmp_fixture.h"
#include "host/qvScreenSaver.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "support/temp_folder.h"

#include <string>

namespace saver_rig {

inline qvScreenSaver*& running() {
  static qvScreenSaver* saver = nullptr;
  return saver;
}

// What the saver's own window procedure does with these messages (callbacks.cpp).
inline LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (running()) running()->paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A full-screen window of the saver's procedure at the top left, of the given size; null when
// it cannot be made. One class serves every test of a program.
inline HWND createSaverWindow(int width, int height) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = TEXT("qvSaverRig");
  RegisterClassW(&windowClass);  // fails harmlessly when a previous case registered it
  return CreateWindowExW(WS_EX_TOPMOST, TEXT("qvSaverRig"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0,
                         width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// One frame as the running program draws it: the tick, the paint it asks for, then the
// messages that wait.
inline void frame(HWND window) {
  running()->onTimer(PScreenSaver::timerIdentifier);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// `count` square pictures of `size` pixels in the folder, named by a definitions file there,
// and fresh settings of the graphic mode that point at them. With keyedCorners the corners are
// the key colour (black), so that overlapping sprites show each other there.
inline void writeSettings(TempFolder& folder, int count, int size, DWORD mode,
                          bool keyedCorners) {
  std::string definitions;
  for (int i = 0; i < count; ++i) {
    WCHAR name[16];
    wsprintfW(name, TEXT("s%d.bmp"), i);
    folder.write(name, bmpFile(size, size, [i, size, keyedCorners](int x, int y) {
                   const int corner = size / 8;
                   if (keyedCorners && (x < corner || x >= size - corner) &&
                       (y < corner || y >= size - corner))
                     return std::uint32_t(0);
                   return std::uint32_t((x * 2 + i * 12) & 255) << 16 |
                          std::uint32_t((y * 2) & 255) << 8 | std::uint32_t(64 + i * 9);
                 }));
    definitions += std::to_string(41 + i) + ",s" + std::to_string(i) + ".bmp\r\n";
  }
  folder.write(TEXT("defs.txt"), definitions);
  RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  resetSettingsCachesForTesting();
  writeRegKeyDWORD(TEXT("GraphicMode"), mode);
  writeRegKeyStr(TEXT("Path"), folder.path().c_str());
  writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));
}

}  // namespace saver_rig
