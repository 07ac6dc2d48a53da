// The rasteriser's fast path: the saver's sprite quad, an axis-aligned strip of two triangles
// with one diffuse colour, u along x and v along y, drawn with stage 0's defaults, copied or
// blended SRCALPHA / INVSRCALPHA. Coverage and texel choice use the general path's set-up, so
// the pixels are the same.
#include "raster.h"
#include "raster_setup.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qvwin::d3d9 {

namespace {

bool handledState(const RasterState& s) {
  if (!s.texture) return false;
  if (s.colorOp != D3DTOP_MODULATE || s.colorArg1 != D3DTA_TEXTURE) return false;
  if (s.colorArg2 != D3DTA_CURRENT && s.colorArg2 != D3DTA_DIFFUSE) return false;
  if (s.alphaOp != D3DTOP_SELECTARG1 || s.alphaArg1 != D3DTA_TEXTURE) return false;
  if (s.addressU == D3DTADDRESS_BORDER || s.addressV == D3DTADDRESS_BORDER) return false;
  if ((s.colorWrite & 7) != 7 || s.cull == D3DCULL_CW) return false;
  if (!s.blend) return true;
  return s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA &&
         s.blendOp == D3DBLENDOP_ADD;
}

bool sameColour(const Vertex& a, const Vertex& b) {
  for (int c = 0; c < 4; ++c)
    if (a.color[c] != b.color[c]) return false;
  return true;
}

// Scratch rows reused from quad to quad, so that drawing allocates only while they grow.
struct Scratch {
  std::vector<int> columnsA, columnsB, rowsA, rowsB;
};
Scratch& scratch() {
  static thread_local Scratch s;
  return s;
}

// Two pixels at a time in 16-bit lanes (b, g, r, a, b, g, r, a): the same arithmetic as
// modulateOver and modulateCopy, in a form that compiles to SIMD on any x86-64.
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::uint16_t Lanes8 __attribute__((vector_size(16)));

inline Lanes8 div255(Lanes8 x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

template <bool Blend>
void fillSpan(std::uint32_t* dest, const std::uint32_t* texRow, const int* columns, int count,
              std::uint32_t alphaFill, std::uint32_t dr, std::uint32_t dg, std::uint32_t db) {
  const Lanes8 tint = {std::uint16_t(db), std::uint16_t(dg), std::uint16_t(dr), 255,
                       std::uint16_t(db), std::uint16_t(dg), std::uint16_t(dr), 255};
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    std::uint32_t pair[2] = {texRow[columns[i]] | alphaFill, texRow[columns[i + 1]] | alphaFill};
    Bytes8 tb;
    std::memcpy(&tb, pair, 8);
    Lanes8 m = div255(__builtin_convertvector(tb, Lanes8) * tint);
    Lanes8 out = m;
    if constexpr (Blend) {
      Bytes8 db8;
      std::memcpy(&db8, dest + i, 8);
      const Lanes8 d = __builtin_convertvector(db8, Lanes8);
      const Lanes8 a = __builtin_shufflevector(m, m, 3, 3, 3, 3, 7, 7, 7, 7);
      const Lanes8 ia = 255 - a;
      out = m * a + d * ia + 128;
      out = (out + (out >> 8)) >> 8;
    }
    out &= Lanes8{0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};  // the target has no alpha
    Bytes8 ob = __builtin_convertvector(out, Bytes8);
    std::memcpy(dest + i, &ob, 8);
  }
  for (; i < count; ++i) {
    std::uint32_t texel = texRow[columns[i]] | alphaFill;
    if constexpr (Blend)
      dest[i] = modulateOver(texel, dr, dg, db, dest[i]);
    else
      dest[i] = modulateCopy(texel, dr, dg, db);
  }
}

}  // namespace

bool drawQuadFast(const Target& t, const RasterState& s, D3DPRIMITIVETYPE type,
                  const Vertex* v, UINT count) {
  if (type != D3DPT_TRIANGLESTRIP || count != 2 || !handledState(s)) return false;
  Snapped p[4];
  for (int i = 0; i < 4; ++i)
    if (!snap(v[i], p[i])) return false;
  // Corners in the order top-left, top-right, bottom-left, bottom-right.
  if (p[0].x != p[2].x || p[1].x != p[3].x || p[0].y != p[1].y || p[2].y != p[3].y) return false;
  if (p[1].x <= p[0].x || p[2].y <= p[0].y) return false;
  for (int i = 1; i < 4; ++i)
    if (v[i].rhw != v[0].rhw || !sameColour(v[i], v[0])) return false;
  if (!std::isfinite(v[0].rhw)) return false;
  if (v[0].u != v[2].u || v[1].u != v[3].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;

  // Pixel centres inside: the top and left edges belong to the quad, the others do not.
  const std::int64_t x0 = std::max<std::int64_t>(ceilDiv(p[0].x, 256), s.clip.left);
  const std::int64_t x1 = std::min<std::int64_t>(ceilDiv(p[1].x, 256), s.clip.right);
  const std::int64_t y0 = std::max<std::int64_t>(ceilDiv(p[0].y, 256), s.clip.top);
  const std::int64_t y1 = std::min<std::int64_t>(ceilDiv(p[2].y, 256), s.clip.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  const int width = int(x1 - x0), height = int(y1 - y0);

  // The two triangles' planes, from the vertices in the order the general path takes them.
  const TextureView& tex = *s.texture;
  const Plane uA = planeThrough(p[0], p[1], p[2], v[0].u, v[1].u, v[2].u);
  const Plane uB = planeThrough(p[1], p[2], p[3], v[1].u, v[2].u, v[3].u);
  const Plane vA = planeThrough(p[0], p[1], p[2], v[0].v, v[1].v, v[2].v);
  const Plane vB = planeThrough(p[1], p[2], p[3], v[1].v, v[2].v, v[3].v);
  Scratch& sc = scratch();
  sc.columnsA.resize(std::size_t(width));
  sc.columnsB.resize(std::size_t(width));
  sc.rowsA.resize(std::size_t(height));
  sc.rowsB.resize(std::size_t(height));
  const double anyY = double(y0), anyX = double(x0);  // the planes do not change along it
  for (int i = 0; i < width; ++i) {
    sc.columnsA[std::size_t(i)] = texelIndex(uA.at(double(x0 + i), anyY), tex.width, s.addressU);
    sc.columnsB[std::size_t(i)] = texelIndex(uB.at(double(x0 + i), anyY), tex.width, s.addressU);
  }
  for (int j = 0; j < height; ++j) {
    sc.rowsA[std::size_t(j)] = texelIndex(vA.at(anyX, double(y0 + j)), tex.height, s.addressV);
    sc.rowsB[std::size_t(j)] = texelIndex(vB.at(anyX, double(y0 + j)), tex.height, s.addressV);
  }

  const std::uint32_t dr = std::uint32_t(v[0].color[2]), dg = std::uint32_t(v[0].color[1]),
                      db = std::uint32_t(v[0].color[0]);
  const std::uint32_t alphaFill = tex.opaque ? 0xFF000000u : 0;
  // The diagonal from the top-right to the bottom-left corner: the first triangle takes the
  // pixels strictly left of it, the second those on it and right of it.
  const std::int64_t slope = p[2].y - p[1].y;  // > 0
  for (int j = 0; j < height; ++j) {
    const std::int64_t py = (y0 + j) * 256;
    const std::int64_t atZero = edgeAt(p[1], p[2], 0, py);  // falls by slope per sub-pixel
    std::int64_t split = ceilDiv(atZero, slope * 256);
    split = std::clamp<std::int64_t>(split, x0, x1);
    const int left = int(split - x0);
    std::uint32_t* row = t.pixels + (y0 + j) * t.stride + x0;
    const std::uint32_t* texA = tex.texels + sc.rowsA[std::size_t(j)] * tex.stride;
    const std::uint32_t* texB = tex.texels + sc.rowsB[std::size_t(j)] * tex.stride;
    if (s.blend) {
      fillSpan<true>(row, texA, sc.columnsA.data(), left, alphaFill, dr, dg, db);
      fillSpan<true>(row + left, texB, sc.columnsB.data() + left, width - left, alphaFill, dr,
                     dg, db);
    } else {
      fillSpan<false>(row, texA, sc.columnsA.data(), left, alphaFill, dr, dg, db);
      fillSpan<false>(row + left, texB, sc.columnsB.data() + left, width - left, alphaFill, dr,
                      dg, db);
    }
  }
  return true;
}

}  // namespace qvwin::d3d9
