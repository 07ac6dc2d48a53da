// What a block of frame memory holds, as far as the code that wrote it knows: one solid colour
// apart from a few rectangles, or nothing known. GDI keeps one per bitmap and per window,
// DirectDraw and Direct3D describe their own surfaces with it, so that a frame of a solid fill
// and some sprites refills, copies and sends only where it differs from the frame before.
// Forgetting is always safe: an unknown block is filled, copied and sent whole.
#pragma once

#include "include/qvwin/base.h"

#include <cstdint>

namespace qvwin {

// A few rectangles, held in place (no allocation). Adding one that overlaps or nearly touches a
// listed one merges the two into their bounding box; when the list is full, the new one merges
// with the rectangle whose box grows least. The union only ever grows, so it always covers what
// was added.
class RectList {
 public:
  static constexpr int kCapacity = 32;

  void clear() { count_ = 0; }
  void add(const RECT& r);
  void addAll(const RectList& other);
  // Keeps only the parts inside `bounds`; rectangles left empty are dropped.
  void clip(const RECT& bounds);
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const RECT& operator[](int i) const { return rects_[i]; }
  const RECT* begin() const { return rects_; }
  const RECT* end() const { return rects_ + count_; }
  // The sum of the rectangles' areas (overlaps counted twice: what a copy of each would move).
  std::int64_t area() const;
  RECT bounds() const;

 private:
  void mergeFrom(int i);
  RECT rects_[kCapacity]{};
  int count_ = 0;
};

class Damage {
 public:
  // Nothing known: the next fill and the next copy take the whole block.
  void forget() {
    known_ = false;
    drawn_.clear();
  }
  // The whole block is now `colour` (0x00RRGGBB or the surface's own pixel value).
  void filledSolid(std::uint32_t colour) {
    known_ = true;
    colour_ = colour;
    drawn_.clear();
  }
  // Pixels inside `r` may no longer be the solid colour.
  void drew(const RECT& r) {
    if (known_) drawn_.add(r);
  }
  bool known() const { return known_; }
  std::uint32_t colour() const { return colour_; }
  const RectList& drawn() const { return drawn_; }

  // Where a fill of the whole block (bounds) with `colour` must write: the drawn rectangles
  // when the block is already that colour elsewhere, else all of it. Call filledSolid after.
  void fillPlan(std::uint32_t colour, const RECT& bounds, RectList& out) const;
  // A fill of the whole block: fillRect(rect) for each rectangle of the plan, and the block is
  // that colour after.
  template <typename FillRect>
  void fillWhole(std::uint32_t colour, const RECT& bounds, FillRect fillRect) {
    RectList plan;
    fillPlan(colour, bounds, plan);
    for (const RECT& r : plan) fillRect(r);
    filledSolid(colour);
  }

  // Where a copy of the whole of `source` onto a block described by this (same bounds) must
  // write: the rectangles drawn on either, when both are the same solid colour elsewhere, else
  // all of it. Call takeStateOf(source) after.
  void copyPlan(const Damage& source, const RECT& bounds, RectList& out) const;
  void takeStateOf(const Damage& source) { *this = source; }

  // Tracking off (QV_DAMAGE=off in the environment, or the test control): every plan is the
  // whole block, as if nothing were ever known.
  static bool enabled();
  static void setEnabled(bool on);

 private:
  bool known_ = false;
  std::uint32_t colour_ = 0;
  RectList drawn_;
};

}  // namespace qvwin
