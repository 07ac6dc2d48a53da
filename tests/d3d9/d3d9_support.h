// What the Direct3D 9 tests share: a top-level window, devices over it, the saver's vertex,
// textures filled from a function, and the back buffer read through a lockable surface.
// Written against the Direct3D 9 API only, so it runs unchanged under Wine.
#pragma once

#include "winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The pre-transformed vertex the saver draws: D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float tu, tv;
};
static_assert(sizeof(SpriteVertex) == 28);
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// 0x00RRGGBB pixels, rows top-down.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> data;
  std::uint32_t at(int x, int y) const { return data[std::size_t(y) * width + x]; }
};

class D3D9Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible top-level popup of the size, or of the screen's size when 0.
  HWND createWindow(int width = 0, int height = 0);
  // The parameters the saver uses for exclusive full screen over the window.
  D3DPRESENT_PARAMETERS fullScreenParameters() const;
  // A windowed swap chain of X8R8G8B8 with a lockable back buffer of the size.
  static D3DPRESENT_PARAMETERS windowedParameters(int width, int height);
  // A windowed device with a lockable back buffer of the size, over its own window.
  // Skips the test (GTEST_SKIP from the caller) when it returns null.
  IDirect3DDevice9* createWindowedDevice(int width, int height);
  HRESULT createDevice(HWND focus, D3DPRESENT_PARAMETERS params, IDirect3DDevice9** device,
                       DWORD behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING);

  // A managed A8R8G8B8 texture whose texel (i, j) is texel(i, j).
  IDirect3DTexture9* createTexture(IDirect3DDevice9* device, UINT width, UINT height,
                                   const std::function<std::uint32_t(int, int)>& texel,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8);
  // The saver's quad: top-left (x, y), the size scaled, the texture's used part u, v.
  static void drawQuad(IDirect3DDevice9* device, float x, float y, float width, float height,
                       D3DCOLOR diffuse, float u = 1, float v = 1);
  static Pixels readBackBuffer(IDirect3DDevice9* device);

  IDirect3D9* d3d = nullptr;
  // Why devices cannot be had here, for GTEST_SKIP; empty when they can.
  static std::string deviceUnavailable;

 private:
  std::vector<HWND> windows_;
};

// Dispatches the messages waiting for the thread.
void pumpMessages();

// Channels differ by at most the tolerance.
bool closeColour(std::uint32_t a, std::uint32_t b, int tolerance);
