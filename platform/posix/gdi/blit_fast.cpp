// The blit engine's fast paths: a short table of the common cases, tried before the general
// path for unstretched, unmirrored blits. Each must give exactly the general path's pixels.
#include "pixels.h"
#include "../cpu.h"
#include "../fill.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
// SSE2 is the x86-64 baseline: the loops below use it without a run-time check. Elsewhere the
// plain loops serve.
#include <emmintrin.h>
#define QV_BLIT_SSE2 1
#endif
#if defined(__SSE2__) && defined(__x86_64__)
// Eight pixels per instruction where the processor has AVX2 (asked at run time).
#include <immintrin.h>
#define QV_BLIT_AVX2 1
#define QV_AVX2 __attribute__((target("avx2")))
#endif

namespace qvwin::gdi {

namespace {

std::atomic<bool> forceGeneral{false};

// The visible rectangle of an unstretched blit and the source pixel of its top-left corner.
struct Span {
  int x, y, w, h;
  int sx, sy;
};

#if QV_BLIT_SSE2
// A copy as big as a fill that streams (streamingBytes: a whole 3840x2160 frame to the window)
// is written past the cache: its destination is read next by the display, not by us, and
// stores that skip the cache need not read each line first. A smaller frame stays in a large
// cache, where the display's read finds it.
void streamRow(std::uint32_t* out, const std::uint32_t* in, int w) {
  while (w > 0 && (reinterpret_cast<std::uintptr_t>(out) & 15) != 0) {
    *out++ = *in++;
    --w;
  }
  for (; w >= 16; w -= 16, in += 16, out += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 8), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 12), e);
  }
  while (w-- > 0) *out++ = *in++;
}
#endif

void srccopy_8888_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  int height = r.h;
  int row = 0;
#if QV_BLIT_SSE2
  if (std::int64_t(r.w) * r.h * 4 >= streamingBytes()) {
    while (height--) {
      streamRow(reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x,
                reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx, r.w);
      ++row;
    }
    _mm_sfence();  // the streamed stores are seen before anything that follows
    return;
  }
#endif
  while (height--) {
    std::memcpy(reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x,
                reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx,
                std::size_t(r.w) * 4);
    ++row;
  }
}

#if QV_BLIT_SSE2
inline __m128i load4(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(std::uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// The masks of eight 1-bit pixels (most significant bit first) as two groups of four words.
struct BitLanes {
  __m128i high = _mm_set_epi32(0x10, 0x20, 0x40, 0x80);
  __m128i low = _mm_set_epi32(0x01, 0x02, 0x04, 0x08);
  void expand(std::uint32_t byte, __m128i& first, __m128i& second) const {
    __m128i b = _mm_set1_epi32(int(byte));
    first = _mm_cmpeq_epi32(_mm_and_si128(b, high), high);
    second = _mm_cmpeq_epi32(_mm_and_si128(b, low), low);
  }
};
#endif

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
#if QV_BLIT_SSE2
    const __m128i vkey = _mm_set1_epi32(int(key)), rgb = _mm_set1_epi32(0xFFFFFF);
    for (; w >= 4; w -= 4, in += 4, out += 4) {
      __m128i p = load4(in);
      __m128i keep = _mm_cmpeq_epi32(p, vkey);
      store4(out, _mm_or_si128(_mm_and_si128(keep, load4(out)),
                               _mm_andnot_si128(keep, _mm_and_si128(p, rgb))));
    }
#endif
    while (w--) {
      std::uint32_t p = *in++;
      std::uint32_t keep = 0u - std::uint32_t(p == key);  // all ones where the key shows
      *out = (*out & keep) | (p & 0xFFFFFFu & ~keep);
      ++out;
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
    // Single bits up to a byte boundary and after the last whole byte; whole bytes between.
    while (w > 0 && (bit & 7) != 0) {
      std::uint8_t mask = std::uint8_t(0x80u >> (bit & 7));
      std::uint8_t set = std::uint8_t(0u - std::uint8_t(*in++ == bk));
      out[bit >> 3] = std::uint8_t((out[bit >> 3] & ~mask) | (set & mask));
      ++bit;
      --w;
    }
#if QV_BLIT_SSE2
    // Sixteen comparisons packed to bytes in reverse order within each eight, so that the sign
    // bits come out most significant pixel first.
    const __m128i vbk = _mm_set1_epi32(int(bk));
    for (; w >= 16; w -= 16, in += 16, bit += 16) {
      __m128i m0 = _mm_cmpeq_epi32(load4(in), vbk), m1 = _mm_cmpeq_epi32(load4(in + 4), vbk);
      __m128i m2 = _mm_cmpeq_epi32(load4(in + 8), vbk), m3 = _mm_cmpeq_epi32(load4(in + 12), vbk);
      constexpr int kReverse = _MM_SHUFFLE(0, 1, 2, 3);
      __m128i first = _mm_packs_epi32(_mm_shuffle_epi32(m1, kReverse), _mm_shuffle_epi32(m0, kReverse));
      __m128i second = _mm_packs_epi32(_mm_shuffle_epi32(m3, kReverse), _mm_shuffle_epi32(m2, kReverse));
      unsigned bits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
      out[bit >> 3] = std::uint8_t(bits);
      out[(bit >> 3) + 1] = std::uint8_t(bits >> 8);
    }
#endif
    while (w >= 8) {
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte |= unsigned(in[k] == bk) << (7 - k);
      out[bit >> 3] = std::uint8_t(byte);
      in += 8;
      bit += 8;
      w -= 8;
    }
    while (w-- > 0) {
      std::uint8_t mask = std::uint8_t(0x80u >> (bit & 7));
      std::uint8_t set = std::uint8_t(0u - std::uint8_t(*in++ == bk));
      out[bit >> 3] = std::uint8_t((out[bit >> 3] & ~mask) | (set & mask));
      ++bit;
    }
    ++row;
  }
}

// The operations of the monochrome-mask drawing (SRCCOPY, SRCAND, SRCPAINT) on whole words.
struct Copy {
  static std::uint32_t apply(std::uint32_t s, std::uint32_t) { return s; }
#if QV_BLIT_SSE2
  static __m128i apply(__m128i s, __m128i) { return s; }
#endif
#if QV_BLIT_AVX2
  QV_AVX2 static __m256i apply(__m256i s, __m256i) { return s; }
#endif
};
struct And {
  static std::uint32_t apply(std::uint32_t s, std::uint32_t d) { return s & d; }
#if QV_BLIT_SSE2
  static __m128i apply(__m128i s, __m128i d) { return _mm_and_si128(s, d); }
#endif
#if QV_BLIT_AVX2
  QV_AVX2 static __m256i apply(__m256i s, __m256i d) { return _mm256_and_si256(s, d); }
#endif
};
struct Or {
  static std::uint32_t apply(std::uint32_t s, std::uint32_t d) { return s | d; }
#if QV_BLIT_SSE2
  static __m128i apply(__m128i s, __m128i d) { return _mm_or_si128(s, d); }
#endif
#if QV_BLIT_AVX2
  QV_AVX2 static __m256i apply(__m256i s, __m256i d) { return _mm256_or_si256(s, d); }
#endif
};

#if QV_BLIT_AVX2
// Whole source bytes of a monochrome row, eight pixels each; returns the bytes done.
template <class Op>
QV_AVX2 int monoBytesAvx2(std::uint32_t* out, const std::uint8_t* in, int bytes,
                          std::uint32_t zero, std::uint32_t flip) {
  const __m256i lanes = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
  const __m256i vzero = _mm256_set1_epi32(int(zero)), vflip = _mm256_set1_epi32(int(flip));
  for (int i = 0; i < bytes; ++i, out += 8) {
    const __m256i set =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(in[i]), lanes), lanes);
    const __m256i source = _mm256_xor_si256(vzero, _mm256_and_si256(vflip, set));
    __m256i* at = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(at, Op::apply(source, _mm256_loadu_si256(at)));
  }
  return bytes;
}
#endif

template <class Op>
void op_8888_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const Surface& s = *job.src;
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint32_t* __restrict out = reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x;
    const std::uint32_t* __restrict in =
        reinterpret_cast<const std::uint32_t*>(s.row(r.sy + row)) + r.sx;
    int w = r.w;
#if QV_BLIT_SSE2
    for (; w >= 4; w -= 4, in += 4, out += 4) store4(out, Op::apply(load4(in), load4(out)));
#endif
    while (w--) {
      *out = Op::apply(*in++, *out);
      ++out;
    }
    ++row;
  }
}

// A monochrome source reaches colour as the text colour (0 bits) or the background colour
// (1 bits) of the destination DC, then meets the destination.
template <class Op>
void op_mono_8888(const BlitJob& job, const Span& r) {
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
    // Single bits up to a byte boundary and after the last whole byte; eight pixels per source
    // byte between, written so that the compiler can spread a byte over vector lanes.
    while (w > 0 && (bit & 7) != 0) {
      std::uint32_t set = (in[bit >> 3] >> (7 - (bit & 7))) & 1u;
      *out = Op::apply(zero ^ (flip & (0u - set)), *out);
      ++out;
      ++bit;
      --w;
    }
#if QV_BLIT_AVX2
    if (w >= 8 && hasAvx2()) {
      const int done = monoBytesAvx2<Op>(out, in + (bit >> 3), w >> 3, zero, flip);
      out += done * 8;
      bit += unsigned(done) * 8;
      w -= done * 8;
    }
#endif
#if QV_BLIT_SSE2
    const BitLanes lanes;
    const __m128i vzero = _mm_set1_epi32(int(zero)), vflip = _mm_set1_epi32(int(flip));
    for (; w >= 8; w -= 8, bit += 8, out += 8) {
      __m128i first, second;
      lanes.expand(in[bit >> 3], first, second);
      store4(out, Op::apply(_mm_xor_si128(vzero, _mm_and_si128(vflip, first)), load4(out)));
      store4(out + 4, Op::apply(_mm_xor_si128(vzero, _mm_and_si128(vflip, second)), load4(out + 4)));
    }
#endif
    while (w >= 8) {
      const std::uint32_t byte = in[bit >> 3];
      for (int k = 0; k < 8; ++k) {
        std::uint32_t set = 0u - std::uint32_t((byte & (0x80u >> k)) != 0);
        out[k] = Op::apply(zero ^ (flip & set), out[k]);
      }
      out += 8;
      bit += 8;
      w -= 8;
    }
    while (w-- > 0) {
      std::uint32_t set = (in[bit >> 3] >> (7 - (bit & 7))) & 1u;
      *out = Op::apply(zero ^ (flip & (0u - set)), *out);
      ++out;
      ++bit;
    }
    ++row;
  }
}

void dstinvert_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(d.row(r.y + row)) + r.x;
    int w = r.w;
    while (w--) {
      *out = ~*out;
      ++out;
    }
    ++row;
  }
}

// Whole bytes at once, with the partial bytes at both ends of a row masked.
void dstinvert_mono(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  const int first = r.x, last = r.x + r.w - 1;
  const int b0 = first >> 3, b1 = last >> 3;
  const std::uint8_t m0 = std::uint8_t(0xFFu >> (first & 7));
  const std::uint8_t m1 = std::uint8_t(0xFFu << (7 - (last & 7)));
  int height = r.h;
  int row = 0;
  while (height--) {
    std::uint8_t* out = d.row(r.y + row);
    if (b0 == b1) {
      out[b0] ^= std::uint8_t(m0 & m1);
    } else {
      out[b0] ^= m0;
      for (int b = b0 + 1; b < b1; ++b) out[b] = std::uint8_t(~out[b]);
      out[b1] ^= m1;
    }
    ++row;
  }
}

// The rule for when a big fill streams is fillPixels32's, shared with DirectDraw and Direct3D.
void solid_8888(const BlitJob& job, const Span& r) {
  const Surface& d = *job.dst;
  fillPixels32(reinterpret_cast<std::uint32_t*>(d.row(r.y)) + r.x, d.pitch, r.w, r.h, job.pattern);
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
    {"mono_to_8888", 0xCC, false, true, Format::mono, Format::rgb32, op_mono_8888<Copy>},
    {"8888_to_mono", 0xCC, false, true, Format::rgb32, Format::mono, rgb32_to_mono},
    {"solid_8888", 0xF0, false, false, Format::rgb32, Format::rgb32, solid_8888},
    {"srcand_8888_8888", 0x88, false, true, Format::rgb32, Format::rgb32, op_8888_8888<And>},
    {"srcpaint_8888_8888", 0xEE, false, true, Format::rgb32, Format::rgb32, op_8888_8888<Or>},
    {"srcand_mono_8888", 0x88, false, true, Format::mono, Format::rgb32, op_mono_8888<And>},
    {"srcpaint_mono_8888", 0xEE, false, true, Format::mono, Format::rgb32, op_mono_8888<Or>},
    {"dstinvert_8888", 0x55, false, false, Format::rgb32, Format::rgb32, dstinvert_8888},
    {"dstinvert_mono", 0x55, false, false, Format::mono, Format::mono, dstinvert_mono},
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
  const FastPath* path = generalPathForced() ? nullptr : findFastPath(job);
  BlitPlan plan;
  if (path) {
    if (!planBlit(job, plan)) return RECT{};
    if (!plan.x.identity() || !plan.y.identity()) path = nullptr;
    else if (job.src && sameMemory(*job.src, *job.dst)) path = nullptr;
  }
  if (!path) {
    settleZero(*job.dst);
    return runGeneralBlit(job);
  }
  Span span{int(plan.x.dest(plan.x.j0)), int(plan.y.dest(plan.y.j0)), int(plan.x.j1 - plan.x.j0),
            int(plan.y.j1 - plan.y.j0),  int(plan.x.s0 + plan.x.j0),  int(plan.y.s0 + plan.y.j0)};
  if (job.dst->zeroPending) {
    // A blit that writes every pixel without reading them makes the clear unnecessary.
    const bool overwritesAll = !job.transparent && !ropUsesDest(job.rop) && span.x == 0 &&
                               span.y == 0 && span.w == job.dst->width && span.h == job.dst->height;
    if (overwritesAll)
      job.dst->zeroPending = false;
    else
      settleZero(*job.dst);
  }
  path->run(job, span);
  return plan.changed;
}

}  // namespace qvwin::gdi
