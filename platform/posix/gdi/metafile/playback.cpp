// Playback: the mapping and attribute state of a metafile and the coordinate arithmetic from
// its logical units to the pixels drawn. The formulas are GDI's, so a metafile played with a
// DC's own mapping lands on the same pixels as the GDI calls it records.
#include "playback.h"

#include "../gdi_internal.h"

#include <algorithm>
#include <cmath>

namespace qvwin::metafile {

namespace {


// Halves round upwards, so 2.5 gives 3 and -2.5 gives -2. The limits are applied while the value
// is still a double, because converting one that LONG cannot hold is undefined.
LONG roundToLong(double v) {
  constexpr double limit = double(kDeviceLimit);
  double r = std::floor(v + 0.5);
  // Written as a negated comparison so that NaN, which compares false with everything, also ends
  // up at the limit and never reaches the cast.
  if (!(r < limit)) return LONG(limit);
  if (!(r > -limit)) return LONG(-limit);
  return LONG(r);
}

}  // namespace

// Changes only the mode and the extents; the origins stay as they are. An unknown mode is ignored,
// and entering MM_ANISOTROPIC, or MM_ISOTROPIC from a scalable mode, keeps the extents in force.
void Mapping::setMode(int m) {
  if (m < MM_TEXT || m > MM_ANISOTROPIC) return;
  const int old = mode;
  mode = m;
  if (m == MM_TEXT) {
    windowExtX = windowExtY = viewportExtX = viewportExtY = 1;
  } else if (double units = qvwin::gdi::fixedModeUnitsPerInch(m)) {
    // One inch in logical units is set against one inch in pixels. The negative y extent makes y
    // grow upwards in these modes, while device y grows downwards.
    windowExtX = windowExtY = units;
    viewportExtX = pixelsPerInchX;
    viewportExtY = -pixelsPerInchY;
  } else if (m == MM_ISOTROPIC && !qvwin::gdi::scalableMapMode(old)) {
    // Entering MM_ISOTROPIC from a fixed mode starts at MM_LOMETRIC's scale, as GDI does.
    windowExtX = windowExtY = 254;
    viewportExtX = pixelsPerInchX;
    viewportExtY = -pixelsPerInchY;
  }
}

// Ignored in the fixed modes, whose extents belong to the mode. Zero is refused because toDevice
// and the scale functions divide by the window extents.
void Mapping::setWindowExt(double x, double y) {
  if (!qvwin::gdi::scalableMapMode(mode) || x == 0 || y == 0) return;
  windowExtX = x;
  windowExtY = y;
  fixIsotropic();
}

void Mapping::setViewportExt(double x, double y) {
  if (!qvwin::gdi::scalableMapMode(mode) || x == 0 || y == 0) return;
  viewportExtX = x;
  viewportExtY = y;
  fixIsotropic();
}

// Makes both axes scale alike by shrinking the viewport extent of the axis with the larger scale,
// keeping its sign. Window 100 x 100 with viewport 200 x 100 has scales 2 and 1, so the viewport
// becomes 100 x 100. The requested extent is overwritten, so a later change of window extent
// starts from the shrunken one, and the order of the two calls matters.
void Mapping::fixIsotropic() {
  if (mode != MM_ISOTROPIC) return;
  const double xs = std::fabs(viewportExtX / windowExtX);
  const double ys = std::fabs(viewportExtY / windowExtY);
  if (xs < ys)
    viewportExtY = std::floor(std::fabs(windowExtY * xs) + 0.5) * (viewportExtY < 0 ? -1 : 1);
  else if (ys < xs)
    viewportExtX = std::floor(std::fabs(windowExtX * ys) + 0.5) * (viewportExtX < 0 ? -1 : 1);
  // Rounding can bring a small extent down to 0, which would flatten the axis and make its scale
  // 0.
  if (viewportExtX == 0) viewportExtX = 1;
  if (viewportExtY == 0) viewportExtY = 1;
}

// Stays in doubles so that rounding happens once, at the end of the whole chain. With window
// origin 10, window extent 100, viewport extent 50 and viewport origin 5, x = 30 gives 20 * 50 /
// 100 + 5 = 15.
void Mapping::toDevice(double x, double y, double& dx, double& dy) const {
  dx = (x - windowOrgX) * viewportExtX / windowExtX + viewportOrgX;
  dy = (y - windowOrgY) * viewportExtY / windowExtY + viewportOrgY;
}

// slots_ is only the upper bound for slot numbers that create() accepts; it is capped at 65535
// whatever the metafile asks for.
Playback::Playback(Output& output, const Start& start)
    : output_(output),
      placement_(start.placement),
      area_(start.area),
      slots_(std::min<std::size_t>(start.objectSlots, 65535)) {
  state_.mapping = start.mapping;
  state_.attributes = start.attributes;
}

// ---- Mapping ---------------------------------------------------------------------------------

void Playback::setMapMode(int mode) { state_.mapping.setMode(mode); }

// Origins, unlike extents, may be set in every mapping mode, so there is no check of the mode
// here.
void Playback::setWindowOrg(double x, double y) {
  state_.mapping.windowOrgX = x;
  state_.mapping.windowOrgY = y;
}

void Playback::setWindowExt(double x, double y) { state_.mapping.setWindowExt(x, y); }

void Playback::setViewportOrg(double x, double y) {
  state_.mapping.viewportOrgX = x;
  state_.mapping.viewportOrgY = y;
}

void Playback::setViewportExt(double x, double y) { state_.mapping.setViewportExt(x, y); }

void Playback::offsetWindowOrg(double dx, double dy) {
  state_.mapping.windowOrgX += dx;
  state_.mapping.windowOrgY += dy;
}

void Playback::offsetViewportOrg(double dx, double dy) {
  state_.mapping.viewportOrgX += dx;
  state_.mapping.viewportOrgY += dy;
}

// The result is cut towards zero: 100 scaled by 1/3 becomes 33. If either axis comes to 0,
// setWindowExt refuses the pair and both old extents stay.
void Playback::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  const Mapping& m = state_.mapping;
  state_.mapping.setWindowExt(std::trunc(m.windowExtX * xNum / xDenom),
                              std::trunc(m.windowExtY * yNum / yDenom));
}

void Playback::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  const Mapping& m = state_.mapping;
  state_.mapping.setViewportExt(std::trunc(m.viewportExtX * xNum / xDenom),
                                std::trunc(m.viewportExtY * yNum / yDenom));
}

// On false the current transform is left untouched. The first four entries are the linear part and
// the last two the translation.
bool Playback::setWorldTransform(const double m[6]) {
  // A transform that folds the plane onto a line cannot be drawn through.
  if (m[0] * m[3] - m[1] * m[2] == 0) return false;
  // NaN is not equal to 0 and so passes the determinant test; this loop is what catches it, along
  // with infinities.
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(m[i])) return false;
  std::copy(m, m + 6, state_.world);
  return true;
}

namespace {

// a then b: a point goes through a first.
void multiply(const double a[6], const double b[6], double out[6]) {
  // Points are row vectors here: x' = x * m[0] + y * m[2] + m[4]. The product is completed in r
  // before copying, so out may be the same array as a or b.
  const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy(r, r + 6, out);
}

}  // namespace

// Every result goes through setWorldTransform, so a product that is singular or not finite is
// refused and the old transform stays. For a current transform that doubles and an m that moves x
// by 10, x = 0 lands on 20 with leftMultiply and on 10 with rightMultiply.
bool Playback::modifyWorldTransform(const double m[6], DWORD mode) {
  constexpr DWORD identity = 1, leftMultiply = 2, rightMultiply = 3, set = 4;
  double r[6];
  switch (mode) {
    case identity: {
      const double unit[6] = {1, 0, 0, 1, 0, 0};
      return setWorldTransform(unit);
    }
    case leftMultiply:  // m, then the current transform
      multiply(m, state_.world, r);
      return setWorldTransform(r);
    case rightMultiply:  // the current transform, then m
      multiply(state_.world, m, r);
      return setWorldTransform(r);
    case set:
      return setWorldTransform(m);
  }
  return false;
}

// The order is fixed: world transform, then mapping, then the placement that fits the picture into
// the output. The result is unrounded, for callers such as the Bézier code that go on calculating
// with it.
void Playback::deviceExact(double x, double y, double& dx, double& dy) const {
  const double* w = state_.world;
  state_.mapping.toDevice(w[0] * x + w[2] * y + w[4], w[1] * x + w[3] * y + w[5], dx, dy);
  if (!placement_.identity()) {
    dx = dx * placement_.scaleX + placement_.offsetX;
    dy = dy * placement_.scaleY + placement_.offsetY;
  }
}

POINT Playback::device(double x, double y) const {
  double dx, dy;
  deviceExact(x, y, dx, dy);
  return POINT{roundToLong(dx), roundToLong(dy)};
}

std::vector<POINT> Playback::device(const std::vector<POINT>& points) const {
  std::vector<POINT> out;
  out.reserve(points.size());
  for (const POINT& p : points) out.push_back(device(p.x, p.y));
  return out;
}

// True for scaling and mirroring, but not for a quarter turn, which has its factors in world[1]
// and world[2].
bool Playback::axisAligned() const { return state_.world[1] == 0 && state_.world[2] == 0; }

// How far one logical unit along an axis reaches in output pixels.
double Playback::scaleX() const {
  // hypot gives the length of the transformed x unit vector, so the result is never negative and
  // mirroring does not show in it.
  const Mapping& m = state_.mapping;
  return std::hypot(state_.world[0], state_.world[1]) *
         std::fabs(m.viewportExtX / m.windowExtX * placement_.scaleX);
}

double Playback::scaleY() const {
  const Mapping& m = state_.mapping;
  return std::hypot(state_.world[2], state_.world[3]) *
         std::fabs(m.viewportExtY / m.windowExtY * placement_.scaleY);
}

// The attributes with the pen's width and the font's size in pixels, as GDI scales them.
Attributes Playback::forOutput() const {
  // Works on a copy, so state_ keeps logical sizes and a later change of mapping rescales them
  // from the original values. a.clip is a plain pointer to the clip state_ holds, so the result is
  // meant for an immediate output call, not for keeping.
  Attributes a = state_.attributes;
  a.clip = state_.clip.get();
  const LONG width = a.pen.lopnWidth.x;
  // No picture needs a pen wider than this many pixels; wider ones only cost.
  constexpr LONG widest = 1 << 16;
  // Widths 0 and 1 mean one pixel at any scale. Others are scaled but never vanish: width 3 gives
  // 6 pixels at scale 2, and 1 pixel at scale 0.1.
  a.pen.lopnWidth.x =
      width <= 1 ? 1 : std::clamp<LONG>(roundToLong(width * scaleX()), 1, widest);
  a.pen.lopnWidth.y = 0;
  const double sy = scaleY(), sx = scaleX();
  if (a.font.lfHeight != 0) {
    // The sign is taken off for scaling and put back, since GDI reads a negative height as
    // character height and a positive one as cell height: -12 at scale 2 becomes -24. At least 1
    // is kept because 0 would ask for the default height.
    LONG h = std::max<LONG>(1, roundToLong(std::fabs(a.font.lfHeight * sy)));
    a.font.lfHeight = a.font.lfHeight < 0 ? -h : h;
  }
  // A width of 0 stays 0, which lets GDI choose the width that suits the height.
  if (a.font.lfWidth != 0) a.font.lfWidth = std::max<LONG>(1, roundToLong(std::fabs(a.font.lfWidth * sx)));
  return a;
}

// ---- Attributes ------------------------------------------------------------------------------

void Playback::saveDC() {
  // A metafile that saves without end cannot make playback grow without bound.
  if (saved_.size() < 4096) saved_.push_back(state_);
}

// The restored level and those above it are dropped. With three levels saved, -1 gives keep = 2,
// the newest, and 1 gives keep = 0, the oldest. A level that does not exist changes nothing. The
// object table and the inPath_ flag are outside state_, so they are not restored.
void Playback::restoreDC(int which) {
  const int depth = int(saved_.size());
  // Negative: that many levels back; positive: the level with that number, counted from 1.
  int keep = which < 0 ? depth + which : which - 1;
  if (which == 0 || keep < 0 || keep >= depth) return;
  // Copied before the resize, which destroys this very element.
  state_ = saved_[std::size_t(keep)];
  saved_.resize(std::size_t(keep));
}

// As in the setters below, a value outside the accepted ones is ignored and the previous setting
// stays in force.
void Playback::setBkMode(int mode) {
  if (mode == TRANSPARENT || mode == OPAQUE) state_.attributes.bkMode = mode;
}

void Playback::setPolyFillMode(int mode) {
  if (mode == ALTERNATE || mode == WINDING) state_.attributes.polyFillMode = mode;
}

void Playback::setRop2(int rop2) {
  if (rop2 >= R2_BLACK && rop2 <= R2_WHITE) state_.attributes.rop2 = rop2;
}

void Playback::setStretchMode(int mode) {
  if (mode >= BLACKONWHITE && mode <= HALFTONE) state_.attributes.stretchMode = mode;
}

void Playback::setArcDirection(int direction) {
  if (direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE)
    state_.attributes.arcDirection = direction;
}

// ---- Objects ---------------------------------------------------------------------------------

void Playback::create(std::size_t slot, const MetaObject& object) {
  // Creating in an occupied slot replaces its object; a slot number at or beyond slots_ is
  // ignored, which bounds the table.
  if (slot < slots_) objects_[slot] = object;
}

// Copies the object's description into the attributes instead of referring to the slot. Removing
// or replacing the slot afterwards therefore leaves the current selection as it was. An empty slot
// selects nothing.
void Playback::select(std::size_t slot) {
  const auto found = objects_.find(slot);
  if (found == objects_.end()) return;
  const MetaObject& o = found->second;
  switch (o.kind) {
    case MetaObject::Kind::pen:
      state_.attributes.pen = o.pen;
      break;
    case MetaObject::Kind::brush:
      state_.attributes.brush = o.brush;
      break;
    case MetaObject::Kind::font:
      state_.attributes.font = o.font;
      break;
    case MetaObject::Kind::other:
      break;
  }
}

void Playback::selectStock(int index) {
  HGDIOBJ stock = GetStockObject(index);
  if (!stock) return;
  // Only the stock object's description is read, so it goes through forOutput's scaling like a pen
  // or font from the metafile. Other types, such as the stock palette, are ignored.
  switch (GetObjectType(stock)) {
    case OBJ_PEN:
      GetObjectW(stock, sizeof(LOGPEN), &state_.attributes.pen);
      break;
    case OBJ_BRUSH:
      GetObjectW(stock, sizeof(LOGBRUSH), &state_.attributes.brush);
      break;
    case OBJ_FONT:
      GetObjectW(stock, sizeof(LOGFONTW), &state_.attributes.font);
      break;
  }
}

void Playback::remove(std::size_t slot) {
  objects_.erase(slot);
}

// ---- Drawing ---------------------------------------------------------------------------------

void Playback::moveTo(double x, double y) {
  // The position is kept in logical units, so a mapping change before the next line also moves the
  // pixel that line starts from.
  state_.positionX = x;
  state_.positionY = y;
  if (inPath_) figureOpen_ = false;
}

void Playback::lineTo(double x, double y) {
  if (inPath_)
    pathAppend({device(x, y)}, false);
  else
    output_.polyline({device(state_.positionX, state_.positionY), device(x, y)}, forOutput());
  // Updated last, because both branches draw from the old position.
  state_.positionX = x;
  state_.positionY = y;
}

// Neither uses nor moves the current position. The true passed to pathAppend marks points that
// bring their own start; calls that continue from the current position pass false.
void Playback::polyline(const std::vector<POINT>& points) {
  if (inPath_ && !points.empty())
    pathAppend(device(points), true);
  else if (points.size() >= 2)
    output_.polyline(device(points), forOutput());
}

void Playback::polylineTo(const std::vector<POINT>& points) {
  if (points.empty()) return;
  if (inPath_) {
    pathAppend(device(points), false);
  } else {
    std::vector<POINT> all{device(state_.positionX, state_.positionY)};
    for (const POINT& p : points) all.push_back(device(p.x, p.y));
    output_.polyline(all, forOutput());
  }
  state_.positionX = points.back().x;
  state_.positionY = points.back().y;
}

void Playback::polygons(const std::vector<POINT>& points, const std::vector<INT>& counts) {
  if (points.empty() || counts.empty()) return;
  if (!inPath_) {
    // All polygons go out in one call with their counts, not one by one, so the output sees them
    // as a single figure to fill.
    output_.polygons(device(points), counts, forOutput());
    return;
  }
  std::size_t at = 0;
  for (INT c : counts) {
    // Each count takes the next run of points: counts 3 and 4 turn points 0-2 and 3-6 into two
    // closed figures.
    pathAddClosed(device(std::vector<POINT>(points.begin() + at, points.begin() + at + c)));
    at += std::size_t(c);
  }
}

void Playback::polyBezier(const std::vector<POINT>& points) {
  if (points.size() < 4) return;
  double sx, sy;
  // The start is needed twice: unrounded for the curve arithmetic and rounded as the first point
  // of the flattened line.
  deviceExact(points[0].x, points[0].y, sx, sy);
  std::vector<POINT> flat{POINT{roundToLong(sx), roundToLong(sy)}};
  flattenBeziers(sx, sy, std::vector<POINT>(points.begin() + 1, points.end()), flat);
  if (inPath_)
    pathAppend(flat, true);
  else
    output_.polyline(flat, forOutput());
}

void Playback::polyBezierTo(const std::vector<POINT>& points) {
  if (points.size() < 3) return;
  double sx, sy;
  deviceExact(state_.positionX, state_.positionY, sx, sy);
  std::vector<POINT> flat;
  flattenBeziers(sx, sy, points, flat);
  if (inPath_) {
    pathAppend(flat, false);  // from the current position: before it moves
  } else {
    // flattenBeziers was given an empty list and the start separately, so a polyline drawn
    // directly needs the start put in front.
    flat.insert(flat.begin(), POINT{roundToLong(sx), roundToLong(sy)});
    output_.polyline(flat, forOutput());
  }
  // Only whole groups of three make a curve: with 7 points used is 6, and the position moves to
  // points[5]. The size check at the top keeps used - 1 from wrapping below zero.
  const std::size_t used = points.size() / 3 * 3;
  state_.positionX = points[used - 1].x;
  state_.positionY = points[used - 1].y;
}

void Playback::shape(Shape kind, double l, double t, double r, double b, double cornerW,
                     double cornerH, double x1, double y1, double x2, double y2) {
  // The output's shape call takes an upright box, which cannot express a rotation or shear.
  // Outlines are already in pixels; arcs stay open lines, while the other kinds become closed
  // figures.
  if (inPath_ || !axisAligned()) {
    // Turned by the world transform, or part of a path: drawn as its outline.
    std::vector<POINT> figure = outline(kind, l, t, r, b, cornerW, cornerH, x1, y1, x2, y2);
    if (figure.empty()) return;
    if (inPath_) {
      if (kind == Shape::arc)
        pathAppend(figure, true);
      else
        pathAddClosed(figure);
    } else if (kind == Shape::arc) {
      output_.polyline(figure, forOutput());
    } else {
      output_.polygons(figure, {INT(figure.size())}, forOutput());
    }
    return;
  }
  POINT a = device(l, t), c = device(r, b);
  // The corners are not sorted: under a mapping that flips an axis, left may exceed right. The
  // corner size, in contrast, is made positive.
  RECT box{a.x, a.y, c.x, c.y};
  SIZE corner{roundToLong(std::fabs(cornerW * scaleX())), roundToLong(std::fabs(cornerH * scaleY()))};
  output_.shape(kind, box, corner, device(x1, y1), device(x2, y2), forOutput());
}

void Playback::text(double x, double y, UINT options, const RECT* rect, const std::u16string& s,
                    const std::vector<INT>& dx) {
  if (inPath_) return;  // glyph outlines are not added to paths
  Attributes a = forOutput();
  const bool updatePosition = (a.textAlign & TA_UPDATECP) != 0;
  POINT at = updatePosition ? device(state_.positionX, state_.positionY) : device(x, y);
  // The position is tracked here in logical units, so the flag is cleared to give the output an
  // explicit point to draw at.
  a.textAlign &= ~UINT(TA_UPDATECP);
  RECT box{};
  if (rect) {
    POINT p = device(rect->left, rect->top), q = device(rect->right, rect->bottom);
    // A flipped axis swaps the mapped corners, so they are put back in order.
    box = RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
  }
  std::vector<INT> spacing;
  spacing.reserve(dx.size());
  for (INT d : dx) spacing.push_back(INT(roundToLong(d * scaleX())));
  const int advance = output_.text(at, options, rect ? &box : nullptr, s, spacing, a);
  // The output returns its advance in pixels, and dividing brings it back to logical units: 30
  // pixels at scale 2 move the position by 15. The test avoids a division by 0.
  if (updatePosition && scaleX() != 0) state_.positionX += advance / scaleX();
}

void Playback::dib(double xDest, double yDest, double wDest, double hDest, int xSrc, int ySrc,
                   int wSrc, int hSrc, const BITMAPINFO* info, const void* bits, UINT usage,
                   DWORD rop) {
  if (inPath_) return;
  // Both corners are mapped and the size is their difference, so neighbouring pictures share an
  // edge. At scale 1.5, units 0 to 1 cover pixels 0 to 2 and units 1 to 2 cover 2 to 3, with no
  // gap or overlap.
  POINT a = device(xDest, yDest), b = device(xDest + wDest, yDest + hDest);
  // Left and top, then signed extents: a mapping that flips an axis mirrors the picture.
  RECT dest{a.x, a.y, b.x - a.x, b.y - a.y};
  if (dest.right == 0 || dest.bottom == 0) return;
  output_.dib(dest, xSrc, ySrc, wSrc, hSrc, info, bits, usage, rop, forOutput());
}

void Playback::patBlt(double x, double y, double w, double h, DWORD rop) {
  if (inPath_) return;
  POINT a = device(x, y), b = device(x + w, y + h);
  // Here right and bottom are real edges, unlike the extents dib() stores there. Sorting lets
  // negative sizes and flipped axes give a normal rectangle.
  RECT dest{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  output_.patBlt(dest, rop, forOutput());
}

void Playback::pixel(double x, double y, COLORREF colour) {
  if (inPath_) return;
  const POINT at = device(x, y);
  // The output's pixel call receives no attributes and so cannot see the clip; it has to be tested
  // here.
  if (state_.clip && !state_.clip->contains(at.x, at.y)) return;
  // The top byte of a COLORREF can mark a palette index or palette colour; masking leaves plain
  // RGB.
  output_.pixel(at, colour & 0xFFFFFF);
}

}  // namespace qvwin::metafile
