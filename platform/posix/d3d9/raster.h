// The software rasteriser of the Direct3D 9 device: pre-transformed triangles onto a 32-bit
// target, one general path and a fast path for axis-aligned textured quads.
#pragma once

#include "../include/qvwin/d3d9.h"

#include <cstddef>
#include <cstdint>

namespace qvwin::d3d9 {

// 0x00RRGGBB words (the top byte is ignored), rows top-down.
struct Target {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
};

// 0xAARRGGBB words; opaque formats read as alpha 255.
struct TextureView {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in texels
  bool opaque = false;
};

// What drawing reads of the device state; colours are D3DCOLOR.
struct RasterState {
  RECT clip{};  // the viewport, and the scissor rectangle when it is on
  DWORD cull = D3DCULL_CCW;
  DWORD shade = D3DSHADE_GOURAUD;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
  DWORD blendOp = D3DBLENDOP_ADD;
  D3DCOLOR blendFactor = 0xFFFFFFFF;
  DWORD colorWrite = 0xF;
  D3DCOLOR textureFactor = 0xFFFFFFFF;
  // Texture stage 0; the later stages do not take part.
  DWORD colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  // Sampler 0.
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  D3DCOLOR borderColor = 0;
  const TextureView* texture = nullptr;  // null: the texture arguments read as opaque white
  bool forceGeneral = false;
  bool baselineSimd = false;  // the fast path keeps to SSE2 where it could use AVX2
};

// A decoded vertex: screen position, 1/w, diffuse channels 0..255 (b, g, r, a) and the first
// texture coordinate.
struct Vertex {
  double x = 0, y = 0, rhw = 1;
  double color[4] = {255, 255, 255, 255};
  double u = 0, v = 0;
};

// Draws the primitives of a triangle list, strip or fan.
void drawTriangles(const Target& target, const RasterState& state, D3DPRIMITIVETYPE type,
                   const Vertex* vertices, UINT primitiveCount);

// ---- Shared by both paths, so that they give the same pixels --------------------------------

// x * y / 255, rounded, for x, y in 0..255.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
  std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// The texel index along one axis for point sampling at coordinate c with the address mode.
// Returns -1 for a border texel.
int texelIndex(double c, int size, DWORD mode);

// The three textured triangles' attribute interpolation: a plane a*x + b*y + c.
struct Plane {
  double a = 0, b = 0, c = 0;
  double at(double x, double y) const { return (a * x + b * y) + c; }
};

// The default stage 0 with blending SRCALPHA / INVSRCALPHA: texel modulated by the diffuse
// colour d (0x00RRGGBB channels), alpha from the texel, over dest.
inline std::uint32_t modulateOver(std::uint32_t texel, std::uint32_t dr, std::uint32_t dg,
                                  std::uint32_t db, std::uint32_t dest) {
  std::uint32_t a = texel >> 24;
  std::uint32_t r = mul255((texel >> 16) & 0xFF, dr);
  std::uint32_t g = mul255((texel >> 8) & 0xFF, dg);
  std::uint32_t b = mul255(texel & 0xFF, db);
  std::uint32_t ia = 255 - a;
  std::uint32_t orr = ((dest >> 16) & 0xFF) * ia + r * a + 128;
  std::uint32_t og = ((dest >> 8) & 0xFF) * ia + g * a + 128;
  std::uint32_t ob = (dest & 0xFF) * ia + b * a + 128;
  orr = (orr + (orr >> 8)) >> 8;
  og = (og + (og >> 8)) >> 8;
  ob = (ob + (ob >> 8)) >> 8;
  return (orr << 16) | (og << 8) | ob;
}

inline std::uint32_t modulateCopy(std::uint32_t texel, std::uint32_t dr, std::uint32_t dg,
                                  std::uint32_t db) {
  return (mul255((texel >> 16) & 0xFF, dr) << 16) | (mul255((texel >> 8) & 0xFF, dg) << 8) |
         mul255(texel & 0xFF, db);
}

// The fast path for the saver's quads; false when the primitives are not such a quad or the
// state is not one it handles, and then nothing was drawn.
bool drawQuadFast(const Target& target, const RasterState& state, D3DPRIMITIVETYPE type,
                  const Vertex* vertices, UINT primitiveCount);

}  // namespace qvwin::d3d9
