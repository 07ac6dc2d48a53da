// The plot of docs/performance.md, drawn with cairo: linear axes from zero, so that a cost that
// grows with the pixel count shows as a straight line through the origin.
#include "plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {

constexpr int kWidth = 1040, kHeight = 560;
// The wide right margin holds the legend. The plot area left over is 620 by 450 pixels.
constexpr double kLeft = 80, kRight = 340, kTop = 50, kBottom = 60;

struct Colour {
  double r, g, b;
};
// Assigned by the position of a line in the list, starting again after the sixth.
constexpr Colour kPalette[] = {{0.2, 0.2, 0.2}, {0.12, 0.47, 0.71}, {0.84, 0.15, 0.16},
                               {0.17, 0.63, 0.17}, {1.0, 0.5, 0.05},  {0.58, 0.4, 0.74}};

// A round step for about n ticks over 0..top.
double tickStep(double top, int n) {
  // Rounds top / n up to 1, 2, 2.5, 5 or 10 times a power of ten, so there are at most about n
  // steps. For top = 8.2944 and n = 6, raw is 1.38 and power 1, which gives a step of 2. The
  // logarithm needs top above zero.
  double raw = top / n, power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

// Here y is the baseline, and alignX is 0 for left, 0.5 for centred and 1 for right. The extents
// depend on the current font size, so set that first.
void text(cairo_t* cr, double x, double y, const std::string& s, double alignX) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.width * alignX - e.x_bearing, y);
  cairo_show_text(cr, s.c_str());
}

}  // namespace

// Finds the data range first, since every coordinate depends on it, then draws grid, frame,
// captions and series in that order, so the data lies on top. Each line needs as many y as x
// values. It also returns false, without touching the file, when no point gives a positive range
// on both axes.
bool writePlot(const std::string& pngPath, const std::string& title, const std::vector<PlotLine>& lines) {
  double maxX = 0, maxY = 0;
  for (const PlotLine& l : lines)
    for (std::size_t i = 0; i < l.x.size(); ++i)
      if (l.y[i] >= 0) {
        maxX = std::max(maxX, l.x[i]);
        maxY = std::max(maxY, l.y[i]);
      }
  if (maxX <= 0 || maxY <= 0) return false;
  const double stepX = tickStep(maxX, 6), stepY = tickStep(maxY, 6);
  // Both axes end on a whole tick: 8.2944 with a step of 2 ends at 10. The extra 5 percent keeps
  // the highest point off the top edge: 19.5 with a step of 5 ends at 25, not 20.
  const double topX = std::ceil(maxX / stepX) * stepX, topY = std::ceil(maxY * 1.05 / stepY) * stepY;
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  auto px = [&](double x) { return kLeft + x / topX * plotW; };
  // Cairo's y grows downwards, so the value is subtracted from the bottom edge: zero lands at 500
  // and topY at 50.
  auto py = [&](double y) { return kTop + plotH - y / topY * plotH; };

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  // Grid and tick labels.
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, 1);
  char label[32];
  // The half step of slack keeps the last tick when repeated addition lands slightly above topX.
  for (double x = 0; x <= topX + stepX / 2; x += stepX) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    // A line one pixel wide is sharp only when centred on a pixel, hence the rounding plus a half.
    cairo_move_to(cr, std::round(px(x)) + 0.5, kTop);
    cairo_line_to(cr, std::round(px(x)) + 0.5, kTop + plotH);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::snprintf(label, sizeof label, "%g", x);
    text(cr, px(x), kTop + plotH + 18, label, 0.5);
  }
  for (double y = 0; y <= topY + stepY / 2; y += stepY) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, kLeft, std::round(py(y)) + 0.5);
    cairo_line_to(cr, kLeft + plotW, std::round(py(y)) + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::snprintf(label, sizeof label, "%g", y);
    text(cr, kLeft - 8, py(y) + 4, label, 1.0);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, plotW, plotH);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 13);
  text(cr, kLeft + plotW / 2, kHeight - 18, "screen size (megapixels): 1280x720, 1920x1080, 3840x2160", 0.5);
  // The caption is drawn around a moved and turned origin. Without the restore, everything after
  // it would be turned too.
  cairo_save(cr);
  cairo_translate(cr, 22, kTop + plotH / 2);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, 0, 0, "milliseconds per frame", 0.5);
  cairo_restore(cr);
  cairo_set_font_size(cr, 15);
  text(cr, kLeft + plotW / 2, 28, title, 0.5);

  // The lines, their points and the legend.
  cairo_set_font_size(cr, 12);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const PlotLine& l = lines[n];
    const Colour c = kPalette[n % (sizeof kPalette / sizeof kPalette[0])];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 2);
    const double dash[] = {6, 4};
    // A dash count of zero means a solid line.
    cairo_set_dash(cr, dash, l.dashed ? 2 : 0, 0);
    bool started = false;
    for (std::size_t i = 0; i < l.x.size(); ++i) {
      // A point left out does not break the line: its neighbours are joined directly.
      if (l.y[i] < 0) continue;
      if (started)
        cairo_line_to(cr, px(l.x[i]), py(l.y[i]));
      else
        cairo_move_to(cr, px(l.x[i]), py(l.y[i]));
      started = true;
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    for (std::size_t i = 0; i < l.x.size(); ++i) {
      if (l.y[i] < 0) continue;
      // An arc is joined to the current point if there is one. The stroke above and the fill below
      // clear the path, so each marker stands alone.
      cairo_arc(cr, px(l.x[i]), py(l.y[i]), 3.5, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    const double ly = kTop + 14 + 22 * double(n), lx = kLeft + plotW + 16;
    cairo_set_dash(cr, dash, l.dashed ? 2 : 0, 0);
    cairo_move_to(cr, lx, ly - 4);
    cairo_line_to(cr, lx + 26, ly - 4);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, lx + 32, ly, l.title, 0);
  }

  cairo_destroy(cr);
  // The surface holds its own reference and outlives the context. The status must be taken before
  // the surface is destroyed.
  cairo_status_t status = cairo_surface_write_to_png(surface, pngPath.c_str());
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace bench
