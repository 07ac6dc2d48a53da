// Fixtures of the DirectDraw tests: a top-level window, a DirectDraw object at a cooperative
// level, surfaces released at the end of the test, and pixel reads through Lock and GDI.
#pragma once

#include "winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A visible top-level pop-up window at the screen's origin, or a child of one.
class TestWindow {
 public:
  TestWindow(int width, int height, HWND parent = nullptr);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND handle() const { return window_; }
  // 0x00RRGGBB of the window's client pixel, read through its DC.
  std::uint32_t pixel(int x, int y) const;

 private:
  HWND window_ = nullptr;
};

class DirectDrawTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The object at full-screen exclusive level for the window, or normal level without one.
  void cooperate(bool exclusive);
  // An off-screen plain surface in the display's format, released in TearDown; null on failure
  // (the test has then failed).
  IDirectDrawSurface* offscreen(int width, int height);
  IDirectDrawSurface* primary();
  // Any surface the description asks for, kept for TearDown as the two above are.
  IDirectDrawSurface* created(DDSURFACEDESC& desc);
  // Through Lock: the surface's pixel value at (x, y) in its own format.
  static DWORD pixelAt(IDirectDrawSurface* surface, int x, int y);
  static DDSURFACEDESC describe(IDirectDrawSurface* surface);

  TestWindow window{64, 48};
  IDirectDraw* dd = nullptr;
  std::vector<IDirectDrawSurface*> surfaces;
};

// A DDBLTFX for a colour fill.
DDBLTFX fillWith(DWORD pixel);
