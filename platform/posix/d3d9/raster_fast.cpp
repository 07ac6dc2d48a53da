// The rasteriser's fast path: the saver's sprite quad, an axis-aligned strip of two triangles
// with one diffuse colour, u along x and v along y, drawn with stage 0's defaults, copied or
// blended SRCALPHA / INVSRCALPHA. Coverage and texel choice use the general path's set-up, so
// the pixels are the same.
#include "raster.h"
#include "raster_setup.h"
#include "../cpu.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define QV_D3D9_AVX2 1
#else
#define QV_D3D9_AVX2 0
#endif

namespace qvwin::d3d9 {

namespace {

bool handledState(const RasterState& s) {
  if (!s.texture) return false;
  if (s.colorOp != D3DTOP_MODULATE || s.colorArg1 != D3DTA_TEXTURE) return false;
  if (s.colorArg2 != D3DTA_CURRENT && s.colorArg2 != D3DTA_DIFFUSE) return false;
  if (s.alphaOp != D3DTOP_SELECTARG1 || s.alphaArg1 != D3DTA_TEXTURE) return false;
  if (s.addressU == D3DTADDRESS_BORDER || s.addressV == D3DTADDRESS_BORDER) return false;
  if ((s.colorWrite & 7) != 7 || s.cull == D3DCULL_CW) return false;
  if (!s.blend) return true;
  return s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA &&
         s.blendOp == D3DBLENDOP_ADD;
}

bool sameColour(const Vertex& a, const Vertex& b) {
  for (int c = 0; c < 4; ++c)
    if (a.color[c] != b.color[c]) return false;
  return true;
}

// Point sampling repeats texels when a sprite is scaled up, so each texel row is shaded once
// into entries, one per distinct texel of the row that the quad reads, and pixels only finish
// the blend. An entry holds four 16-bit lanes (b, g, r, x): blended, the colour lanes are
// modulated * alpha + 128 and x is 255 - alpha, so that a pixel is (entry + dest * x) / 255
// with modulateOver's rounding; copied, the low word is the pixel.
constexpr std::uint64_t kClearEntry = 0x00FF008000800080ull;  // a texel of alpha 0, blended
constexpr std::uint64_t kAlphaLane = 0xFFFF000000000000ull;

inline std::uint64_t blendEntry(std::uint32_t texel, std::uint32_t dr, std::uint32_t dg,
                                std::uint32_t db) {
  const std::uint64_t a = texel >> 24;
  const std::uint64_t r = mul255((texel >> 16) & 0xFF, dr) * a + 128;
  const std::uint64_t g = mul255((texel >> 8) & 0xFF, dg) * a + 128;
  const std::uint64_t b = mul255(texel & 0xFF, db) * a + 128;
  return b | g << 16 | r << 32 | (255 - a) << 48;
}

inline std::uint32_t finishBlend(std::uint64_t entry, std::uint32_t dest) {
  const std::uint32_t ia = std::uint32_t(entry >> 48);
  std::uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    std::uint32_t x = std::uint32_t((entry >> (16 * c)) & 0xFFFF) + ((dest >> (8 * c)) & 0xFF) * ia;
    out |= ((x + (x >> 8)) >> 8) << (8 * c);
  }
  return out;
}

// One triangle's half of the quad: its texel row per destination row, its entry slot per
// destination column, the texel column per slot, and the entries of the last row shaded.
struct Side {
  std::vector<int> rows, slots, sources;
  std::vector<std::uint64_t> entries;
  int slotCount = 0;
  bool contiguous = false;  // slot k reads texel column sources[0] + k
  int shadedRow = -1;
};

// Reused from quad to quad. Sized at once for the largest quad that the target can hold, so
// that a sprite growing later never makes a frame allocate.
struct Scratch {
  Side a, b;
  void reserveFor(std::size_t width, std::size_t height) {
    for (Side* side : {&a, &b}) {
      side->rows.reserve(height);
      side->slots.reserve(width);
      side->sources.reserve(width);
      side->entries.reserve(width);
    }
  }
};
Scratch& scratch() {
  static thread_local Scratch s;
  return s;
}

void mapColumns(Side& side, const Plane& u, double x0, double anyY, int width,
                const TextureView& tex, DWORD mode) {
  side.slots.resize(std::size_t(width));
  side.sources.resize(std::size_t(width));
  int n = 0;
  for (int i = 0; i < width; ++i) {
    const int column = texelIndex(u.at(x0 + i, anyY), tex.width, mode);
    if (n == 0 || side.sources[std::size_t(n - 1)] != column)
      side.sources[std::size_t(n++)] = column;
    side.slots[std::size_t(i)] = n - 1;
  }
  side.slotCount = n;
  side.contiguous = true;
  for (int k = 1; k < n && side.contiguous; ++k)
    side.contiguous = side.sources[std::size_t(k)] == side.sources[0] + k;
  side.entries.resize(std::size_t(n));
  side.shadedRow = -1;
}

struct Tint {
  std::uint32_t r, g, b, alphaFill;
};

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes: SSE2 is on every x86-64.
inline __m128i broadcastAlpha(__m128i lanes) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

// (x + (x >> 8)) >> 8, the rounding step of mul255 and modulateOver, equals (x * 257) >> 16
// for every 16-bit x: one multiply.
inline __m128i finish255(__m128i x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(257)); }

// The blend entries of two texels unpacked to 16 bits. The multiply by alpha gives 255 - alpha
// in the last lane too, with a factor of -1 there and kClearEntry's 255 added.
inline __m128i entryLanes(__m128i texels, __m128i tint) {
  const __m128i m = finish255(_mm_add_epi16(_mm_mullo_epi16(texels, tint), _mm_set1_epi16(128)));
  const __m128i factor = _mm_or_si128(broadcastAlpha(m), _mm_set1_epi64x(std::int64_t(kAlphaLane)));
  return _mm_add_epi16(_mm_mullo_epi16(m, factor), _mm_set1_epi64x(std::int64_t(kClearEntry)));
}

inline __m128i pairEntries(const std::uint64_t* entries, int a, int b) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + a)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + b)));
}

// Shades from entry k on; returns where it stopped, a few entries short of the end.
int shadeSse2(std::uint64_t* out, const std::uint32_t* texRow, const Side& side, const Tint& t,
              int k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tint = _mm_setr_epi16(short(t.b), short(t.g), short(t.r), 255, short(t.b),
                                      short(t.g), short(t.r), 255);
  const __m128i fill = _mm_set1_epi32(int(t.alphaFill));
  const int n = side.slotCount;
  const int* src = side.sources.data();
  auto shade4 = [&](__m128i texels) {
    texels = _mm_or_si128(texels, fill);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     entryLanes(_mm_unpacklo_epi8(texels, zero), tint));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2),
                     entryLanes(_mm_unpackhi_epi8(texels, zero), tint));
  };
  if (side.contiguous) {
    const std::uint32_t* first = texRow + src[0];
    for (; k + 4 <= n; k += 4) shade4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + k)));
  } else {
    for (; k + 4 <= n; k += 4)
      shade4(_mm_setr_epi32(int(texRow[src[k]]), int(texRow[src[k + 1]]), int(texRow[src[k + 2]]),
                            int(texRow[src[k + 3]])));
  }
  return k;
}

// Returns how many pixels it blended: all but the last few.
int blendSse2(std::uint32_t* dest, const std::uint64_t* entries, const int* slots, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i clear = _mm_set1_epi64x(std::int64_t(kClearEntry));
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i e01 = pairEntries(entries, slots[i], slots[i + 1]);
    const __m128i e23 = pairEntries(entries, slots[i + 2], slots[i + 3]);
    // Four transparent texels leave the pixels as they are (the top byte is not drawn).
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(e01, clear), _mm_cmpeq_epi16(e23, clear));
    if (_mm_movemask_epi8(same) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
    const __m128i x01 =
        _mm_add_epi16(e01, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), broadcastAlpha(e01)));
    const __m128i x23 =
        _mm_add_epi16(e23, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), broadcastAlpha(e23)));
    const __m128i out = _mm_and_si128(_mm_packus_epi16(finish255(x01), finish255(x23)), rgb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
  }
  return i;
}
#endif

#if QV_D3D9_AVX2
// The same arithmetic eight at a time where the processor has AVX2 (chosen at run time). The
// 256-bit unpacks and packs work within each 128-bit half, so the entries of pixels 0, 1, 4, 5
// and those of 2, 3, 6, 7 travel together to line up with the target's pixels.
#define QV_AVX2 __attribute__((target("avx2")))

QV_AVX2 inline __m256i broadcastAlpha8(__m256i lanes) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

QV_AVX2 inline __m256i finish255x8(__m256i x) {
  return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
}

QV_AVX2 inline __m256i entryLanes8(__m256i texels, __m256i tint) {
  const __m256i m =
      finish255x8(_mm256_add_epi16(_mm256_mullo_epi16(texels, tint), _mm256_set1_epi16(128)));
  const __m256i factor =
      _mm256_or_si256(broadcastAlpha8(m), _mm256_set1_epi64x(std::int64_t(kAlphaLane)));
  return _mm256_add_epi16(_mm256_mullo_epi16(m, factor),
                          _mm256_set1_epi64x(std::int64_t(kClearEntry)));
}

QV_AVX2 inline __m256i pairEntries8(const std::uint64_t* entries, const int* s, int a, int c) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(pairEntries(entries, s[a], s[a + 1])),
                                 pairEntries(entries, s[c], s[c + 1]), 1);
}

// Contiguous rows only, the common case of a sprite scaled up.
QV_AVX2 int shadeAvx2(std::uint64_t* out, const std::uint32_t* texRow, const Side& side,
                      const Tint& t) {
  if (!side.contiguous) return 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = _mm256_setr_epi16(short(t.b), short(t.g), short(t.r), 255, short(t.b),
                                         short(t.g), short(t.r), 255, short(t.b), short(t.g),
                                         short(t.r), 255, short(t.b), short(t.g), short(t.r), 255);
  const __m256i fill = _mm256_set1_epi32(int(t.alphaFill));
  const std::uint32_t* first = texRow + side.sources[0];
  const int n = side.slotCount;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i x =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + k)), fill);
    const __m256i lo = entryLanes8(_mm256_unpacklo_epi8(x, zero), tint);  // texels 0, 1, 4, 5
    const __m256i hi = entryLanes8(_mm256_unpackhi_epi8(x, zero), tint);  // texels 2, 3, 6, 7
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 4),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return k;
}

QV_AVX2 int blendAvx2(std::uint32_t* dest, const std::uint64_t* entries, const int* slots,
                      int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i clear = _mm256_set1_epi64x(std::int64_t(kClearEntry));
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // Gathered by hand: the gather instruction measured slower.
    const __m256i eA = pairEntries8(entries, slots + i, 0, 4);
    const __m256i eB = pairEntries8(entries, slots + i, 2, 6);
    const __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi16(eA, clear), _mm256_cmpeq_epi16(eB, clear));
    if (_mm256_movemask_epi8(same) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
    const __m256i xA = _mm256_add_epi16(
        eA, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), broadcastAlpha8(eA)));
    const __m256i xB = _mm256_add_epi16(
        eB, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), broadcastAlpha8(eB)));
    const __m256i out =
        _mm256_and_si256(_mm256_packus_epi16(finish255x8(xA), finish255x8(xB)), rgb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
  }
  return i;
}
#undef QV_AVX2

#endif

// Each width handles what it can and leaves the rest to the next narrower one.
template <bool Blend, bool Wide>
void shadeRow(Side& side, const std::uint32_t* texRow, const Tint& t) {
  std::uint64_t* out = side.entries.data();
  int k = 0;
  if constexpr (Blend) {
#if QV_D3D9_AVX2
    if constexpr (Wide) k = shadeAvx2(out, texRow, side, t);
#endif
#if defined(__SSE2__)
    k = shadeSse2(out, texRow, side, t, k);
#endif
  }
  const int* src = side.sources.data();
  for (; k < side.slotCount; ++k) {
    const std::uint32_t texel = texRow[src[k]] | t.alphaFill;
    out[k] = Blend ? blendEntry(texel, t.r, t.g, t.b) : modulateCopy(texel, t.r, t.g, t.b);
  }
}

template <bool Blend, bool Wide>
void fillSpan(std::uint32_t* dest, const std::uint64_t* entries, const int* slots, int count) {
  int i = 0;
  if constexpr (Blend) {
#if QV_D3D9_AVX2
    if constexpr (Wide) i = blendAvx2(dest, entries, slots, count);
#endif
#if defined(__SSE2__)
    i += blendSse2(dest + i, entries, slots + i, count - i);
#endif
    for (; i < count; ++i) {
      const std::uint64_t e = entries[slots[i]];
      if (e != kClearEntry) dest[i] = finishBlend(e, dest[i]);
    }
  } else {
    for (; i < count; ++i) dest[i] = std::uint32_t(entries[slots[i]]);
  }
}

// Blending reads the target, whose rows Clear last wrote and which are seldom in the nearest
// caches; a sprite's short rows a screen apart are no stream the hardware prefetcher follows,
// so the rows a little ahead are asked for here (a tenth of the sprites' time).
constexpr int kAhead = 2;
inline void prefetchRow(const std::uint32_t* row, int width) {
  for (int i = 0; i < width; i += 16) __builtin_prefetch(row + i, 1);
  __builtin_prefetch(row + width - 1, 1);
}

template <bool Blend, bool Wide>
void drawRows(const Target& t, const Snapped* p, std::int64_t x0, std::int64_t x1, std::int64_t y0,
              int height, const TextureView& tex, const Tint& tint) {
  Scratch& sc = scratch();
  const int width = int(x1 - x0);
  // Both halves read the same texels unless the two planes round apart.
  const bool sameColumns =
      sc.a.slotCount == sc.b.slotCount &&
      std::equal(sc.a.slots.begin(), sc.a.slots.end(), sc.b.slots.begin()) &&
      std::equal(sc.a.sources.begin(), sc.a.sources.begin() + sc.a.slotCount, sc.b.sources.begin());
  auto entriesFor = [&](Side& side, int texRow) -> const std::uint64_t* {
    if (side.shadedRow != texRow) {
      shadeRow<Blend, Wide>(side, tex.texels + std::ptrdiff_t(texRow) * tex.stride, tint);
      side.shadedRow = texRow;
    }
    return side.entries.data();
  };
  // The diagonal from the top-right to the bottom-left corner: the first triangle takes the
  // pixels strictly left of it, the second those on it and right of it. A row's split is the
  // first column where the edge function reaches zero, ceil(edge at column 0 / per column),
  // carried from row to row as an exact quotient and remainder.
  const std::int64_t perColumn = (p[2].y - p[1].y) * 256;  // > 0
  const std::int64_t perRow = (p[1].x - p[2].x) * 256;     // > 0: the edge falls by it
  const std::int64_t atZero = edgeAt(p[1], p[2], 0, y0 * 256);
  std::int64_t split = ceilDiv(atZero, perColumn);
  std::int64_t rest = split * perColumn - atZero;  // in [0, perColumn)
  const std::int64_t splitStep = perRow / perColumn, restStep = perRow % perColumn;
  for (int j = 0; j < height; ++j) {
    if (j > 0) {
      split -= splitStep;
      rest += restStep;
      if (rest >= perColumn) {
        rest -= perColumn;
        --split;
      }
    }
    const int left = int(std::clamp<std::int64_t>(split, x0, x1) - x0);
    std::uint32_t* row = t.pixels + (y0 + j) * t.stride + x0;
    if constexpr (Blend) {
      if (j == 0)
        for (int k = 0; k < kAhead && k < height; ++k) prefetchRow(row + k * t.stride, width);
      if (j + kAhead < height) prefetchRow(row + kAhead * t.stride, width);
    }
    const int rowA = sc.a.rows[std::size_t(j)], rowB = sc.b.rows[std::size_t(j)];
    if (left > 0) fillSpan<Blend, Wide>(row, entriesFor(sc.a, rowA), sc.a.slots.data(), left);
    if (left < width) {
      const std::uint64_t* e =
          sameColumns && rowB == sc.a.shadedRow ? sc.a.entries.data() : entriesFor(sc.b, rowB);
      fillSpan<Blend, Wide>(row + left, e, sc.b.slots.data() + left, width - left);
    }
  }
}

template <bool Blend>
void drawRowsFor(const RasterState& s, const Target& t, const Snapped* p, std::int64_t x0,
                 std::int64_t x1, std::int64_t y0, int height, const TextureView& tex,
                 const Tint& tint) {
#if QV_D3D9_AVX2
  if (!s.baselineSimd && hasAvx2()) {
    drawRows<Blend, true>(t, p, x0, x1, y0, height, tex, tint);
    return;
  }
#else
  (void)s;
#endif
  drawRows<Blend, false>(t, p, x0, x1, y0, height, tex, tint);
}

}  // namespace

bool drawQuadFast(const Target& t, const RasterState& s, D3DPRIMITIVETYPE type, const Vertex* v,
                  UINT count) {
  if (type != D3DPT_TRIANGLESTRIP || count != 2 || !handledState(s)) return false;
  Snapped p[4];
  for (int i = 0; i < 4; ++i)
    if (!snap(v[i], p[i])) return false;
  // Corners in the order top-left, top-right, bottom-left, bottom-right.
  if (p[0].x != p[2].x || p[1].x != p[3].x || p[0].y != p[1].y || p[2].y != p[3].y) return false;
  if (p[1].x <= p[0].x || p[2].y <= p[0].y) return false;
  for (int i = 1; i < 4; ++i)
    if (v[i].rhw != v[0].rhw || !sameColour(v[i], v[0])) return false;
  if (!std::isfinite(v[0].rhw)) return false;
  if (v[0].u != v[2].u || v[1].u != v[3].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;

  // Pixel centres inside: the top and left edges belong to the quad, the others do not.
  const std::int64_t x0 = std::max<std::int64_t>(ceilDiv(p[0].x, 256), s.clip.left);
  const std::int64_t x1 = std::min<std::int64_t>(ceilDiv(p[1].x, 256), s.clip.right);
  const std::int64_t y0 = std::max<std::int64_t>(ceilDiv(p[0].y, 256), s.clip.top);
  const std::int64_t y1 = std::min<std::int64_t>(ceilDiv(p[2].y, 256), s.clip.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  const int width = int(x1 - x0), height = int(y1 - y0);

  // The two triangles' planes, from the vertices in the order the general path takes them.
  const TextureView& tex = *s.texture;
  const Plane uA = planeThrough(p[0], p[1], p[2], v[0].u, v[1].u, v[2].u);
  const Plane uB = planeThrough(p[1], p[2], p[3], v[1].u, v[2].u, v[3].u);
  const Plane vA = planeThrough(p[0], p[1], p[2], v[0].v, v[1].v, v[2].v);
  const Plane vB = planeThrough(p[1], p[2], p[3], v[1].v, v[2].v, v[3].v);
  Scratch& sc = scratch();
  sc.reserveFor(std::size_t(std::max<LONG>(0, s.clip.right - s.clip.left)),
                std::size_t(std::max<LONG>(0, s.clip.bottom - s.clip.top)));
  const double anyY = double(y0), anyX = double(x0);  // the planes do not change along it
  mapColumns(sc.a, uA, double(x0), anyY, width, tex, s.addressU);
  mapColumns(sc.b, uB, double(x0), anyY, width, tex, s.addressU);
  sc.a.rows.resize(std::size_t(height));
  sc.b.rows.resize(std::size_t(height));
  for (int j = 0; j < height; ++j) {
    sc.a.rows[std::size_t(j)] = texelIndex(vA.at(anyX, double(y0 + j)), tex.height, s.addressV);
    sc.b.rows[std::size_t(j)] = texelIndex(vB.at(anyX, double(y0 + j)), tex.height, s.addressV);
  }

  const Tint tint{std::uint32_t(v[0].color[2]), std::uint32_t(v[0].color[1]),
                  std::uint32_t(v[0].color[0]), tex.opaque ? 0xFF000000u : 0};
  if (s.blend)
    drawRowsFor<true>(s, t, p, x0, x1, y0, height, tex, tint);
  else
    drawRowsFor<false>(s, t, p, x0, x1, y0, height, tex, tint);
  return true;
}

}  // namespace qvwin::d3d9
