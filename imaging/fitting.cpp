// Fitting to the screen: the size rule, orientation and the key-aware area average.
#include "imaging/fitting.h"

#include <algorithm>
#include <cmath>

namespace fitting {

// Returns non-positive sizes and pictures already within the bound untouched; otherwise one side
// is set to the bound and the other follows from the same factor, rounded to nearest. For 4000 x
// 3000 in 1920 x 1080 the products are 5,760,000 and 4,320,000, so height decides and the result
// is 1440 x 1080.
SIZE fittedSize(SIZE picture, SIZE bound) {
  if (picture.cx <= 0 || picture.cy <= 0 || bound.cx <= 0 || bound.cy <= 0) return picture;
  if (picture.cx <= bound.cx && picture.cy <= bound.cy) return picture;
  // The smaller factor of the two sides; compared as products so that no rounding picks it.
  const bool byWidth = std::int64_t(bound.cx) * picture.cy <= std::int64_t(bound.cy) * picture.cx;
  SIZE fitted;
  if (byWidth) {
    fitted.cx = bound.cx;
    fitted.cy = LONG((std::int64_t(picture.cy) * bound.cx + picture.cx / 2) / picture.cx);
  } else {
    fitted.cy = bound.cy;
    fitted.cx = LONG((std::int64_t(picture.cx) * bound.cy + picture.cy / 2) / picture.cy);
  }
  // Rounding can reach 0 on a very thin picture: 10000 x 1 in 1000 x 1000 gives a height of 6000 /
  // 10000 = 0, raised here to 1.
  fitted.cx = std::clamp<LONG>(fitted.cx, 1, bound.cx);
  fitted.cy = std::clamp<LONG>(fitted.cy, 1, bound.cy);
  return fitted;
}

SIZE screenBound() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

SIZE orientedSize(SIZE stored, int orientation) {
  return orientation >= 5 && orientation <= 8 ? SIZE{stored.cy, stored.cx} : stored;
}

// Walks the upright picture and looks up the stored pixel for each place, so every destination
// pixel is written exactly once. It needs a second buffer, because the lookups still read pixels
// that an in-place pass would have overwritten.
void orient(Pixels& pixels, int orientation) {
  if (orientation < 2 || orientation > 8 || pixels.data.empty()) return;
  const LONG w = pixels.width, h = pixels.height;  // as stored
  const SIZE upright = orientedSize(SIZE{w, h}, orientation);
  std::vector<std::uint32_t> out(pixels.data.size());
  for (LONG y = 0; y < upright.cy; ++y) {
    std::uint32_t* row = out.data() + std::size_t(y) * std::size_t(upright.cx);
    for (LONG x = 0; x < upright.cx; ++x) {
      // For orientations 5 to 8, y runs up to the stored width and x up to the stored height,
      // which keeps the swapped indexes in range. With 3 x 2 stored and orientation 6, the upright
      // 2 x 3 picture takes its top-left pixel from stored (0, 1).
      LONG sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                      // mirrored
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;      // turned half round
        case 4: sy = h - 1 - y; break;                      // mirrored upside down
        case 5: sx = y; sy = x; break;                      // transposed
        case 6: sx = y; sy = h - 1 - x; break;              // stored a quarter turn anticlockwise
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;      // transversed
        case 8: sx = w - 1 - y; sy = x; break;              // stored a quarter turn clockwise
      }
      row[x] = pixels.at(sx, sy);
    }
  }
  // Only now may the sides change: at() indexes with pixels.width, which had to stay the stored
  // width during the loop.
  pixels.data.swap(out);
  pixels.width = upright.cx;
  pixels.height = upright.cy;
}

namespace {

// The source pixels that one destination pixel covers along one axis, with their coverage.
struct Taps {
  std::vector<std::uint32_t> first;  // per destination pixel, the first source pixel
  // Holds one entry more than there are destination pixels, so the weights of pixel d run from
  // start[d] up to start[d + 1], the last pixel included.
  std::vector<std::uint32_t> start;  // per destination pixel, its first weight in weights
  std::vector<float> weights;
};

// Each weight is the covered length divided by step, so the weights of one destination pixel add
// up to about 1. Source 5 to destination 2 has step 2.5: pixel 0 takes source 0, 1, 2 with 0.4,
// 0.4, 0.2, and pixel 1 takes 2, 3, 4 with 0.2, 0.4, 0.4. The destination must be positive.
Taps tapsFor(LONG source, LONG destination) {
  Taps taps;
  taps.first.resize(std::size_t(destination));
  taps.start.resize(std::size_t(destination) + 1);
  const double step = double(source) / double(destination);
  for (LONG d = 0; d < destination; ++d) {
    const double from = d * step, to = std::min<double>(source, (d + 1) * step);
    const LONG first = LONG(std::floor(from));
    // A span ending exactly on a pixel boundary leaves out the pixel beyond it: to = 4.0 gives
    // last = 3.
    const LONG last = std::min<LONG>(source - 1, LONG(std::ceil(to)) - 1);
    taps.first[std::size_t(d)] = std::uint32_t(first);
    taps.start[std::size_t(d)] = std::uint32_t(taps.weights.size());
    for (LONG s = first; s <= std::max(first, last); ++s) {
      const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
      taps.weights.push_back(float(std::max(covered, 0.0) / step));
    }
  }
  taps.start[std::size_t(destination)] = std::uint32_t(taps.weights.size());
  return taps;
}

}  // namespace

Pixels areaAverage(const Pixels& source, SIZE size) {
  Pixels out;
  if (source.data.empty() || size.cx <= 0 || size.cy <= 0) return out;
  out.width = std::min(size.cx, source.width);
  out.height = std::min(size.cy, source.height);
  out.data.resize(std::size_t(out.width) * std::size_t(out.height));
  // The high byte is masked off here and on each source pixel below, so only the colour decides
  // whether a pixel matches a key. When both keys are equal, all their weight is counted under
  // topKey.
  const std::uint32_t topKey = source.at(0, 0) & 0xFFFFFF;
  const std::uint32_t bottomKey = source.at(0, source.height - 1) & 0xFFFFFF;
  const Taps columns = tapsFor(source.width, out.width), rows = tapsFor(source.height, out.height);

  // One row of sums at a time: red, green, blue and the weight of non-key pixels, then the
  // weights of the two keys.
  std::vector<float> sums(std::size_t(out.width) * 6);
  for (LONG y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (std::uint32_t r = rows.start[std::size_t(y)]; r < rows.start[std::size_t(y) + 1]; ++r) {
      const float rowWeight = rows.weights[r];
      const LONG sy = LONG(rows.first[std::size_t(y)] + (r - rows.start[std::size_t(y)]));
      const std::uint32_t* line = source.data.data() + std::size_t(sy) * std::size_t(source.width);
      for (LONG x = 0; x < out.width; ++x) {
        float* s = sums.data() + std::size_t(x) * 6;
        const std::uint32_t* p = line + columns.first[std::size_t(x)];
        for (std::uint32_t c = columns.start[std::size_t(x)]; c < columns.start[std::size_t(x) + 1]; ++c, ++p) {
          const float w = rowWeight * columns.weights[c];
          const std::uint32_t colour = *p & 0xFFFFFF;
          if (colour == topKey) {
            s[4] += w;
          } else if (colour == bottomKey) {
            s[5] += w;
          } else {
            s[0] += w * float(colour >> 16);
            s[1] += w * float(colour >> 8 & 0xFF);
            s[2] += w * float(colour & 0xFF);
            s[3] += w;
          }
        }
      }
    }
    std::uint32_t* target = out.data.data() + std::size_t(y) * std::size_t(out.width);
    for (LONG x = 0; x < out.width; ++x) {
      const float* s = sums.data() + std::size_t(x) * 6;
      // The two keys count together: 0.4 top, 0.2 bottom and 0.4 other gives topKey. An even split
      // falls through to the mean, so the division by s[3] below has a real weight under it.
      if (s[4] + s[5] > s[3]) {
        target[x] = s[4] >= s[5] ? topKey : bottomKey;
        continue;
      }
      // Dividing by the non-key weight keeps the key out of the mean: values 200 and 100 at weight
      // 0.25 each, beside 0.5 of key, give 75 / 0.5 = 150.
      auto channel = [&](int i) { return std::uint32_t(std::min(255.0f, s[i] / s[3] + 0.5f)); };
      std::uint32_t colour = channel(0) << 16 | channel(1) << 8 | channel(2);
      // A mean can land on a key by chance: one step of blue away, which no eye sees.
      if (colour == topKey || colour == bottomKey) {
        // With keys 0x10 and 0x11, a mean of 0x10 becomes 0x11, still a key, and then 0x12, which
        // differs from both.
        colour ^= 1;
        if (colour == topKey || colour == bottomKey) colour ^= 3;  // the other key: bit 1 instead
      }
      target[x] = colour;
    }
  }
  // A corner's block may be mostly other colours and average to something else, so the keys are
  // written back last.
  out.data[0] = topKey;
  out.data[std::size_t(out.height - 1) * std::size_t(out.width)] = bottomKey;
  return out;
}

namespace {

BITMAPINFO topDownInfo(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks GDI for rows from the top, matching Pixels; at 32 bits a row needs no
  // padding, so the vector serves directly as the DIB buffer.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

// The pixels in out count only when this returns true: its size and data are already set before
// GDI is asked for the rows.
bool readPixels(HBITMAP bitmap, Pixels& out) {
  BITMAP description{};
  if (!bitmap || !GetObjectW(bitmap, sizeof description, &description)) return false;
  const LONG width = description.bmWidth;
  const LONG height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
  if (width <= 0 || height <= 0) return false;
  out.width = width;
  out.height = height;
  out.data.assign(std::size_t(width) * std::size_t(height), 0);
  BITMAPINFO info = topDownInfo(width, height);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  const int lines = GetDIBits(screen, bitmap, 0, UINT(height), out.data.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GDI does not define the fourth byte of a 32-bit BI_RGB pixel, so it is cleared to leave plain
  // colours.
  for (std::uint32_t& p : out.data) p &= 0xFFFFFF;
  return lines == int(height);
}

// The data must hold width * height pixels, since SetDIBits reads that many without knowing the
// vector's length.
HBITMAP bitmapFromPixels(const Pixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  BITMAPINFO info = topDownInfo(pixels.width, pixels.height);
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP result = CreateCompatibleBitmap(screen, int(pixels.width), int(pixels.height));
  // A copy of fewer rows than asked counts as failure, and the bitmap is deleted so that the
  // caller gets a complete one or null.
  if (result && SetDIBits(screen, result, 0, UINT(pixels.height), pixels.data.data(), &info, DIB_RGB_COLORS) !=
                    int(pixels.height)) {
    DeleteObject(result);
    result = nullptr;
  }
  ReleaseDC(nullptr, screen);
  return result;
}

}  // namespace fitting
