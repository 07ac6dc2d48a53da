// The blit engine's fast paths: a short table of the common cases, tried before the general
// path for unstretched, unmirrored blits. Each must give exactly the general path's pixels.
#include "pixels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qvwin::gdi {

namespace {

std::atomic<bool> forceGeneral{false};

// The visible rectangle of an unstretched blit and the source pixel of its top-left corner.
struct Span {
  int x, y, w, h;
  int sx, sy;
};

void srccopy_8888_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  int height = r.h;
  int row = 0;
  while (height--) {
    std::memcpy(reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x,
                reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx,
                std::size_t(r.w) * 4);
    ++row;
  }
}

void transparent_8888_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  const std::uint32_t key = pixelFromColour(job.key);
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint32_t* __restrict out = reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x;
    const std::uint32_t* __restrict in =
        reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx;
    int w = r.w;
    while (w--) {
      std::uint32_t p = *in++;
      std::uint32_t keep = 0u - std::uint32_t(p == key);  // all ones where the key shows
      *out = (*out & keep) | (p & 0xFFFFFFu & ~keep);
      ++out;
    }
    ++row;
  }
}

void mono_to_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  const std::uint32_t zero = pixelFromColour(job.dstText);
  const std::uint32_t flip = zero ^ pixelFromColour(job.dstBk);
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint32_t* __restrict out = reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x;
    const std::uint8_t* in = s.row(r.sy + row);
    int w = r.w;
    unsigned bit = unsigned(r.sx);
    while (w--) {
      std::uint32_t set = (in[bit >> 3] >> (7 - (bit & 7))) & 1u;
      *out++ = zero ^ (flip & (0u - set));
      ++bit;
    }
    ++row;
  }
}

void rgb32_to_mono(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  const std::uint32_t bk = pixelFromColour(job.srcBk);
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint8_t* out = d.row(r.y + row);
    const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx;
    int w = r.w;
    unsigned bit = unsigned(r.x);
    while (w--) {
      std::uint8_t mask = std::uint8_t(0x80u >> (bit & 7));
      std::uint8_t set = std::uint8_t(0u - std::uint8_t(*in++ == bk));
      out[bit >> 3] = std::uint8_t((out[bit >> 3] & ~mask) | (set & mask));
      ++bit;
    }
    ++row;
  }
}

void solid_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const std::uint32_t value = job.pattern;
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x;
    std::fill_n(out, r.w, value);
    ++row;
  }
}

struct FastPath {
  const char* name;
  std::uint8_t rop;
  bool transparent;
  bool source;
  Format src;
  Format dst;
  void (*run)(const BlitJob&, const Span&);
};

constexpr FastPath kFastPaths[] = {
    {"srccopy_8888_8888", 0xCC, false, true, Format::rgb32, Format::rgb32, srccopy_8888_8888},
    {"transparent_8888_8888", 0xCC, true, true, Format::rgb32, Format::rgb32,
     transparent_8888_8888},
    {"mono_to_8888", 0xCC, false, true, Format::mono, Format::rgb32, mono_to_8888},
    {"8888_to_mono", 0xCC, false, true, Format::rgb32, Format::mono, rgb32_to_mono},
    {"solid_8888", 0xF0, false, false, Format::rgb32, Format::rgb32, solid_8888},
};

const FastPath* findFastPath(const BlitJob& job) {
  for (const FastPath& f : kFastPaths) {
    if (f.rop != job.rop || f.transparent != job.transparent || f.dst != job.dst->format) continue;
    if (f.source != (job.src != nullptr)) continue;
    if (f.source && f.src != job.src->format) continue;
    if (job.dibSource && f.dst == Format::mono) continue;
    return &f;
  }
  return nullptr;
}

}  // namespace

bool generalPathForced() { return forceGeneral.load(std::memory_order_relaxed); }

void setGeneralPathForced(bool forced) { forceGeneral.store(forced, std::memory_order_relaxed); }

RECT runBlit(const BlitJob& job) {
  if (generalPathForced()) return runGeneralBlit(job);
  const FastPath* path = findFastPath(job);
  if (!path) return runGeneralBlit(job);
  BlitPlan plan;
  if (!planBlit(job, plan)) return RECT{};
  if (!plan.x.identity() || !plan.y.identity()) return runGeneralBlit(job);
  if (job.src && sameMemory(*job.src, *job.dst)) return runGeneralBlit(job);
  Span span{int(plan.x.dest(plan.x.j0)), int(plan.y.dest(plan.y.j0)), int(plan.x.j1 - plan.x.j0),
            int(plan.y.j1 - plan.y.j0),  int(plan.x.s0 + plan.x.j0),  int(plan.y.s0 + plan.y.j0)};
  path->run(job, span);
  return plan.changed;
}

}  // namespace qvwin::gdi
