// Paths and clipping of playback: figures gathered between BEGINPATH and ENDPATH in output
// pixels, Bezier curves flattened there, shapes as outlines, and the clip regions made from
// paths and rectangles.
#include "playback.h"

#include <algorithm>
#include <cmath>

namespace qvwin::metafile {

namespace {

// Turns logical coordinates into outlines and clip masks in output pixels. Path calls collect
// figures in path_, with closed_ holding one flag per entry of path_.counts; takePath then empties
// both for a fill, a stroke or a clip. Clip calls build figures too, and clipTo rasterises them
// over area_ with maskOf and merges the result into state_.clip with combine. The path lives
// outside State, so saveDC and restoreDC leave it alone, while the clip is saved and restored.
// Points enter a path already in pixels, so a later change of mapping does not move them.
constexpr double kPi = 3.14159265358979323846;

// Held to the device range, as every point of playback is.
LONG rounded(double v) {
  constexpr double limit = double(kDeviceLimit);
  // The tests are negated so that a NaN, which fails every comparison, returns here instead of
  // reaching the cast to LONG, where it would be undefined.
  if (!(v < limit)) return kDeviceLimit;
  if (!(v > -limit)) return -kDeviceLimit;
  return LONG(std::floor(v + 0.5));
}

// Segments for a curve whose control polygon is this long in pixels: about one every 3 pixels.
int segmentsFor(double length) {
  // An infinite or NaN length gets a single chord. Otherwise a length of 100 gives ceil(33.3) = 34
  // segments, zero gives 1, and anything above 765 gives the cap of 256.
  if (!std::isfinite(length)) return 1;
  const double wanted = std::ceil(length / 3);  // held as a double: it may be past any int
  return wanted >= 256 ? 256 : (wanted > 1 ? int(wanted) : 1);
}

// A metafile of a few megabytes could otherwise flatten into gigabytes of points: past this
// many, curves become their chords and paths take no more figures.
constexpr std::size_t kMaxFlatPoints = std::size_t(1) << 22;

}  // namespace

// Appends the points of each curve after its start, which the caller must already have put in out
// or in the path. Points left over after the last full group of three are ignored. The work is
// done on unrounded device coordinates, so rounding errors do not build up from one curve to the
// next.
void Playback::flattenBeziers(double sx, double sy, const std::vector<POINT>& points,
                              std::vector<POINT>& out) const {
  double x0 = sx, y0 = sy;
  for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
    double x1, y1, x2, y2, x3, y3;
    deviceExact(points[i].x, points[i].y, x1, y1);
    deviceExact(points[i + 1].x, points[i + 1].y, x2, y2);
    deviceExact(points[i + 2].x, points[i + 2].y, x3, y3);
    const double length = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) +
                          std::hypot(x3 - x2, y3 - y2);
    // The budget counts both this call's output and the path built so far. It is tested once per
    // curve, so the total can pass the limit by one curve's segments before chords take over.
    const int n = out.size() + path_.points.size() > kMaxFlatPoints ? 1 : segmentsFor(length);
    for (int k = 1; k <= n; ++k) {
      // At k = n, t is 1 and the first three weights are 0, so the last point is exactly the
      // curve's end and neighbouring curves meet without a gap.
      const double t = double(k) / n, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      out.push_back(POINT{rounded(a * x0 + b * x1 + c * x2 + d * x3),
                          rounded(a * y0 + b * y1 + c * y2 + d * y3)});
    }
    x0 = x3;
    y0 = y3;
  }
}

// Each point goes through device(), so a rotation or shear in the world transform bends the
// outline itself. The result does not repeat its first point: polygons and closed path figures
// close it later. It is empty only for an arc, pie or chord with a zero radius.
std::vector<POINT> Playback::outline(Shape kind, double l, double t, double r, double b,
                                     double cornerW, double cornerH, double x1, double y1,
                                     double x2, double y2) const {
  std::vector<POINT> out;
  if (kind == Shape::rectangle) {
    for (auto [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}}) out.push_back(device(x, y));
    return out;
  }
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2,
               ry = std::fabs(b - t) / 2;
  // Pi times the sum of the radii approximates the perimeter. Radii of 100 pixels each give about
  // 628 pixels, hence 210 points at one every 3 pixels.
  const double pixels = (rx * scaleX() + ry * scaleY()) * kPi;
  // Clamped as a double: a huge or undefined length has no int value (16 points for NaN).
  const double wanted = std::ceil(pixels / 3);
  const int full = wanted >= 1024 ? 1024 : (wanted > 16 ? int(wanted) : 16);
  // A point of an ellipse of centre (ex, ey) and radii (ax, ay) at angle a.
  auto at = [&](double ex, double ey, double ax, double ay, double a) {
    return device(ex + ax * std::cos(a), ey + ay * std::sin(a));
  };
  if (kind == Shape::ellipse) {
    for (int i = 0; i < full; ++i) out.push_back(at(cx, cy, rx, ry, 2 * kPi * i / full));
    return out;
  }
  if (kind == Shape::roundRect) {
    // Corner radii are half the corner's width and height, held to the shape's own radii so that
    // opposite corners cannot overlap. At that limit the four quarters form a full ellipse.
    const double qx = std::min(std::fabs(cornerW) / 2, rx), qy = std::min(std::fabs(cornerH) / 2, ry);
    const double left = std::min(l, r), right = std::max(l, r), top = std::min(t, b),
                 bottom = std::max(t, b);
    const int quarter = std::max(4, full / 4);
    // The corners run top right, bottom right, bottom left, top left, and c steps the start angle
    // by a quarter turn from -90 degrees to match. Changing one order without the other would
    // cross the outline. Both ends of each quarter are emitted, so the straight sides arise
    // between one corner's last point and the next one's first.
    const double centres[4][2] = {{right - qx, top + qy},
                                  {right - qx, bottom - qy},
                                  {left + qx, bottom - qy},
                                  {left + qx, top + qy}};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i <= quarter; ++i)
        out.push_back(at(centres[c][0], centres[c][1], qx, qy,
                         -kPi / 2 + kPi / 2 * (c + double(i) / quarter)));
    return out;
  }
  // Arcs, pies and chords: from the start radial to the end radial, counterclockwise on a
  // y-down plane unless the direction says otherwise.
  if (rx == 0 || ry == 0) return out;
  // Dividing by the radii turns the radial into the ellipse's own parameter, so the arc ends where
  // the radial's line meets the curve. With radii 100 and 50 and a radial through (100, 50) from
  // the centre, the angle is 45 degrees and the point is (70.7, 35.4), on that line.
  const double a0 = std::atan2((y1 - cy) / ry, (x1 - cx) / rx);
  double a1 = std::atan2((y2 - cy) / ry, (x2 - cx) / rx);
  // With y pointing down, growing angles run clockwise. From 0 to 90 degrees the clockwise sweep
  // is 90; the counterclockwise one moves the end to -270 and sweeps three quarters. Equal radials
  // give a whole turn, because both loops also step on equality.
  const bool clockwise = state_.attributes.arcDirection == AD_CLOCKWISE;
  if (clockwise) {
    while (a1 <= a0) a1 += 2 * kPi;
  } else {
    while (a1 >= a0) a1 -= 2 * kPi;
  }
  // The arc gets its share of the full ellipse's points: a quarter sweep of 210 gives 53 steps. At
  // least two steps keep a tiny arc drawable.
  const int n = std::max(2, int(std::ceil(full * std::fabs(a1 - a0) / (2 * kPi))));
  if (kind == Shape::pie) out.push_back(device(cx, cy));
  for (int i = 0; i <= n; ++i) out.push_back(at(cx, cy, rx, ry, a0 + (a1 - a0) * i / n));
  return out;
}

// ---- Paths ----------------------------------------------------------------------------------

void Playback::beginPath() {
  path_ = Figures{};
  closed_.clear();
  inPath_ = true;
  figureOpen_ = false;
}

void Playback::abortPath() {
  path_ = Figures{};
  closed_.clear();
  inPath_ = false;
  figureOpen_ = false;
}

// Points must already be in pixels. When no figure is open and the caller is continuing one, the
// current position becomes the figure's first point, so callers must append before they move the
// position.
void Playback::pathAppend(const std::vector<POINT>& points, bool startsFigure) {
  if (points.empty() || path_.points.size() > kMaxFlatPoints) return;
  if (startsFigure || !figureOpen_) {
    path_.counts.push_back(0);
    closed_.push_back(false);
    figureOpen_ = true;
    if (!startsFigure) {
      path_.points.push_back(device(state_.positionX, state_.positionY));
      ++path_.counts.back();
    }
  }
  path_.points.insert(path_.points.end(), points.begin(), points.end());
  path_.counts.back() += INT(points.size());
}

// Leaves no figure open, so a following lineTo starts a new one at the current position instead of
// extending this polygon.
void Playback::pathAddClosed(const std::vector<POINT>& points) {
  if (points.empty() || path_.points.size() > kMaxFlatPoints) return;
  path_.points.insert(path_.points.end(), points.begin(), points.end());
  path_.counts.push_back(INT(points.size()));
  closed_.push_back(true);
  figureOpen_ = false;
}

// Only the flag is set here. The closing point is added by takePath for strokes, since polygon
// fills close each figure themselves.
void Playback::closeFigure() {
  if (!inPath_ || !figureOpen_ || closed_.empty()) return;
  closed_.back() = true;
  figureOpen_ = false;
}

// The path's figures, emptied out of it. Strokes close the closed figures with a last point.
Figures Playback::takePath(bool forFill) {
  Figures figures = std::move(path_);
  std::vector<bool> closed = std::move(closed_);
  // Clears what the moves left behind, as a moved-from vector has no promised content, and also
  // ends path gathering if endPath was not called.
  abortPath();
  if (forFill) return figures;
  Figures out;
  std::size_t at = 0;
  for (std::size_t f = 0; f < figures.counts.size(); ++f) {
    const std::size_t count = std::size_t(figures.counts[f]);
    out.points.insert(out.points.end(), figures.points.begin() + at,
                      figures.points.begin() + at + count);
    INT drawn = INT(count);
    // A closed triangle has 3 stored points and leaves with 4, the last equal to the first, so a
    // polyline draws its third side. A single point gets no copy and stays too short to stroke.
    if (closed[f] && count > 1) {
      out.points.push_back(figures.points[at]);
      ++drawn;
    }
    out.counts.push_back(drawn);
    at += count;
  }
  return out;
}

void Playback::fillPath() {
  Figures figures = takePath(true);
  if (figures.empty()) return;
  Attributes a = forOutput();
  // The null pen keeps the polygon call from outlining the fill; strokeAndFillPath differs only in
  // keeping the real pen.
  a.pen = LOGPEN{PS_NULL, {0, 0}, 0};
  output_.polygons(figures.points, figures.counts, a);
}

void Playback::strokeAndFillPath() {
  Figures figures = takePath(true);
  if (!figures.empty()) output_.polygons(figures.points, figures.counts, forOutput());
}

void Playback::strokePath() {
  Figures figures = takePath(false);
  const Attributes a = forOutput();
  std::size_t at = 0;
  for (INT count : figures.counts) {
    // Figures of one point draw nothing, but their points must still be stepped over below or
    // later figures would read the wrong ones.
    if (count >= 2)
      output_.polyline(std::vector<POINT>(figures.points.begin() + at,
                                          figures.points.begin() + at + count),
                       a);
    at += std::size_t(count);
  }
}

// ---- Clipping -------------------------------------------------------------------------------

void Playback::clipTo(const Figures& figures, int fillMode, int mode) {
  // An empty area means the playback does not clip, and maskOf needs a box with positive width and
  // height. Since area_ is set only at construction, the current mask and the new one have equal
  // sizes, as combine requires.
  if (area_.right <= area_.left || area_.bottom <= area_.top) return;
  if (mode < kRegionAnd || mode > kRegionCopy) return;
  state_.clip = combine(state_.clip, maskOf(area_, figures, fillMode), mode);
}

void Playback::selectClipPath(int mode) {
  const int fill = state_.attributes.polyFillMode;
  // The path is used up even if clipTo then ignores the mode. An empty path gives a mask with
  // nothing inside, so intersecting with it clips out all drawing.
  clipTo(takePath(true), fill, mode);
}

void Playback::intersectClipRect(double l, double t, double r, double b) {
  Figures f;
  // Going through outline lets a rotated world transform clip to the turned rectangle, not to its
  // bounding box.
  f.points = outline(Shape::rectangle, l, t, r, b, 0, 0, 0, 0, 0, 0);
  f.counts = {INT(f.points.size())};
  clipTo(f, ALTERNATE, kRegionAnd);
}

void Playback::excludeClipRect(double l, double t, double r, double b) {
  Figures f;
  f.points = outline(Shape::rectangle, l, t, r, b, 0, 0, 0, 0, 0, 0);
  f.counts = {INT(f.points.size())};
  clipTo(f, ALTERNATE, kRegionDiff);
}

void Playback::selectClipRects(const std::vector<RECT>& rects, int mode) {
  if (rects.empty()) {
    if (mode == kRegionCopy) state_.clip.reset();
    return;
  }
  // Region rectangles are in the reference device's pixels: only the placement applies.
  Figures f;
  auto place = [&](double x, double y) {
    return POINT{rounded(x * placement_.scaleX + placement_.offsetX),
                 rounded(y * placement_.scaleY + placement_.offsetY)};
  };
  for (const RECT& r : rects) {
    for (auto [x, y] : {std::pair<double, double>{r.left, r.top},
                        {r.right, r.top},
                        {r.right, r.bottom},
                        {r.left, r.bottom}})
      f.points.push_back(place(x, y));
    f.counts.push_back(4);
  }
  // Rectangles with ordered sides all run the same way round, so where two overlap the winding is
  // 2 and the pixel stays inside. ALTERNATE would count 2 crossings as outside and punch a hole
  // there.
  clipTo(f, WINDING, mode);
}

// ---- Masks ----------------------------------------------------------------------------------

ClipMask maskOf(const RECT& box, const Figures& figures, int fillMode) {
  ClipMask mask;
  mask.box = box;
  const LONG width = box.right - box.left, height = box.bottom - box.top;
  mask.inside.assign(std::size_t(width) * std::size_t(height), 0);
  struct Edge {
    double x0, y0, x1, y1;
    int direction;
  };
  std::vector<Edge> edges;
  std::size_t at = 0;
  for (INT count : figures.counts) {
    for (INT i = 0; i < count; ++i) {
      const POINT& a = figures.points[at + std::size_t(i)];
      // The index wraps from the last point to the first, so every figure is treated as closed.
      const POINT& b = figures.points[at + std::size_t((i + 1) % count)];
      // Horizontal edges cross no row centre, and leaving them out keeps the slope division below
      // from dividing by zero.
      if (a.y == b.y) continue;
      // Edges are stored top to bottom for the row test; direction remembers which way the figure
      // really ran, which WINDING needs.
      edges.push_back(a.y < b.y ? Edge{double(a.x), double(a.y), double(b.x), double(b.y), 1}
                                : Edge{double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    at += std::size_t(count);
  }
  // Each row is sampled at its pixels' centres, as GDI fills polygons.
  std::vector<std::pair<double, int>> crossings;
  for (LONG row = 0; row < height; ++row) {
    const double y = box.top + row + 0.5;
    crossings.clear();
    for (const Edge& e : edges)
      if (y >= e.y0 && y < e.y1)
        crossings.emplace_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction);
    std::sort(crossings.begin(), crossings.end());
    std::uint8_t* line = mask.inside.data() + std::size_t(row) * std::size_t(width);
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      // ALTERNATE adds 1 per crossing and tests for odd; WINDING adds the signed directions and
      // tests for nonzero. Sorted crossings make each span run from one crossing to the next.
      winding += fillMode == WINDING ? crossings[i].second : 1;
      const bool filled = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!filled) continue;
      // Pixels whose centre lies between the two crossings.
      const double from = std::max(crossings[i].first - box.left - 0.5, 0.0);
      // Crossings at 2 and 5 with box.left 0 give 1.5 and 4.5, so pixels 2, 3 and 4 are set. The
      // clamps to 0 and width keep the writes within the row.
      const double to = std::min(crossings[i + 1].first - box.left - 0.5, double(width));
      for (LONG x = LONG(std::ceil(from)); x < to; ++x) line[x] = 1;
    }
  }
  return mask;
}

std::shared_ptr<const ClipMask> combine(const std::shared_ptr<const ClipMask>& current,
                                        ClipMask next, int mode) {
  if (mode != kRegionCopy) {
    for (std::size_t i = 0; i < next.inside.size(); ++i) {
      // A missing current mask counts as all ones. Values are strictly 0 or 1, which is what lets
      // the bitwise operators and the ! below stand for set operations.
      const std::uint8_t a = current ? current->inside[i] : 1, b = next.inside[i];
      switch (mode) {
        case kRegionAnd:
          next.inside[i] = a & b;
          break;
        case kRegionOr:
          next.inside[i] = a | b;
          break;
        case kRegionXor:
          next.inside[i] = a ^ b;
          break;
        case kRegionDiff:
          next.inside[i] = a & !b;
          break;
      }
    }
  }
  // A clip that leaves everything in is no clip: drawing then costs nothing more.
  if (std::all_of(next.inside.begin(), next.inside.end(), [](std::uint8_t v) { return v; }))
    return nullptr;
  // A new mask is made each time and is const, so states saved by saveDC can go on sharing the old
  // one.
  return std::make_shared<const ClipMask>(std::move(next));
}

}  // namespace qvwin::metafile
