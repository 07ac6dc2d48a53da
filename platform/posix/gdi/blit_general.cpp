// The blit engine's reference path: every raster operation, format pair, stretch, mirror and
// key colour, one pixel at a time and written to be obviously right rather than fast.
#include "pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qvwin::gdi {

namespace {

// First j in [lo, hi) with axis.index(j) >= target (hi when none): the index only grows with j.
std::int64_t firstIndexAtLeast(const BlitAxis& axis, std::int64_t target, std::int64_t lo,
                               std::int64_t hi) {
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    if (axis.index(mid) >= target)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

bool planAxis(BlitAxis& a, std::int64_t clipLo, std::int64_t clipHi, std::int64_t srcSize,
              bool hasSource) {
  a.j0 = 0;
  a.j1 = a.m;
  // Destination clip.
  std::int64_t lo = a.dNeg ? a.d0 - clipHi + 1 : clipLo - a.d0;
  std::int64_t hi = a.dNeg ? a.d0 - clipLo + 1 : clipHi - a.d0;
  a.j0 = std::max(a.j0, lo);
  a.j1 = std::min(a.j1, hi);
  if (a.j0 >= a.j1) return false;
  if (!hasSource) return true;
  // Source bounds: only destination pixels whose source pixel exists are drawn.
  std::int64_t iLo = a.sNeg ? a.s0 - srcSize + 1 : -a.s0;
  std::int64_t iHi = a.sNeg ? a.s0 + 1 : srcSize - a.s0;
  iLo = std::max<std::int64_t>(iLo, 0);
  iHi = std::min<std::int64_t>(iHi, a.n);
  if (iLo >= iHi) return false;
  std::int64_t first = firstIndexAtLeast(a, iLo, a.j0, a.j1);
  std::int64_t last = firstIndexAtLeast(a, iHi, first, a.j1);
  a.j0 = first;
  a.j1 = last;
  return a.j0 < a.j1;
}

// The raw source value: the 32-bit word, or the bit (0 or 1) of 1-bit formats.
std::uint32_t rawAt(const Surface& s, std::int64_t x, std::int64_t y) {
  std::uint32_t v = readValue(s, int(x), int(y));
  return s.oneBit() ? (v & 1) : v;
}

// The source pixels that destination pixel j stands for when an axis shrinks: the sampled one
// and those left out next to it (before it along rows, after it along columns).
void groupOf(const BlitAxis& a, std::int64_t j, std::int64_t iLo, std::int64_t iHi,
             std::int64_t& from, std::int64_t& to) {
  std::int64_t i = a.index(j);
  if (a.m >= a.n) {
    from = to = i;
    return;
  }
  if (a.vertical) {
    from = i;
    to = (j + 1 < a.m ? a.index(j + 1) : a.n) - 1;
  } else {
    from = (j > 0 ? a.index(j - 1) : -1) + 1;
    to = i;
  }
  from = std::max(from, iLo);
  to = std::min(to, iHi - 1);
}

struct Converter {
  const BlitJob& job;
  // Destination values of a monochrome source's 0 and 1 bits.
  std::uint32_t monoValue[2];

  explicit Converter(const BlitJob& j) : job(j) {
    const Surface& d = *job.dst;
    if (d.oneBit() && d.format == Format::mono) {
      monoValue[0] = 0;
      monoValue[1] = ~0u;
    } else {
      monoValue[0] = valueForColour(d, job.dstText);
      monoValue[1] = valueForColour(d, job.dstBk);
    }
  }

  // The source's colour as a 32-bit pixel (1-bit formats through their table).
  std::uint32_t colourOf(std::uint32_t raw) const {
    return job.src->oneBit() ? job.src->colours[raw & 1] : raw;
  }

  std::uint32_t toDest(std::uint32_t raw) const {
    const Surface& s = *job.src;
    const Surface& d = *job.dst;
    if (s.format == Format::mono) return monoValue[raw & 1];
    std::uint32_t c = colourOf(raw);
    if (d.format == Format::mono && !job.dibSource)
      return c == pixelFromColour(job.srcBk) ? ~0u : 0u;
    if (d.oneBit()) return valueForColour(d, colourFromPixel(c & 0xFFFFFF));
    return c;
  }

  bool isKey(std::uint32_t raw) const {
    std::uint32_t key = pixelFromColour(job.key);
    return colourOf(raw) == key;
  }
};

}  // namespace

bool sameMemory(const Surface& a, const Surface& b) {
  auto range = [](const Surface& s, std::uintptr_t& lo, std::uintptr_t& hi) {
    std::uintptr_t first = reinterpret_cast<std::uintptr_t>(s.top);
    std::uintptr_t last = reinterpret_cast<std::uintptr_t>(s.row(s.height - 1));
    lo = std::min(first, last);
    hi = std::max(first, last) + std::uintptr_t(s.oneBit() ? (s.width + 7) / 8 : s.width * 4);
  };
  std::uintptr_t alo, ahi, blo, bhi;
  range(a, alo, ahi);
  range(b, blo, bhi);
  return alo < bhi && blo < ahi;
}

bool planBlit(const BlitJob& job, BlitPlan& plan) {
  const bool hasSource = job.src != nullptr;
  BlitAxis& x = plan.x;
  BlitAxis& y = plan.y;
  x = BlitAxis{};
  y = BlitAxis{};
  x.d0 = job.dx;
  x.m = job.dw < 0 ? -std::int64_t(job.dw) : job.dw;
  x.dNeg = job.dw < 0;
  y.d0 = job.dy;
  y.m = job.dh < 0 ? -std::int64_t(job.dh) : job.dh;
  y.dNeg = job.dh < 0;
  y.vertical = true;
  if (hasSource) {
    x.s0 = job.sx;
    x.n = job.sw < 0 ? -std::int64_t(job.sw) : job.sw;
    x.sNeg = job.sw < 0;
    y.s0 = job.sy;
    y.n = job.sh < 0 ? -std::int64_t(job.sh) : job.sh;
    y.sNeg = job.sh < 0;
  } else {
    x.n = x.m;
    y.n = y.m;
  }
  if (x.m == 0 || y.m == 0 || x.n == 0 || y.n == 0) return false;
  if (!planAxis(x, job.clip.left, job.clip.right, hasSource ? job.src->width : 0, hasSource))
    return false;
  if (!planAxis(y, job.clip.top, job.clip.bottom, hasSource ? job.src->height : 0, hasSource))
    return false;
  std::int64_t xa = x.dest(x.j0), xb = x.dest(x.j1 - 1);
  std::int64_t ya = y.dest(y.j0), yb = y.dest(y.j1 - 1);
  plan.changed = RECT{LONG(std::min(xa, xb)), LONG(std::min(ya, yb)), LONG(std::max(xa, xb) + 1),
                      LONG(std::max(ya, yb) + 1)};
  return true;
}

RECT runGeneralBlit(const BlitJob& job) {
  BlitPlan plan;
  if (!planBlit(job, plan)) return RECT{};
  const BlitAxis& ax = plan.x;
  const BlitAxis& ay = plan.y;

  // A source that shares memory with the destination is read from a copy taken first.
  Surface srcCopy;
  std::vector<std::uint8_t> copy;
  BlitJob j = job;
  if (job.src && sameMemory(*job.src, *job.dst)) {
    srcCopy = *job.src;
    std::size_t rowBytes = std::size_t(job.src->pitch < 0 ? -job.src->pitch : job.src->pitch);
    copy.resize(rowBytes * std::size_t(job.src->height));
    for (int r = 0; r < job.src->height; ++r)
      std::memcpy(copy.data() + std::size_t(r) * rowBytes, job.src->row(r), rowBytes);
    srcCopy.top = copy.data();
    srcCopy.pitch = std::ptrdiff_t(rowBytes);
    j.src = &srcCopy;
  }
  const Surface& dst = *j.dst;
  const bool hasSource = j.src != nullptr;
  Converter conv(j);
  const bool combine = hasSource && !j.transparent &&
                       (j.stretchMode == 1 /*BLACKONWHITE*/ || j.stretchMode == 2 /*WHITEONBLACK*/);
  const bool andScans = j.stretchMode == 1;

  std::int64_t ixLo = 0, ixHi = 0, iyLo = 0, iyHi = 0;
  if (hasSource) {
    ixLo = std::max<std::int64_t>(ax.sNeg ? ax.s0 - j.src->width + 1 : -ax.s0, 0);
    ixHi = std::min<std::int64_t>(ax.sNeg ? ax.s0 + 1 : j.src->width - ax.s0, ax.n);
    iyLo = std::max<std::int64_t>(ay.sNeg ? ay.s0 - j.src->height + 1 : -ay.s0, 0);
    iyHi = std::min<std::int64_t>(ay.sNeg ? ay.s0 + 1 : j.src->height - ay.s0, ay.n);
  }

  // The source pixels of each visible column and row, worked out once.
  struct Span {
    std::int64_t from, to;
  };
  auto spans = [&](const BlitAxis& a, std::int64_t iLo, std::int64_t iHi) {
    std::vector<Span> out;
    if (!hasSource) return out;
    out.reserve(std::size_t(a.j1 - a.j0));
    for (std::int64_t j = a.j0; j < a.j1; ++j) {
      Span sp;
      if (combine)
        groupOf(a, j, iLo, iHi, sp.from, sp.to);
      else
        sp.from = sp.to = a.index(j);
      out.push_back(sp);
    }
    return out;
  };
  const std::vector<Span> columns = spans(ax, ixLo, ixHi);
  const std::vector<Span> rows = spans(ay, iyLo, iyHi);

  for (std::int64_t jy = ay.j0; jy < ay.j1; ++jy) {
    const int y = int(ay.dest(jy));
    for (std::int64_t jx = ax.j0; jx < ax.j1; ++jx) {
      const int x = int(ax.dest(jx));
      std::uint32_t s = 0;
      if (hasSource) {
        const Span& cx = columns[std::size_t(jx - ax.j0)];
        const Span& cy = rows[std::size_t(jy - ay.j0)];
        std::uint32_t raw = rawAt(*j.src, ax.source(cx.from), ay.source(cy.from));
        for (std::int64_t iy = cy.from; iy <= cy.to; ++iy) {
          for (std::int64_t ix = cx.from; ix <= cx.to; ++ix) {
            std::uint32_t v = rawAt(*j.src, ax.source(ix), ay.source(iy));
            raw = andScans ? (raw & v) : (raw | v);
          }
        }
        if (j.transparent && conv.isKey(raw)) continue;
        s = conv.toDest(raw);
        // TransparentBlt copies colours: the unused top byte of a 32-bit pixel is not kept.
        if (j.transparent && !dst.oneBit()) s &= 0xFFFFFF;
      }
      std::uint32_t d = readValue(dst, x, y);
      writeValue(dst, x, y, rop3(j.rop, j.pattern, s, d));
    }
  }
  return plan.changed;
}

}  // namespace qvwin::gdi
