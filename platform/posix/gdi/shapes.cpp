// Lines and filled shapes. Polygons and rectangles fill the pixels whose centres they cover and
// step one-pixel outlines through their vertices; curved shapes outline the edge pixels of
// their filled region; wider pens are stroked by cairo with round ends and joins.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qvwin::gdi {

namespace {

// Turns GDI drawing calls into coverage masks and composites them onto the DC's target. A drawing
// call takes gdiMutex, lets begin() resolve the DC, target and clip box, maps its points to device
// pixels, and builds one mask for the fill and another for the outline. Polygons and rectangles go
// through fillPolygons and strokeLines, ellipses, chords, pies and round rectangles through
// drawRegion, while Arc builds its own mask. Each mask passes through paint(), which adds the
// changed rectangle to the call's Drawing, and its destructor reports the union once.
constexpr double kPi = 3.14159265358979323846;
// GDI keeps device coordinates to 28 bits; so do we, so that line stepping cannot overflow.
constexpr LONG kCoordinateLimit = LONG(1) << 27;

// Lives for one drawing call. Callers declare it after the Guard, so it is destroyed first and the
// notification goes out while the mutex is still held. If nothing was painted, no notification is
// sent.
struct Drawing {
  DeviceContext* dc = nullptr;
  Surface* target = nullptr;
  RECT clip{};
  RECT changed{0, 0, 0, 0};
  bool any = false;

  const DcState& state() const { return dc->state; }
  void add(const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    // The first rectangle is taken as it is. A union with the initial zeros would stretch it to
    // the origin: 50,50,60,60 would become 0,0,60,60.
    if (!any) {
      changed = r;
      any = true;
      return;
    }
    changed.left = std::min(changed.left, r.left);
    changed.top = std::min(changed.top, r.top);
    changed.right = std::max(changed.right, r.right);
    changed.bottom = std::max(changed.bottom, r.bottom);
  }
  ~Drawing() {
    if (dc && any) dc->notify(changed);
  }
};

// On failure `any` is still false, so the destructor of d does nothing even though d.dc may
// already be set. Only an unknown handle sets the last error here.
bool begin(HDC hdc, Drawing& d) {
  d.dc = lookupDC(hdc);
  if (!d.dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  d.target = d.dc->target();
  if (!d.target) return false;
  d.clip = d.dc->clipBox();
  return true;
}

// Clamping each coordinate to plus or minus 2^27 keeps the difference of two of them within 2^28,
// which fits a 32-bit LONG.
POINT device(const DcState& s, LONG x, LONG y) {
  POINT p = s.toDevice(x, y);
  p.x = std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit);
  p.y = std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit);
  return p;
}

struct PenInfo {
  bool none = true;
  int style = PS_SOLID;
  bool thin = true;
  double width = 1;  // device pixels
  bool insideFrame = false;
  COLORREF colour = 0;
};

PenInfo penOf(const DcState& s) {
  PenInfo p;
  // Without a pen the defaults are returned, and `none` is true there.
  if (!s.pen) return p;
  const LOGPEN& lp = s.pen->log;
  p.style = int(lp.lopnStyle & PS_STYLE_MASK);
  p.none = p.style == PS_NULL;
  p.colour = lp.lopnColor;
  // Widths of 0 and 1 mean one pixel whatever the scale. Others are scaled and rounded: 3 at a
  // scale of 1.5 is 4.5 and becomes 5, while 2 at a scale of 0.5 becomes 1 and counts as thin.
  double w = lp.lopnWidth.x <= 1 ? 1.0 : lp.lopnWidth.x * s.scaleX();
  p.width = std::max(1.0, std::floor(w + 0.5));
  p.thin = p.width <= 1;
  // Must be read before the style is turned into PS_SOLID below; Rectangle and drawRegion rely on
  // the flag alone.
  p.insideFrame = p.style == PS_INSIDEFRAME;
  // Styles are for one-pixel pens; wider ones are solid.
  if (!p.thin || p.style == PS_INSIDEFRAME) p.style = PS_SOLID;
  return p;
}

bool hasBrush(const DcState& s) { return s.brush && s.brush->log.lbStyle != BS_NULL; }

// Gap pixels get the background colour only if the caller asks for gaps and the background mode is
// OPAQUE; otherwise the target shows through between dashes.
void paint(Drawing& d, const Mask& mask, COLORREF colour, bool gaps) {
  Ink ink{valueForColour(*d.target, colour), valueForColour(*d.target, d.state().bkColour),
          gaps && d.state().bkMode == OPAQUE, d.state().rop2};
  d.add(compositeMask(mask, *d.target, d.clip, ink));
}

// Needs at least one point. The extra 1 on the right and bottom makes those edges exclusive: the
// single point (5,5) with margin 1 gives 4,4,7,7.
RECT boundsOf(const POINT* pts, std::size_t n, LONG margin) {
  RECT r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (std::size_t i = 1; i < n; ++i) {
    r.left = std::min(r.left, pts[i].x);
    r.top = std::min(r.top, pts[i].y);
    r.right = std::max(r.right, pts[i].x);
    r.bottom = std::max(r.bottom, pts[i].y);
  }
  return RECT{r.left - margin, r.top - margin, r.right + margin + 1, r.bottom + margin + 1};
}

// One-pixel outlines through the vertices, each segment leaving out its last point.
void strokeThin(Drawing& d, const PenInfo& pen, const std::vector<std::vector<POINT>>& lines,
                bool closed) {
  std::vector<POINT> all;
  for (const auto& l : lines) all.insert(all.end(), l.begin(), l.end());
  if (all.empty()) return;
  Mask mask(maskBox(boundsOf(all.data(), all.size(), 1), d.clip));
  if (mask.empty()) return;
  const std::vector<int> dashes = dashPattern(pen.style);
  for (const auto& l : lines) {
    // The dash pattern starts afresh for each line but runs on around its corners.
    std::int64_t dashPos = 0;
    for (std::size_t i = 0; i + 1 < l.size(); ++i) thinLine(mask, l[i], l[i + 1], dashes, dashPos);
    // Each vertex of a closed figure is drawn as the start of a segment, so leaving out the
    // segment ends makes no hole at the corners.
    if (closed && l.size() > 1) thinLine(mask, l.back(), l.front(), dashes, dashPos);
  }
  paint(d, mask, pen.colour, true);
}

void setStrokeStyle(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Wide outlines through the pixel centres of the vertices.
void strokeWide(Drawing& d, const PenInfo& pen, const std::vector<std::vector<POINT>>& lines,
                bool closed) {
  std::vector<POINT> all;
  for (const auto& l : lines) all.insert(all.end(), l.begin(), l.end());
  if (all.empty()) return;
  // A pen as wide as the coordinate range must not overflow the bounds' arithmetic.
  const LONG reach = LONG(std::min(pen.width, double(0x3FFFFFFF))) + 1;
  Mask mask(maskBox(boundsOf(all.data(), all.size(), reach), d.clip));
  if (mask.empty()) return;
  cairo_t* cr = mask.cairo();
  setStrokeStyle(cr, pen.width);
  for (const auto& l : lines) {
    if (l.empty()) continue;
    // The half pixel moves the path from the pixel's corner to its centre: at coordinate 10 a pen
    // 3 wide covers 9.0 to 12.0, which is pixels 9, 10 and 11.
    cairo_move_to(cr, clampForCairo(l[0].x + 0.5), clampForCairo(l[0].y + 0.5));
    for (std::size_t i = 1; i < l.size(); ++i)
      cairo_line_to(cr, clampForCairo(l[i].x + 0.5), clampForCairo(l[i].y + 0.5));
    if (closed) cairo_close_path(cr);
  }
  // All lines are stroked into the one mask before it is composited, so where they cross, the
  // raster operation is applied once and an XOR pen does not cancel itself.
  cairo_stroke(cr);
  paint(d, mask, pen.colour, false);
}

void strokeLines(Drawing& d, const std::vector<std::vector<POINT>>& lines, bool closed) {
  PenInfo pen = penOf(d.state());
  if (pen.none) return;
  if (pen.thin)
    strokeThin(d, pen, lines, closed);
  else
    strokeWide(d, pen, lines, closed);
}

// Fills polygons whose vertices are pixel corners: a pixel is inside when its centre is.
void fillPolygons(Drawing& d, const std::vector<std::vector<POINT>>& polygons) {
  if (!hasBrush(d.state())) return;
  std::vector<POINT> all;
  for (const auto& p : polygons) all.insert(all.end(), p.begin(), p.end());
  if (all.empty()) return;
  Mask mask(maskBox(boundsOf(all.data(), all.size(), 1), d.clip));
  if (mask.empty()) return;
  cairo_t* cr = mask.cairo();
  // The polygons form a single path, so the rule works across them: under even-odd, a square
  // nested in another one becomes a hole.
  cairo_set_fill_rule(
      cr, d.state().polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  for (const auto& p : polygons) {
    if (p.size() < 2) continue;
    // No half pixel here, unlike in strokeWide: a square from 0 to 3 holds the centres 0.5, 1.5
    // and 2.5, so it fills pixels 0 to 2 and leaves out column and row 3.
    cairo_move_to(cr, clampForCairo(p[0].x), clampForCairo(p[0].y));
    for (std::size_t i = 1; i < p.size(); ++i)
      cairo_line_to(cr, clampForCairo(p[i].x), clampForCairo(p[i].y));
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  paint(d, mask, d.state().brush->log.lbColor, false);
}

// ---- Curved shapes -------------------------------------------------------------------------

// A box in device pixels: the shape is inscribed in [left, right) x [top, bottom).
struct Box {
  double left, top, right, bottom;
  double cx() const { return (left + right) / 2; }
  double cy() const { return (top + bottom) / 2; }
  double rx() const { return (right - left) / 2; }
  double ry() const { return (bottom - top) / 2; }
};

// The mapping may flip an axis and callers may swap corners, so the sides are sorted; rx() and
// ry() are therefore not negative.
Box deviceBox(const DcState& s, int l, int t, int r, int b) {
  POINT a = device(s, l, t), c = device(s, r, b);
  return Box{double(std::min(a.x, c.x)), double(std::min(a.y, c.y)), double(std::max(a.x, c.x)),
             double(std::max(a.y, c.y))};
}

RECT rectOf(const Box& b, LONG margin) {
  return RECT{LONG(std::floor(b.left)) - margin, LONG(std::floor(b.top)) - margin,
              LONG(std::ceil(b.right)) + margin, LONG(std::ceil(b.bottom)) + margin};
}

// The angle of a point seen from the box's centre, in the box scaled to a circle, counted
// counter-clockwise on the screen.
double angleOf(const Box& b, double x, double y) {
  // A flat box has a zero radius, which is replaced by 1 to avoid dividing by it.
  double rx = b.rx() > 0 ? b.rx() : 1, ry = b.ry() > 0 ? b.ry() : 1;
  // Device y grows downwards, hence the minus. In a box 200 wide and 100 high, the offset
  // (100,-50) from the centre scales to (1,1) and gives pi/4.
  return std::atan2(-(y - b.cy()) / ry, (x - b.cx()) / rx);
}

enum class Curve { ellipse, chord, pie };

struct Sweep {
  double start = 0, end = 0;  // counter-clockwise angles
  bool clockwise = false;
};

// The two points only give directions from the centre; they need not lie on the ellipse.
Sweep sweepOf(const DcState& s, const Box& b, int x3, int y3, int x4, int y4) {
  POINT p = device(s, x3, y3), q = device(s, x4, y4);
  Sweep w;
  w.start = angleOf(b, p.x, p.y);
  w.end = angleOf(b, q.x, q.y);
  w.clockwise = s.arcDirection == AD_CLOCKWISE;
  return w;
}

// The path of a curve in cairo's device space (angles there grow clockwise on the screen).
void curvePath(cairo_t* cr, const Box& b, Curve kind, const Sweep& w, double inset) {
  double rx = b.rx() - inset, ry = b.ry() - inset;
  // An inset that uses up the whole shape leaves the path empty, so nothing is filled or stroked.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, clampForCairo(b.cx()), clampForCairo(b.cy()));
  cairo_scale(cr, std::min(rx, 4.0e6), std::min(ry, 4.0e6));
  if (kind == Curve::ellipse) {
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  } else {
    if (kind == Curve::pie) cairo_move_to(cr, 0, 0);
    // The same radial twice sweeps the whole ellipse.
    double end = -w.end;
    // Cairo would draw an arc of no length between equal angles, so the end is moved one full turn
    // in the direction of the sweep.
    if (std::fabs(w.start - w.end) < 1e-12)
      end = w.clockwise ? -w.start + 2 * kPi : -w.start - 2 * kPi;
    if (w.clockwise)
      cairo_arc(cr, 0, 0, 1, -w.start, end);
    else
      cairo_arc_negative(cr, 0, 0, 1, -w.start, end);
  }
  // For a chord this adds the straight line between the arc's ends; for a pie it adds the edge
  // back to the centre, where the path began.
  cairo_close_path(cr);
  // The path survives the restore but the scale does not, so a later stroke has the same width all
  // round.
  cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, const Box& b, double ex, double ey, double inset) {
  double l = b.left + inset, t = b.top + inset, r = b.right - inset, bo = b.bottom - inset;
  if (r <= l || bo <= t) return;
  // ex and ey are full corner sizes, so the radii are their halves, held to half the box. A box
  // 100 by 20 with corners of 30 gets rx 15 and ry 10.
  double rx = std::min(ex / 2, (r - l) / 2), ry = std::min(ey / 2, (bo - t) / 2);
  // Square corners are drawn directly, because a scale by zero would put the cairo context into an
  // error state.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, clampForCairo(l), clampForCairo(t), clampForCairo(r) - clampForCairo(l),
                    clampForCairo(bo) - clampForCairo(t));
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, clampForCairo(cx), clampForCairo(cy));
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + kPi / 2);
    cairo_restore(cr);
  };
  // Starts with no current point, so the first arc has no line leading into it. The corners then
  // run clockwise, and cairo_arc joins each to the end of the one before, which draws the straight
  // sides.
  cairo_new_sub_path(cr);
  corner(r - rx, t + ry, -kPi / 2);
  corner(r - rx, bo - ry, 0);
  corner(l + rx, bo - ry, kPi / 2);
  corner(l + rx, t + ry, kPi);
  cairo_close_path(cr);
}

// Fills a region and outlines it: one-pixel pens take the region's edge pixels, wider pens
// are stroked along the path through the edge pixels' centres.
void drawRegion(Drawing& d, const Box& box, const std::function<void(cairo_t*, double)>& path) {
  const PenInfo pen = penOf(d.state());
  const bool fill = hasBrush(d.state());
  const LONG margin = pen.thin ? 1 : LONG(pen.width) + 1;
  const RECT bounds = maskBox(rectOf(box, margin), d.clip);
  // PS_INSIDEFRAME keeps a wide pen inside the box.
  const double frame = !pen.none && !pen.thin && pen.insideFrame ? pen.width / 2 : 0;
  if (fill) {
    Mask region(bounds);
    // The outline would use the same bounds, so there is nothing to draw for it either.
    if (region.empty()) return;
    path(region.cairo(), frame);
    cairo_fill(region.cairo());
    // The edge pixels are left to the pen. Painting them with both colours would combine them
    // twice under a raster operation other than a plain copy.
    if (!pen.none && pen.thin) region.keepBoundary(false);
    paint(d, region, d.state().brush->log.lbColor, false);
  }
  if (pen.none) return;
  Mask outline(bounds);
  if (outline.empty()) return;
  cairo_t* cr = outline.cairo();
  if (pen.thin) {
    path(cr, 0);
    cairo_fill(cr);
    outline.keepBoundary(true);
  } else {
    setStrokeStyle(cr, pen.width);
    // Half a pixel inwards is the centre of the edge pixels. In a box starting at 0, a pen 4 wide
    // covers -1.5 to 2.5; with PS_INSIDEFRAME the inset is 2.5 and it covers 0.5 to 4.5.
    path(cr, 0.5 + frame);
    cairo_stroke(cr);
  }
  paint(d, outline, pen.colour, false);
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lppt) *lppt = dc->state.position;
  // Kept in logical units and mapped only when a line is drawn, so a change of mapping in between
  // affects the starting point too.
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc || !lppt) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lppt = dc->state.position;
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  const DcState& s = d.state();
  strokeLines(d, {{device(s, s.position.x, s.position.y), device(s, x, y)}}, false);
  // Moved after the drawing, since s refers to this same state and supplied the old position as
  // the start. It moves with a null pen as well.
  d.dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<POINT> line;
  for (int i = 0; i < cpt; ++i) line.push_back(device(d.state(), apt[i].x, apt[i].y));
  strokeLines(d, {line}, false);
  return TRUE;
}

// The points of all polygons follow one another in apt, and asz gives the length of each run.
// Every count is checked before anything is painted, so a bad one leaves the target untouched.
BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::vector<POINT>> polygons;
  const POINT* p = apt;
  for (int i = 0; i < csz; ++i) {
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<POINT> poly;
    for (int k = 0; k < asz[i]; ++k) poly.push_back(device(d.state(), p[k].x, p[k].y));
    p += asz[i];
    polygons.push_back(std::move(poly));
  }
  // The fill comes first so that the outline lies on top of it.
  fillPolygons(d, polygons);
  strokeLines(d, polygons, true);
  return TRUE;
}

// Takes no lock and checks nothing itself; PolyPolygon does both, and refuses fewer than two
// points.
BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  POINT a = device(d.state(), left, top), b = device(d.state(), right, bottom);
  const LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x);
  const LONG t = std::min(a.y, b.y), bo = std::max(a.y, b.y);
  const PenInfo pen = penOf(d.state());
  // The right and bottom edges are left out; with a null pen one more pixel goes.
  const LONG shrink = pen.none ? 1 : 0;
  // Rectangle(0,0,10,10) fills pixels 0 to 9 when there is a pen and 0 to 8 with a null pen. A box
  // that has no pixels left is skipped.
  if (r - shrink > l && bo - shrink > t) {
    fillPolygons(d, {{{l, t}, {r - shrink, t}, {r - shrink, bo - shrink}, {l, bo - shrink}}});
  }
  if (!pen.none && r > l && bo > t) {
    if (pen.thin) {
      // Here the vertices are pixels and not corners, so the last column is r - 1 where the fill
      // used r.
      strokeLines(d, {{{l, t}, {r - 1, t}, {r - 1, bo - 1}, {l, bo - 1}}}, true);
    } else {
      // A pen 5 wide moves in by 2: its centre lies at l + 2.5 and it covers l to l + 5, flush
      // with the box.
      const LONG in = pen.insideFrame ? LONG(pen.width) / 2 : 0;
      strokeLines(d,
                  {{{l + in, t + in},
                    {r - 1 - in, t + in},
                    {r - 1 - in, bo - 1 - in},
                    {l + in, bo - 1 - in}}},
                  true);
    }
  }
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  Box box = deviceBox(d.state(), left, top, right, bottom);
  // Corner sizes are lengths, so they are scaled without the origin, and a flipped axis or a
  // negative size loses its sign.
  double ex = std::fabs(width * d.state().scaleX()), ey = std::fabs(height * d.state().scaleY());
  // drawRegion may call the path twice, once for the fill and once for the outline, so it must
  // depend only on its arguments and the captured values.
  drawRegion(d, box, [&](cairo_t* cr, double inset) { roundRectPath(cr, box, ex, ey, inset); });
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  Box box = deviceBox(d.state(), left, top, right, bottom);
  drawRegion(d, box,
             [&](cairo_t* cr, double inset) { curvePath(cr, box, Curve::ellipse, {}, inset); });
  return TRUE;
}

BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  Box box = deviceBox(d.state(), x1, y1, x2, y2);
  Sweep w = sweepOf(d.state(), box, x3, y3, x4, y4);
  drawRegion(d, box,
             [&](cairo_t* cr, double inset) { curvePath(cr, box, Curve::chord, w, inset); });
  return TRUE;
}

BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2,
                int yr2) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  Box box = deviceBox(d.state(), left, top, right, bottom);
  Sweep w = sweepOf(d.state(), box, xr1, yr1, xr2, yr2);
  drawRegion(d, box, [&](cairo_t* cr, double inset) { curvePath(cr, box, Curve::pie, w, inset); });
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Guard guard(gdiMutex());
  Drawing d;
  if (!begin(hdc, d)) return FALSE;
  const PenInfo pen = penOf(d.state());
  // An arc has no fill, so a null pen leaves nothing to do and the call still succeeds.
  if (pen.none) return TRUE;
  Box box = deviceBox(d.state(), x1, y1, x2, y2);
  Sweep w = sweepOf(d.state(), box, x3, y3, x4, y4);
  const LONG margin = pen.thin ? 1 : LONG(pen.width) + 1;
  Mask mask(maskBox(rectOf(box, margin), d.clip));
  if (mask.empty()) return TRUE;
  cairo_t* cr = mask.cairo();
  if (pen.thin) {
    // The ellipse's edge pixels whose angle lies on the arc.
    curvePath(cr, box, Curve::ellipse, {}, 0);
    cairo_fill(cr);
    mask.keepBoundary(true);
    double span = w.clockwise ? w.start - w.end : w.end - w.start;
    // Both angles lie between -pi and pi, so adding 4 pi makes the difference positive before
    // fmod. Counter-clockwise from 3pi/4 to -3pi/4 the difference is -3pi/2, which becomes a span
    // of pi/2.
    span = std::fmod(span + 4 * kPi, 2 * kPi);
    if (span == 0) span = 2 * kPi;  // the same start and end: the whole ellipse
    const RECT& b = mask.box();
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        if (mask.get(x, y) == kNone) continue;
        double a = angleOf(box, x + 0.5, y + 0.5);
        double from = w.clockwise ? w.start - a : a - w.start;
        from = std::fmod(from + 4 * kPi, 2 * kPi);
        // `from` is the distance travelled from the start in the arc's direction. With a start of
        // 3pi/4 and a span of pi/2, a pixel at pi has travelled pi/4 and stays, while one at 0 has
        // travelled 5pi/4 and is cleared.
        if (from > span) mask.set(x, y, kNone);
      }
    }
  } else {
    setStrokeStyle(cr, pen.width);
    cairo_save(cr);
    cairo_translate(cr, clampForCairo(box.cx()), clampForCairo(box.cy()));
    // Half a pixel less on each radius runs the pen through the centres of the edge pixels, as
    // drawRegion does for closed shapes.
    double rx = box.rx() - 0.5, ry = box.ry() - 0.5;
    if (rx > 0 && ry > 0) {
      cairo_scale(cr, rx, ry);
      if (w.clockwise)
        cairo_arc(cr, 0, 0, 1, -w.start, -w.end);
      else
        cairo_arc_negative(cr, 0, 0, 1, -w.start, -w.end);
    }
    cairo_restore(cr);  // stroke with an unscaled pen
    cairo_stroke(cr);
  }
  paint(d, mask, pen.colour, false);
  return TRUE;
}
