/*
 * Keeps short lists of rectangles and plans from them which parts of a block a fill or a copy must
 * write. Damage turns its drawn places into a plan when the block is known to have the right
 * colour elsewhere, and falls back to the whole bounds otherwise. A rectangle enters a list
 * through add, which joins it to a listed one where that costs no extra area, and mergeFrom
 * repeats the joining until nothing more is worth it. Both planners obey one process-wide switch.
 */
#include "damage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace qvwin {
namespace {

std::int64_t areaOf(const RECT& r) {
  // The product is taken in 64 bits: 65,536 by 65,536 is already more than 32 bits hold.
  return std::int64_t(r.right - r.left) * std::int64_t(r.bottom - r.top);
}

RECT boxOf(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Two rectangles are better sent as their box when it is no bigger than both together: they
// overlap, or one nearly contains the other, as a sprite's old and new places do.
bool worthMerging(const RECT& a, const RECT& b) {
  return areaOf(boxOf(a, b)) <= areaOf(a) + areaOf(b);
}

std::atomic<int>& enabledState() {
  // The environment is read once, on first use; only the exact value "off" disables tracking, and
  // setEnabled overrides it later.
  static std::atomic<int> state{[] {
    const char* v = std::getenv("QV_DAMAGE");
    return (v && std::strcmp(v, "off") == 0) ? 0 : 1;
  }()};
  return state;
}

}  // namespace

void RectList::add(const RECT& r) {
  if (isEmpty(r)) return;
  for (int i = 0; i < count_; ++i) {
    if (worthMerging(rects_[i], r)) {
      rects_[i] = boxOf(rects_[i], r);
      mergeFrom(i);
      return;
    }
  }
  if (count_ < kCapacity) {
    rects_[count_++] = r;
    return;
  }
  int best = 0;
  std::int64_t bestGrowth = INT64_MAX;
  for (int i = 0; i < count_; ++i) {
    std::int64_t growth = areaOf(boxOf(rects_[i], r)) - areaOf(rects_[i]);
    if (growth < bestGrowth) {
      bestGrowth = growth;
      best = i;
    }
  }
  rects_[best] = boxOf(rects_[best], r);
  mergeFrom(best);
}

// Rectangle i grew: it may now be worth merging with others, which may grow it again.
void RectList::mergeFrom(int i) {
  for (bool merged = true; merged;) {
    merged = false;
    for (int j = 0; j < count_; ++j) {
      if (j == i || !worthMerging(rects_[i], rects_[j])) continue;
      rects_[i] = boxOf(rects_[i], rects_[j]);
      rects_[j] = rects_[--count_];
      // The last rectangle has just filled slot j. If that was the grown one, follow it: with five
      // listed, i = 4 and j = 1, it now sits in slot 1.
      if (i == count_) i = j;
      merged = true;
      break;
    }
  }
}

void RectList::addAll(const RectList& other) {
  for (const RECT& r : other) add(r);
}

void RectList::clip(const RECT& bounds) {
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    RECT r = {std::max(rects_[i].left, bounds.left), std::max(rects_[i].top, bounds.top),
              std::min(rects_[i].right, bounds.right), std::min(rects_[i].bottom, bounds.bottom)};
    // Compacts in place: kept never passes i, so no unread rectangle is overwritten.
    if (!isEmpty(r)) rects_[kept++] = r;
  }
  count_ = kept;
}

std::int64_t RectList::area() const {
  std::int64_t sum = 0;
  for (const RECT& r : *this) sum += areaOf(r);
  return sum;
}

RECT RectList::bounds() const {
  if (count_ == 0) return RECT{};
  RECT box = rects_[0];
  for (const RECT& r : *this) box = boxOf(box, r);
  return box;
}

void Damage::fillPlan(std::uint32_t colour, const RECT& bounds, RectList& out) const {
  out.clear();
  if (enabled() && known_ && colour_ == colour) {
    out.addAll(drawn_);
    out.clip(bounds);
    return;
  }
  out.add(bounds);
}

void Damage::copyPlan(const Damage& source, const RECT& bounds, RectList& out) const {
  out.clear();
  if (enabled() && known_ && source.known_ && colour_ == source.colour_) {
    out.addAll(drawn_);
    // Both lists count: the block's own drawings must be erased, the source's brought over.
    out.addAll(source.drawn_);
    out.clip(bounds);
    return;
  }
  out.add(bounds);
}

bool Damage::enabled() { return enabledState().load(std::memory_order_relaxed) != 0; }
void Damage::setEnabled(bool on) { enabledState().store(on ? 1 : 0, std::memory_order_relaxed); }

}  // namespace qvwin
