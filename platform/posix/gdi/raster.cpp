// Coverage masks: cairo paths without anti-aliasing, thin lines stepped pixel by pixel, and
// the binary raster operation that puts a mask's colours into a surface.
#include "raster.h"

#include <algorithm>
#include <cstring>

namespace qvwin::gdi {

namespace {

// Wider masks are cut: drawing reaches at most this many pixels along each axis.
constexpr LONG kMaxMaskSide = LONG(1) << 22;

}  // namespace

Mask::Mask(const RECT& box) : box_(box) {
  // An inverted box gives a side of zero, not a negative size.
  width_ = std::max<LONG>(0, box.right - box.left);
  height_ = std::max<LONG>(0, box.bottom - box.top);
  if (empty()) return;
  // Cairo rounds the stride up for alignment, so a row can be longer than width_. Every index into
  // data_ must therefore use stride_.
  stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width_);
  data_.assign(std::size_t(stride_) * std::size_t(height_), 0);
}

Mask::~Mask() {
  // The context goes before the surface it draws on, and both go before data_, whose bytes the
  // surface uses without owning them.
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

// The cairo objects are made on the first call only, so a mask drawn with set() alone never needs
// them. The surface draws straight into data_, which must not be reallocated from then on.
cairo_t* Mask::cairo() {
  if (!cr_) {
    surface_ = cairo_image_surface_create_for_data(data_.data(), CAIRO_FORMAT_A8, width_, height_,
                                                   stride_);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    // Paths are given in device coordinates: with a box starting at (100, 50), that pixel lands on
    // the first byte of data_.
    cairo_translate(cr_, -double(box_.left), -double(box_.top));
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
  } else {
    // set(), clear() and keepBoundary() write to data_ behind cairo's back, so it has to be told
    // before it draws again.
    cairo_surface_mark_dirty(surface_);
  }
  return cr_;
}

// Cairo may hold drawing back, so this must run between drawing a path and reading with get(),
// which does not flush by itself.
void Mask::sync() const {
  if (surface_) cairo_surface_flush(surface_);
}

std::uint8_t Mask::get(int x, int y) const {
  if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return kNone;
  return data_[std::size_t(y - box_.top) * stride_ + std::size_t(x - box_.left)];
}

// Pixels outside the box are dropped. thinLine relies on this, as it limits its steps along one
// axis only.
void Mask::set(int x, int y, std::uint8_t cover) {
  if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return;
  data_[std::size_t(y - box_.top) * stride_ + std::size_t(x - box_.left)] = cover;
}

void Mask::clear() {
  if (surface_) cairo_surface_flush(surface_);
  std::fill(data_.begin(), data_.end(), std::uint8_t(kNone));
}

// Keeps either the covered pixels that have an uncovered neighbour left, right, above or below, or
// only the others. A 3 by 3 block keeps its ring of 8 with true and its centre with false.
void Mask::keepBoundary(bool boundary) {
  if (empty()) return;
  if (surface_) cairo_surface_flush(surface_);
  // Neighbours are judged on a copy, or pixels already removed would turn those after them into
  // edges.
  std::vector<std::uint8_t> copy = data_;
  auto covered = [&](int x, int y) {
    // Beyond the mask counts as uncovered, so a shape cut off by the box gets a false edge there.
    // The extra pixel that maskBox leaves around the clip keeps that edge out of sight.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return copy[std::size_t(y) * stride_ + std::size_t(x)] != kNone;
  };
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      std::uint8_t& v = data_[std::size_t(y) * stride_ + std::size_t(x)];
      if (v == kNone) continue;
      bool edge =
          !covered(x - 1, y) || !covered(x + 1, y) || !covered(x, y - 1) || !covered(x, y + 1);
      if (edge != boundary) v = kNone;
    }
  }
}

double clampForCairo(double v) {
  // The limit is 6291456, below the 2^23 at which cairo's 24.8 fixed-point coordinates overflow.
  const double limit = double(kMaxMaskSide) * 1.5;
  return std::clamp(v, -limit, limit);
}

RECT maskBox(const RECT& bounds, const RECT& clip) {
  RECT r{std::max(bounds.left, clip.left - 1), std::max(bounds.top, clip.top - 1),
         std::min(bounds.right, clip.right + 1), std::min(bounds.bottom, clip.bottom + 1)};
  r.right = std::min(r.right, r.left + kMaxMaskSide);
  r.bottom = std::min(r.bottom, r.top + kMaxMaskSide);
  // Bounds that miss the clip give a box of zero size, which makes an empty mask.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The clip must lie inside the target, as readValue and writeValue check no bounds, and a pending
// clear must be settled beforehand because the old pixels are read. The result bounds the pixels
// written, even where their value stayed the same.
RECT compositeMask(const Mask& mask, const Surface& target, const RECT& clip, const Ink& ink) {
  RECT changed{0, 0, 0, 0};
  if (mask.empty()) return changed;
  mask.sync();
  const RECT& b = mask.box();
  const int x0 = std::max(b.left, clip.left), x1 = std::min(b.right, clip.right);
  const int y0 = std::max(b.top, clip.top), y1 = std::min(b.bottom, clip.bottom);
  bool any = false;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t c = mask.get(x, y);
      if (c == kNone || (c == kGap && !ink.drawGaps)) continue;
      std::uint32_t pen = c == kInk ? ink.ink : ink.gap;
      writeValue(target, x, y, rop2(ink.rop2, pen, readValue(target, x, y)));
      if (!any) {
        changed = RECT{x, y, x + 1, y + 1};
        any = true;
      } else {
        changed.left = std::min<LONG>(changed.left, x);
        changed.right = std::max<LONG>(changed.right, x + 1);
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = std::max<LONG>(changed.bottom, y + 1);
      }
    }
  }
  return changed;
}

// Lengths alternate between ink and gap, and their count is even so that each repeat starts with
// ink. Other styles give an empty list, which thinLine draws solid.
std::vector<int> dashPattern(int penStyle) {
  switch (penStyle) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
  }
  return {};
}

// Draws from a up to but not including b, so joined segments do not share a pixel. Equal points
// draw nothing and leave dashPos alone.
void thinLine(Mask& mask, POINT a, POINT b, const std::vector<int>& dashes, std::int64_t& dashPos) {
  const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const std::int64_t n = std::max(adx, ady);
  if (n == 0) return;
  const bool xMajor = adx >= ady;
  const std::int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t minorLen = xMajor ? ady : adx;
  const RECT& box = mask.box();
  const std::int64_t lo = xMajor ? box.left : box.top, hi = xMajor ? box.right : box.bottom;
  // Only the steps whose major coordinate lies inside the mask are visited.
  std::int64_t i0 = majorStep > 0 ? lo - major0 : major0 - hi + 1;
  // For a line going left from 10 in a box from 0 to 5, i runs from 6 to 10, which is pixels 4
  // down to 0.
  std::int64_t i1 = majorStep > 0 ? hi - major0 : major0 - lo + 1;
  i0 = std::max<std::int64_t>(i0, 0);
  i1 = std::min<std::int64_t>(i1, n);
  std::int64_t period = 0;
  for (int d : dashes) period += d;
  for (std::int64_t i = i0; i < i1; ++i) {
    std::uint8_t cover = kInk;
    if (period > 0) {
      // Counting from the line's real start keeps the dashes in place when the first steps are
      // skipped. With {18, 6}, phase 20 leaves 2 after the dash and falls in the gap.
      std::int64_t phase = (dashPos + i) % period;
      for (std::size_t k = 0; k < dashes.size(); ++k) {
        if (phase < dashes[k]) {
          cover = k % 2 == 0 ? kInk : kGap;
          break;
        }
        phase -= dashes[k];
      }
    }
    std::int64_t major = major0 + majorStep * i;
    // Rounds to the nearest pixel, halves away from a: (0, 0) to (4, 2) gives y = 0, 1, 1, 2. The
    // reverse direction can therefore pick other pixels.
    std::int64_t minor = minor0 + minorStep * ((2 * i * minorLen + n) / (2 * n));
    int x = int(xMajor ? major : minor), y = int(xMajor ? minor : major);
    mask.set(x, y, cover);
  }
  // The full length counts even when part was outside the mask, so the next segment continues the
  // pattern correctly.
  dashPos += n;
}

}  // namespace qvwin::gdi
