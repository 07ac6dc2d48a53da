// qvShapeD3D: the sprite of the Direct3D frames. Its image becomes, once, a texture translucent
// by the opacity setting, and each frame one quad scaled by the sprite's depth and tinted by a
// colour that pulses over all sprites.
#pragma once

#include "sprites/qvShape.h"

#include <cstdint>

struct SpriteVertex {
  float x, y, z, rhw;     // pre-transformed: screen pixels, z 0, rhw 1
  std::uint32_t diffuse;  // the tint, ARGB
  float tu, tv;
};
static_assert(sizeof(SpriteVertex) == 28, "the vertex stride the device is given");

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
constexpr DWORD spriteVertexFormat = 0x144;

class qvShapeD3D : public qvShape {
 public:
  // device is the presenter's; no reference is taken.
  qvShapeD3D(const PBitmap& image, float vx, float vy, float vscale, int index, IDirect3DDevice9* device);
  ~qvShapeD3D() override;

  // Also builds the texture: false when none can be created or filled (an image that did not
  // load, no texture of that size, a refused lock), and the sprite must be dropped. Once the
  // texture holds the image, the sprite's own copy of it goes: a photo fitted to the screen
  // takes megabytes, and the texture has every pixel but the key's, whose colour is kept.
  bool prepare(float x, float y, float scale) override;
  // The sprite's image as a GDI sprite needs it, with the key colour where the texture is
  // transparent: its bitmap while it keeps one, else one read back from the texture. The caller
  // owns it; null when the texture cannot be read.
  PBitmap* imageForGdi() const;
  // One quad at the sprite's place and scale; dc is ignored. Nothing without a texture.
  void draw(HDC dc) override;
  void drawQuad(float x, float y, float scale, D3DCOLOR colour);

  IDirect3DDevice9* device;              // not owned
  IDirect3DTexture9* texture = nullptr;  // owned
  std::uint32_t key = 0;                 // the colour that the texture holds as transparent
};

// Copies a bottom-up 32-bit image of size into level 0 of texture, top row first: the colour of
// the first word (the bottom-left pixel) becomes transparent black, every other pixel gets the
// alpha bits. False when the texture cannot be locked, or has fewer rows than the image, or rows
// narrower than the image.
bool fillTexture(const std::uint32_t* pixels, const SIZE& size, IDirect3DTexture9* texture, std::uint32_t alpha);

// The tint shared by every Direct3D sprite of the process; exposed so that tests start afresh.
struct SpriteTint {
  std::int32_t drawCount = 0;    // draws that had a texture
  std::int32_t tintLevel = 254;  // green and blue of the tint, 127 .. 255
  std::int32_t tintStep = 1;
};
SpriteTint& spriteTint();
