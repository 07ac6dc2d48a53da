// The rasteriser's general path: any pre-transformed triangle, perspective-correct attributes,
// texture stage 0, point sampling with the address modes, and every blend factor.
#include "raster.h"
#include "raster_setup.h"

#include <algorithm>
#include <cmath>

namespace qvwin::d3d9 {

// Turns screen-space triangles into pixels. drawTriangles first offers the whole batch to
// drawQuadFast and, when that declines, hands the triangles one by one to drawTriangle. That snaps
// the corners, culls, fits a plane to each attribute and tests the pixels of the clipped bounding
// box against the three edges. Covered pixels go to shadePixel, which samples through texelIndex,
// runs the colour and alpha operations, blends and writes the target. TriangleSetup carries the
// per-triangle values and must be complete before the first pixel is shaded.
int texelIndex(double c, int size, DWORD mode) {
  // Floor, not truncation: c = -0.1 on 4 texels gives -1, not 0. The negated comparisons below
  // also catch NaN, which would make the integer cast undefined.
  double scaled = std::floor(c * double(size));
  // Far outside the texture only the period matters; this keeps the integer in range.
  if (!(scaled > -1e15)) scaled = -1e15;
  if (!(scaled < 1e15)) scaled = 1e15;
  std::int64_t i = std::int64_t(scaled);
  const std::int64_t n = size;
  if (i >= 0 && i < n) return int(i);  // every mode maps the texture onto itself
  switch (mode) {
    case D3DTADDRESS_CLAMP:
      return int(std::clamp<std::int64_t>(i, 0, n - 1));
    case D3DTADDRESS_BORDER:
      return i < 0 || i >= n ? -1 : int(i);
    case D3DTADDRESS_MIRROR: {
      // The pattern repeats every 2n texels, its second half reversed. With n = 4, index 5 gives 8
      // - 1 - 5 = 2, and -1 becomes 7 and then 0.
      std::int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return int(m < n ? m : 2 * n - 1 - m);
    }
    case D3DTADDRESS_MIRRORONCE: {
      std::int64_t m = i < 0 ? -i - 1 : i;
      return int(std::min(m, n - 1));
    }
    default:  // D3DTADDRESS_WRAP, and values that name no mode
      // % keeps the sign of the dividend, hence the second step: with n = 4, -1 gives (-1 + 4) % 4
      // = 3.
      return int(((i % n) + n) % n);
  }
}

namespace {

struct Rgba {
  std::uint32_t r, g, b, a;
};

Rgba unpack(D3DCOLOR c) { return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24}; }

// The negated test sends NaN to 0 along with the negatives.
std::uint32_t toByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return std::uint32_t(std::lround(v));
}

// One argument of the texture stage.
Rgba argument(DWORD arg, const Rgba& diffuse, const Rgba& texel, const Rgba& factor) {
  Rgba v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
      v = texel;
      break;
    case D3DTA_TFACTOR:
      v = factor;
      break;
    case D3DTA_SPECULAR:
      v = {0, 0, 0, 0};  // no specular colour is interpolated: black
      break;
    default:  // D3DTA_DIFFUSE, and D3DTA_CURRENT, which is the diffuse colour in stage 0
      v = diffuse;
      break;
  }
  if (arg & D3DTA_COMPLEMENT) v = {255 - v.r, 255 - v.g, 255 - v.b, 255 - v.a};
  if (arg & D3DTA_ALPHAREPLICATE) v = {v.a, v.a, v.a, v.a};
  return v;
}

std::uint32_t operation(DWORD op, std::uint32_t x, std::uint32_t y, std::uint32_t current) {
  switch (op) {
    case D3DTOP_SELECTARG1:
      return x;
    case D3DTOP_SELECTARG2:
      return y;
    case D3DTOP_MODULATE:
      return mul255(x, y);
    case D3DTOP_MODULATE2X:
      return std::min<std::uint32_t>(mul255(x, y) * 2, 255);
    case D3DTOP_MODULATE4X:
      return std::min<std::uint32_t>(mul255(x, y) * 4, 255);
    case D3DTOP_ADD:
      return std::min<std::uint32_t>(x + y, 255);
    default:  // D3DTOP_DISABLE in stage 0 passes the diffuse colour through
      return current;
  }
}

// mul255's rounding widened to signed sums: a subtraction below zero gives 0, and the largest sum,
// 2 * 255 * 255, comes to 510 and is cut to 255.
std::uint32_t round255(std::int64_t x) {
  if (x <= 0) return 0;
  std::uint64_t t = std::uint64_t(x) + 128;
  std::uint64_t r = (t + (t >> 8)) >> 8;
  return std::uint32_t(std::min<std::uint64_t>(r, 255));
}

// The factor of a blend for one channel; the target has no alpha, so its alpha reads as 1.
std::uint32_t blendFactor(DWORD factor, std::uint32_t srcChannel, std::uint32_t srcAlpha,
                          std::uint32_t dstChannel, std::uint32_t constant, bool isDest) {
  switch (factor) {
    case D3DBLEND_ZERO:
      return 0;
    case D3DBLEND_ONE:
      return 255;
    case D3DBLEND_SRCCOLOR:
      return srcChannel;
    case D3DBLEND_INVSRCCOLOR:
      return 255 - srcChannel;
    case D3DBLEND_SRCALPHA:
      return srcAlpha;
    case D3DBLEND_INVSRCALPHA:
      return 255 - srcAlpha;
    case D3DBLEND_DESTALPHA:
      return 255;
    case D3DBLEND_INVDESTALPHA:
      return 0;
    case D3DBLEND_DESTCOLOR:
      return dstChannel;
    case D3DBLEND_INVDESTCOLOR:
      return 255 - dstChannel;
    case D3DBLEND_SRCALPHASAT:
      return 0;  // min(source alpha, 1 - dest alpha), and dest alpha is 1
    case D3DBLEND_BOTHSRCALPHA:
      return isDest ? 255 - srcAlpha : srcAlpha;
    case D3DBLEND_BOTHINVSRCALPHA:
      return isDest ? srcAlpha : 255 - srcAlpha;
    case D3DBLEND_BLENDFACTOR:
      return constant;
    case D3DBLEND_INVBLENDFACTOR:
      return 255 - constant;
    default:
      // An unknown factor acts as one for the source and zero for the target, so under ADD the
      // source replaces the target.
      return isDest ? 0 : 255;
  }
}

std::uint32_t blendChannel(const RasterState& s, std::uint32_t src, std::uint32_t srcAlpha,
                           std::uint32_t dst, std::uint32_t constant) {
  if (s.blendOp == D3DBLENDOP_MIN) return std::min(src, dst);
  if (s.blendOp == D3DBLENDOP_MAX) return std::max(src, dst);
  // Factors are scaled so that 255 means 1. Both products are summed before the single division,
  // as in modulateOver; rounding each alone could differ by one. Source 200 at alpha 128 over 100
  // gives (25600 + 12700) / 255 = 150.
  std::int64_t fs = blendFactor(s.srcBlend, src, srcAlpha, dst, constant, false);
  std::int64_t fd = blendFactor(s.destBlend, src, srcAlpha, dst, constant, true);
  std::int64_t a = std::int64_t(src) * fs, b = std::int64_t(dst) * fd;
  switch (s.blendOp) {
    case D3DBLENDOP_SUBTRACT:
      return round255(a - b);
    case D3DBLENDOP_REVSUBTRACT:
      return round255(b - a);
    default:
      return round255(a + b);
  }
}

struct TriangleSetup {
  // The planes are built from this order, which drawQuadFast also uses; another order could round
  // differently and break the match between the two paths.
  Snapped p[3];    // in the order the primitive gives them
  Snapped e[3];    // the same corners in clockwise order, for coverage
  // Added to the edge values before the >= 0 test, to settle which pixels lying exactly on an edge
  // are drawn.
  std::int64_t bias[3];
  bool affine = true;
  Plane w;         // rhw, for perspective-correct interpolation
  // Indexed like Vertex::color: b, g, r, a. Unless affine is set, these planes and those of u and
  // v hold the attribute times rhw.
  Plane colour[4];
  Plane u, v;
};

void shadePixel(const Target& t, const RasterState& s, const TriangleSetup& tri,
                const Vertex& flatColour, int px, int py) {
  const double x = px, y = py;
  double weight = 1;
  // Attribute times rhw is linear on the screen, the attribute itself is not. Halfway between u =
  // 0 at rhw 1 and u = 1 at rhw 0.5, the planes give 0.25 and 0.75, so u is 1/3, not 1/2.
  if (!tri.affine) weight = 1 / tri.w.at(x, y);
  auto interpolate = [&](const Plane& p) { return tri.affine ? p.at(x, y) : p.at(x, y) * weight; };
  Rgba diffuse;
  if (s.shade == D3DSHADE_FLAT) {
    diffuse = {toByte(flatColour.color[2]), toByte(flatColour.color[1]),
               toByte(flatColour.color[0]), toByte(flatColour.color[3])};
  } else {
    diffuse = {toByte(interpolate(tri.colour[2])), toByte(interpolate(tri.colour[1])),
               toByte(interpolate(tri.colour[0])), toByte(interpolate(tri.colour[3]))};
  }
  Rgba texel{255, 255, 255, 255};
  if (s.texture) {
    const TextureView& tex = *s.texture;
    int i = texelIndex(interpolate(tri.u), tex.width, s.addressU);
    int j = texelIndex(interpolate(tri.v), tex.height, s.addressV);
    std::uint32_t word = i < 0 || j < 0 ? s.borderColor : tex.texels[j * tex.stride + i];
    // Applies to the border colour as well as to texels.
    if (tex.opaque) word |= 0xFF000000u;
    texel = unpack(word);
  }
  const Rgba factor = unpack(s.textureFactor);
  const Rgba c1 = argument(s.colorArg1, diffuse, texel, factor);
  const Rgba c2 = argument(s.colorArg2, diffuse, texel, factor);
  const Rgba a1 = argument(s.alphaArg1, diffuse, texel, factor);
  const Rgba a2 = argument(s.alphaArg2, diffuse, texel, factor);
  Rgba out{operation(s.colorOp, c1.r, c2.r, diffuse.r), operation(s.colorOp, c1.g, c2.g, diffuse.g),
           operation(s.colorOp, c1.b, c2.b, diffuse.b), 0};
  // A disabled colour stage disables the alpha stage as well.
  out.a = s.colorOp == D3DTOP_DISABLE ? diffuse.a : operation(s.alphaOp, a1.a, a2.a, diffuse.a);

  // Read even without blending, because channels masked off by colorWrite keep their old value.
  std::uint32_t& dest = t.pixels[py * t.stride + px];
  const Rgba d = unpack(dest);
  Rgba result = out;
  if (s.blend) {
    const Rgba k = unpack(s.blendFactor);
    result.r = blendChannel(s, out.r, out.a, d.r, k.r);
    result.g = blendChannel(s, out.g, out.a, d.g, k.g);
    result.b = blendChannel(s, out.b, out.a, d.b, k.b);
  }
  if (!(s.colorWrite & 1)) result.r = d.r;
  if (!(s.colorWrite & 2)) result.g = d.g;
  if (!(s.colorWrite & 4)) result.b = d.b;
  dest = (result.r << 16) | (result.g << 8) | result.b;
}

void drawTriangle(const Target& t, const RasterState& s, const Vertex& v0, const Vertex& v1,
                  const Vertex& v2, bool reversed) {
  TriangleSetup tri;
  const Vertex* v[3] = {&v0, &v1, &v2};
  for (int i = 0; i < 3; ++i)
    if (!snap(*v[i], tri.p[i]) || !std::isfinite(v[i]->rhw)) return;
  std::int64_t area = signedArea(tri.p[0], tri.p[1], tri.p[2]);
  // Collinear corners cover nothing and define no plane, and the orientation tests below rely on a
  // nonzero area.
  if (area == 0) return;
  // Strips give every second triangle in the opposite order; culling judges the intended one.
  bool clockwise = (area > 0) != reversed;
  // A strip's odd triangle with negative area counts as clockwise, so D3DCULL_CCW keeps it.
  if (s.cull == D3DCULL_CCW && !clockwise) return;
  if (s.cull == D3DCULL_CW && clockwise) return;
  tri.e[0] = tri.p[0];
  // Swapping two corners turns a negative area positive, so that inside means a non-negative value
  // at all three edges.
  tri.e[1] = area > 0 ? tri.p[1] : tri.p[2];
  tri.e[2] = area > 0 ? tri.p[2] : tri.p[1];
  for (int i = 0; i < 3; ++i) tri.bias[i] = topLeftBias(tri.e[i], tri.e[(i + 1) % 3]);

  // Equal rhw cancels out, so the division per pixel can be skipped, even when rhw is 0
  // throughout.
  tri.affine = v0.rhw == v1.rhw && v1.rhw == v2.rhw;
  auto plane = [&](double f0, double f1, double f2) {
    if (tri.affine) return planeThrough(tri.p[0], tri.p[1], tri.p[2], f0, f1, f2);
    return planeThrough(tri.p[0], tri.p[1], tri.p[2], f0 * v0.rhw, f1 * v1.rhw, f2 * v2.rhw);
  };
  tri.w = planeThrough(tri.p[0], tri.p[1], tri.p[2], v0.rhw, v1.rhw, v2.rhw);
  for (int c = 0; c < 4; ++c) tri.colour[c] = plane(v0.color[c], v1.color[c], v2.color[c]);
  tri.u = plane(v0.u, v1.u, v2.u);
  tri.v = plane(v0.v, v1.v, v2.v);

  std::int64_t minX = std::min({tri.p[0].x, tri.p[1].x, tri.p[2].x});
  std::int64_t maxX = std::max({tri.p[0].x, tri.p[1].x, tri.p[2].x});
  std::int64_t minY = std::min({tri.p[0].y, tri.p[1].y, tri.p[2].y});
  std::int64_t maxY = std::max({tri.p[0].y, tri.p[1].y, tri.p[2].y});
  // Snapped coordinates have 256 steps per pixel. A span from 300 to 700 gives columns 2 up to,
  // but not including, 3. The box may be slightly too large, since the edge test decides.
  std::int64_t x0 = std::max<std::int64_t>(ceilDiv(minX, 256), s.clip.left);
  std::int64_t x1 = std::min<std::int64_t>(maxX / 256 + 1, s.clip.right);
  std::int64_t y0 = std::max<std::int64_t>(ceilDiv(minY, 256), s.clip.top);
  std::int64_t y1 = std::min<std::int64_t>(maxY / 256 + 1, s.clip.bottom);
  for (std::int64_t py = y0; py < y1; ++py) {
    for (std::int64_t px = x0; px < x1; ++px) {
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i)
        inside = edgeAt(tri.e[i], tri.e[(i + 1) % 3], px * 256, py * 256) + tri.bias[i] >= 0;
      // Only s.clip bounds the pixel position, so it must lie within the target.
      if (inside) shadePixel(t, s, tri, v0, int(px), int(py));
    }
  }
}

}  // namespace

void drawTriangles(const Target& target, const RasterState& state, D3DPRIMITIVETYPE type,
                   const Vertex* v, UINT count) {
  // A refusal means nothing was drawn, so falling through cannot blend a pixel twice.
  if (!state.forceGeneral && drawQuadFast(target, state, type, v, count)) return;
  for (UINT i = 0; i < count; ++i) {
    switch (type) {
      case D3DPT_TRIANGLELIST:
        drawTriangle(target, state, v[3 * i], v[3 * i + 1], v[3 * i + 2], false);
        break;
      case D3DPT_TRIANGLESTRIP:
        // Corners stay in stream order, and the flag alone corrects the winding of odd triangles.
        drawTriangle(target, state, v[i], v[i + 1], v[i + 2], i % 2 == 1);
        break;
      case D3DPT_TRIANGLEFAN:
        drawTriangle(target, state, v[0], v[i + 1], v[i + 2], false);
        break;
      default:
        return;
    }
  }
}

}  // namespace qvwin::d3d9
