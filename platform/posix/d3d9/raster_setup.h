// Triangle set-up shared by the rasteriser's paths: snapped positions, edge functions with the
// top-left rule, and attribute planes, so that every path decides coverage and interpolates
// in exactly the same arithmetic.
#pragma once

#include "raster.h"

#include <cmath>
#include <cstdint>

namespace qvwin::d3d9 {

// Positions snap to 1/256 pixel, as hardware snaps to a sub-pixel grid; the range keeps the
// edge functions inside 64 bits. Triangles with a vertex beyond it are not drawn.
constexpr double kSubpixels = 256.0;
constexpr double kMaxCoordinate = 2097152.0;  // 2^21 pixels

struct Snapped {
  std::int64_t x = 0, y = 0;
};

inline bool snap(const Vertex& v, Snapped& out) {
  if (!(std::fabs(v.x) < kMaxCoordinate) || !(std::fabs(v.y) < kMaxCoordinate)) return false;
  out.x = std::llround(v.x * kSubpixels);
  out.y = std::llround(v.y * kSubpixels);
  return true;
}

// (b - a) x (p - a): positive inside a triangle whose corners run clockwise on the screen.
inline std::int64_t edgeAt(const Snapped& a, const Snapped& b, std::int64_t px,
                           std::int64_t py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Twice the signed area: positive when a, b, c run clockwise on the screen (y down).
inline std::int64_t signedArea(const Snapped& a, const Snapped& b, const Snapped& c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// A pixel centre on an edge belongs to the triangle when the edge is a top edge (horizontal,
// running right in clockwise order) or a left edge (running up); the bias makes "edge >= 0"
// the test for those and "edge > 0" for the others.
inline std::int64_t topLeftBias(const Snapped& a, const Snapped& b) {
  bool top = a.y == b.y && b.x > a.x;
  bool left = b.y < a.y;
  return top || left ? 0 : -1;
}

// The plane through three values of a vertex attribute over the snapped positions.
inline Plane planeThrough(const Snapped& p0, const Snapped& p1, const Snapped& p2, double f0,
                          double f1, double f2) {
  const double x0 = double(p0.x) / kSubpixels, y0 = double(p0.y) / kSubpixels;
  const double dx1 = double(p1.x - p0.x) / kSubpixels, dy1 = double(p1.y - p0.y) / kSubpixels;
  const double dx2 = double(p2.x - p0.x) / kSubpixels, dy2 = double(p2.y - p0.y) / kSubpixels;
  const double det = dx1 * dy2 - dx2 * dy1;
  const double df1 = f1 - f0, df2 = f2 - f0;
  Plane p;
  p.a = (df1 * dy2 - df2 * dy1) / det;
  p.b = (df2 * dx1 - df1 * dx2) / det;
  p.c = f0 - (p.a * x0 + p.b * y0);
  return p;
}

// Smallest n with n * d >= k, for d > 0.
inline std::int64_t ceilDiv(std::int64_t k, std::int64_t d) {
  std::int64_t q = k / d;
  if (q * d < k) ++q;
  return q;
}

}  // namespace qvwin::d3d9
