// The -fps overlay: the measurement over one-second intervals and a small built-in bitmap font,
// so the text needs no font server and looks the same on every display.
#include "overlay.h"

#include "display.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace qvwin::display {

namespace {

double clockSeconds(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost column: only the characters of the two
// lines; anything else is drawn as a blank.
struct Glyph {
  char c;
  std::uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

const Glyph* glyphOf(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

constexpr std::uint32_t kTextColour = 0x00FFFFFF;

std::uint32_t* row(const Frame& f, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(f.pixels) +
                                          std::ptrdiff_t(y) * f.stride);
}

}  // namespace

OverlayClock systemClock() {
  return {[] { return clockSeconds(CLOCK_MONOTONIC); },
          [] { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); }};
}

FrameRateOverlay::FrameRateOverlay(OverlayClock clock)
    : clock_(std::move(clock)), fpsLine_("FPS: --"), loadLine_("Load: --") {}

void FrameRateOverlay::countFrame() {
  double wall = clock_.wallSeconds();
  if (!started_) {
    // The first frame opens the first interval; the start-up before it is no frame time.
    started_ = true;
    intervalStartWall_ = wall;
    intervalStartCpu_ = clock_.cpuSeconds();
    return;
  }
  ++frames_;
  double elapsed = wall - intervalStartWall_;
  if (elapsed < 1.0) return;
  double cpu = clock_.cpuSeconds();
  char text[64];
  std::snprintf(text, sizeof text, "FPS: %.1f", double(frames_) / elapsed);
  fpsLine_ = text;
  std::snprintf(text, sizeof text, "Load: %.1f%%",
                std::max(0.0, cpu - intervalStartCpu_) / elapsed * 100.0);
  loadLine_ = text;
  frames_ = 0;
  intervalStartWall_ = wall;
  intervalStartCpu_ = cpu;
}

RECT FrameRateOverlay::draw(const Frame& f) {
  saved_ = {};
  under_.clear();
  if (!f.pixels || f.width <= 0 || f.height <= 0) return saved_;
  // About the size of a terminal's text on a full screen; a small preview gets the smallest.
  int scale = std::max(1, std::min(f.width, f.height) / 300);
  const std::string* lines[] = {&fpsLine_, &loadLine_};
  std::size_t longest = std::max(fpsLine_.size(), loadLine_.size());
  int pad = 3 * scale;
  int boxW = int(longest) * 6 * scale - scale + 2 * pad;
  int boxH = 2 * 7 * scale + 2 * scale + 2 * pad;
  int margin = 4 * scale;
  if (boxW + margin > f.width || boxH + margin > f.height) return saved_;
  RECT box{margin, f.height - margin - boxH, margin + boxW, f.height - margin};

  under_.resize(std::size_t(boxW) * std::size_t(boxH));
  for (int y = box.top; y < box.bottom; ++y) {
    std::uint32_t* p = row(f, y) + box.left;
    std::copy_n(p, boxW, under_.begin() + std::ptrdiff_t(y - box.top) * boxW);
    // Half brightness behind the text keeps it readable over bright sprites.
    for (int x = 0; x < boxW; ++x) p[x] = (p[x] >> 1) & 0x007F7F7F;
  }
  for (int line = 0; line < 2; ++line) {
    int top = box.top + pad + line * 9 * scale;
    int left = box.left + pad;
    for (char c : *lines[line]) {
      if (const Glyph* g = glyphOf(c)) {
        for (int gy = 0; gy < 7; ++gy)
          for (int gx = 0; gx < 5; ++gx) {
            if (!(g->rows[gy] & (0x10 >> gx))) continue;
            for (int sy = 0; sy < scale; ++sy) {
              std::uint32_t* p = row(f, top + gy * scale + sy) + left + gx * scale;
              std::fill_n(p, scale, kTextColour);
            }
          }
      }
      left += 6 * scale;
    }
  }
  saved_ = box;
  return box;
}

void FrameRateOverlay::restore(const Frame& f) {
  int w = saved_.right - saved_.left, h = saved_.bottom - saved_.top;
  if (w <= 0 || h <= 0 || !f.pixels || saved_.right > f.width || saved_.bottom > f.height) return;
  for (int y = 0; y < h; ++y)
    std::copy_n(under_.begin() + std::ptrdiff_t(y) * w, w, row(f, saved_.top + y) + saved_.left);
  saved_ = {};
}

}  // namespace qvwin::display
