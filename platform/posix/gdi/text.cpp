// Text: fonts matched by fontconfig through cairo's toy font interface, glyphs drawn without
// anti-aliasing into a coverage mask, with GDI's alignment, opaque background and clipping.
#include "raster.h"

#include "../fill.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace qvwin::gdi {

namespace {

// Draws and measures UTF-16 text for device contexts. A drawing call first fills its opaque
// rectangle if asked, then measures the string on a scratch cairo context, lays it out from the
// reference point, draws the glyphs into a mask and composites that onto the target in the DC's
// colours. Measuring for the caller uses the same font selection and advances, so extents agree
// with text drawn without explicit spacing. Coordinates become device pixels on the way in and
// logical units again in results. The work is done under gdiMutex().
constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultCellHeight = 16;  // lfHeight 0

// The first conversion only returns the byte count, the second fills the string. A failed
// conversion gives an empty string.
std::string utf8(LPCWSTR text, int count) {
  if (count <= 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, count, out.data(), n, nullptr, nullptr);
  return out;
}

// Windows face names have no files here: the common ones go to fontconfig's generic families,
// any other name is asked for as it is (fontconfig substitutes when it has no such face).
std::string familyFor(const LOGFONTW& lf) {
  std::string face = utf8(lf.lfFaceName, lstrlenW(lf.lfFaceName));
  std::string lower = face;
  // Only the copy is lowered for the comparisons; fontconfig gets the name as it was spelled.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  static const char* const mono[] = {"courier",        "courier new", "terminal",    "fixedsys",
                                     "lucida console", "consolas",    "system fixed"};
  static const char* const serif[] = {"times new roman", "times",        "georgia", "roman",
                                      "ms serif",        "book antiqua", "garamond"};
  static const char* const sans[] = {
      "system",    "ms shell dlg", "ms shell dlg 2", "ms sans serif", "arial",
      "helvetica", "tahoma",       "verdana",        "segoe ui",      "microsoft sans serif"};
  for (const char* n : mono)
    if (lower == n) return "monospace";
  for (const char* n : serif)
    if (lower == n) return "serif";
  for (const char* n : sans)
    if (lower == n) return "sans-serif";
  if (!face.empty()) return face;
  // Pitch and family bits count only when the face name is empty.
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
    return "monospace";
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "serif";
  return "sans-serif";
}

// A font set up on a cairo context, with its metrics in device pixels.
struct FontSetup {
  // Distances from the baseline, up for ascent and down for descent; their sum is the cell height.
  double ascent = 0, descent = 0;
};

// Called for the measuring context and again for the mask's, with the same state, so that the
// measured advances fit the drawn glyphs. Without a font the zeroed LOGFONTW gives sans-serif,
// normal weight and the default height.
FontSetup selectFont(cairo_t* cr, const DcState& s) {
  LOGFONTW lf{};
  if (s.font) lf = s.font->log;
  std::string family = familyFor(lf);
  cairo_select_font_face(
      cr, family.c_str(), lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      lf.lfWeight >= FW_SEMIBOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  // A negative height is the character (em) height, a positive one the cell height.
  cairo_set_font_size(cr, 100);
  cairo_font_extents_t unit;
  cairo_font_extents(cr, &unit);
  // Measured at em size 100: ascent 90 and descent 25 give 1.15, so a cell height of 23 needs an
  // em of 20. The 1.2 serves fonts that report no height.
  const double cellPerEm = unit.height > 0 ? (unit.ascent + unit.descent) / 100 : 1.2;
  double height = std::fabs(double(lf.lfHeight)) * s.scaleY();
  double em =
      lf.lfHeight < 0 ? height : (lf.lfHeight > 0 ? height : kDefaultCellHeight) / cellPerEm;
  // Keeps the em above zero, so that the font matrix can be inverted, and limits the glyph size.
  em = std::clamp(em, 1.0, 4096.0);
  double sx = 1;
  if (lf.lfWidth != 0) {
    // lfWidth is the average character width.
    cairo_set_font_size(cr, em);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", &e);
    // The string has 52 letters. If they average 8 pixels and lfWidth comes to 12 device pixels,
    // sx is 1.5.
    double average = e.x_advance / 52;
    if (average > 0) sx = std::fabs(double(lf.lfWidth)) * s.scaleX() / average;
    // A font matrix cairo cannot invert puts its scaled font in an error state it never frees.
    sx = std::clamp(sx, 1.0 / 64, 64.0);
  }
  cairo_matrix_t m;
  // Replaces the sizes set for measuring. Only x is stretched, and the extents are read again for
  // the final matrix.
  cairo_matrix_init_scale(&m, em * sx, em);
  cairo_set_font_matrix(cr, &m);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  return FontSetup{fe.ascent, fe.descent};
}

// Advances of each character (one per UTF-16 unit, surrogate pairs counted on the first).
std::vector<double> advancesOf(cairo_t* cr, LPCWSTR text, int count, const INT* dx, double scaleX) {
  std::vector<double> out;
  for (int i = 0; i < count;) {
    // The drawing loop in ExtTextOutW() splits the text by the same test; the two must stay alike
    // because it looks advances up by text index.
    int units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count) ? 2 : 1;
    double advance;
    if (dx) {
      advance = 0;
      // Caller spacing is in logical units, and a pair takes the sum of its two entries.
      for (int k = 0; k < units; ++k) advance += dx[i + k] * scaleX;
    } else {
      std::string one = utf8(text + i, units);
      cairo_text_extents_t e;
      cairo_text_extents(cr, one.c_str(), &e);
      advance = e.x_advance;
    }
    out.push_back(advance);
    // The zero keeps one entry for each UTF-16 unit.
    if (units == 2) out.push_back(0);
    i += units;
  }
  return out;
}

// A scratch surface only for measuring.
struct Measure {
  // Must be declared before cr: members are initialised in this order, and the context is created
  // on the surface.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  ~Measure() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// A mapping mode can flip an axis, so the corners are sorted after conversion: (50, 80) and (10,
// 20) give {10, 20, 50, 80}.
RECT normalised(const DcState& s, const RECT& r) {
  POINT a = s.toDevice(r.left, r.top), b = s.toDevice(r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Rectangles that do not meet give an empty one rather than a negative size: left 30 and right 20
// become 30 and 30.
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// An opaque rectangle over the whole of a tracked bitmap (a frame's background): only what
// differs from the fill is written. False when the rectangle or the target is any other.
bool fillWholeBitmap(DeviceContext* dc, const Surface& target, const RECT& logical) {
  // The tests all come before the first write, so after false the bitmap is untouched and the
  // caller can fill it the ordinary way.
  if (dc->type != DeviceContext::Type::memory || target.format != Format::rgb32) return false;
  Damage* damage = dc->trackedDamage();
  if (!damage) return false;
  const RECT r = intersect(dc->clipBox(), normalised(dc->state, logical));
  const RECT whole{0, 0, target.width, target.height};
  if (r.left != whole.left || r.top != whole.top || r.right != whole.right ||
      r.bottom != whole.bottom)
    return false;
  const std::uint32_t colour = valueForColour(target, dc->state.bkColour);
  damage->fillWhole(colour, whole, [&](const RECT& p) {
    // p.left is added after the cast, so it counts 4-byte pixels and not bytes.
    fillPixels32(reinterpret_cast<std::uint32_t*>(target.row(p.top)) + p.left, target.pitch,
                 p.right - p.left, p.bottom - p.top, colour);
  });
  return true;
}

}  // namespace

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                        UINT c, const INT* lpDx) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Surface* target = dc->target();
  if (!target) return FALSE;
  // Null text is accepted with a count of zero, for calls that only fill the rectangle.
  if (c > 0 && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DcState& s = dc->state;
  RECT clip = dc->clipBox();
  RECT changed{0, 0, 0, 0};
  // Grows changed to the box round all that was drawn: {10, 10, 20, 20} and {15, 5, 40, 12} give
  // {10, 5, 40, 20}. The first piece replaces the empty start, which would otherwise pull in the
  // corner (0, 0).
  auto add = [&](const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (changed.left >= changed.right) {
      changed = r;
      return;
    }
    changed = RECT{std::min(changed.left, r.left), std::min(changed.top, r.top),
                   std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
  };

  if (lprect && (options & ETO_OPAQUE) && c == 0 && fillWholeBitmap(dc, *target, *lprect))
    return TRUE;
  if (lprect && (options & ETO_OPAQUE)) {
    // The rectangle takes the background colour whatever the background mode. Clipped first:
    // its sides may lie at the ends of the coordinate range.
    RECT r = intersect(clip, normalised(s, *lprect));
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    BlitJob job;
    job.dst = target;
    job.clip = clip;
    job.dx = r.left;
    job.dy = r.top;
    job.dw = r.right - r.left;
    job.dh = r.bottom - r.top;
    // The raster operation byte of PATCOPY: the result is the pattern alone, so the job needs no
    // source.
    job.rop = 0xF0;
    job.pattern = valueForColour(*target, s.bkColour);
    add(runBlit(job));
  }
  if (lprect && (options & ETO_CLIPPED)) clip = intersect(clip, normalised(s, *lprect));

  const int count = int(std::min<UINT>(c, 0x7FFFFFFF));
  if (count > 0) {
    Measure measure;
    FontSetup font = selectFont(measure.cr, s);
    std::vector<double> advances = advancesOf(measure.cr, lpString, count, lpDx, s.scaleX());
    double width = 0;
    for (double a : advances) width += a;

    const bool updateCp = s.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the DC's current position is used and x and y are ignored.
    POINT ref = updateCp ? s.toDevice(s.position.x, s.position.y) : s.toDevice(x, y);
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24) that of TA_BOTTOM (8),
    // so whole fields are compared, not single bits.
    const UINT horizontal = s.textAlign & (TA_LEFT | TA_RIGHT | TA_CENTER);
    const UINT vertical = s.textAlign & (TA_TOP | TA_BOTTOM | TA_BASELINE);
    double startX = horizontal == TA_CENTER ? -width / 2 : horizontal == TA_RIGHT ? -width : 0;
    // Offset of the baseline from the reference point, y growing downwards: ascent 12 and descent
    // 4 give 12 for top, -4 for bottom and 0 for baseline alignment.
    double baseline = vertical == TA_BASELINE ? 0
                      : vertical == TA_BOTTOM ? -font.descent
                                              : font.ascent;
    const double angle = (s.font ? s.font->log.lfEscapement : 0) / 10.0 * kPi / 180.0;

    // Everything is laid out along the baseline from the reference point, then turned.
    const double reach = width + font.ascent + font.descent + 2;
    // Converting a double beyond LONG's range is undefined, so values stop at 2^30 either way.
    auto fit = [](double v) { return LONG(std::clamp(v, -1073741824.0, 1073741824.0)); };
    RECT bounds{fit(std::floor(ref.x - reach)), fit(std::floor(ref.y - reach)),
                fit(std::ceil(ref.x + reach)), fit(std::ceil(ref.y + reach))};
    Mask mask(maskBox(bounds, clip));
    if (!mask.empty()) {
      cairo_t* cr = mask.cairo();
      // The returned metrics are ignored: the layout already rests on those from measuring.
      selectFont(cr, s);
      cairo_translate(cr, clampForCairo(ref.x), clampForCairo(ref.y));
      // Positive angles turn clockwise in cairo's y-down space, while lfEscapement counts
      // counter-clockwise.
      cairo_rotate(cr, -angle);
      if (s.bkMode == OPAQUE) {
        // One mask carries both parts: the background box at coverage kGap, then the glyphs over
        // it at full coverage.
        cairo_set_source_rgba(cr, 0, 0, 0, double(kGap) / 255.0);
        cairo_rectangle(cr, std::floor(startX), std::floor(baseline - font.ascent),
                        std::ceil(width), std::ceil(font.ascent + font.descent));
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
      }
      double pen = startX;
      for (int i = 0; i < count;) {
        int units = (lpString[i] >= 0xD800 && lpString[i] < 0xDC00 && i + 1 < count) ? 2 : 1;
        std::string glyph = utf8(lpString + i, units);
        // Only the drawn position is rounded; pen keeps its fraction. After three advances of 7.4
        // the next glyph stands at 22, where rounding each advance would give 21.
        cairo_move_to(cr, std::floor(pen + 0.5), std::floor(baseline + 0.5));
        cairo_show_text(cr, glyph.c_str());
        for (int k = 0; k < units; ++k) pen += advances[std::size_t(i + k)];
        i += units;
      }
      const LOGFONTW* lf = s.font ? &s.font->log : nullptr;
      if (lf && (lf->lfUnderline || lf->lfStrikeOut)) {
        // A fourteenth of the cell height, at least one pixel: 16 gives 1 and 28 gives 2.
        double thickness = std::max(1.0, std::floor((font.ascent + font.descent) / 14 + 0.5));
        if (lf->lfUnderline)
          cairo_rectangle(cr, startX, std::floor(baseline + font.descent / 2), width, thickness);
        if (lf->lfStrikeOut)
          cairo_rectangle(cr, startX, std::floor(baseline - font.ascent / 3), width, thickness);
        cairo_fill(cr);
      }
      // Text ignores the binary raster operation.
      Ink ink{valueForColour(*target, s.textColour), valueForColour(*target, s.bkColour),
              s.bkMode == OPAQUE, R2_COPYPEN};
      add(compositeMask(mask, *target, clip, ink));
    }
    // The current position moves past left-aligned text and back over right-aligned text.
    if (updateCp && horizontal != TA_CENTER) {
      const double along = horizontal == TA_RIGHT ? -width : width;
      // The step follows the turned baseline: at 90 degrees a width of 50 moves the position 50
      // pixels up, hence the minus for y.
      dc->state.position = s.toLogical(LONG(std::lround(ref.x + along * std::cos(angle))),
                                       LONG(std::lround(ref.y - along * std::sin(angle))));
    }
  }
  // One call covers fill and text; the rectangle is still empty if neither changed a pixel.
  dc->notify(changed);
  return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Must precede the cast, which would turn -1 into 4294967295.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  Guard guard(gdiMutex());
  DeviceContext* dc = lookupDC(hdc);
  if (!dc || !psizl || c < 0 || (c > 0 && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Measure measure;
  FontSetup font = selectFont(measure.cr, dc->state);
  double width = 0;
  // Without caller spacing the scale argument is not used, so 1 will do.
  for (double a : advancesOf(measure.cr, lpString, c, nullptr, 1)) width += a;
  // Back to logical units.
  psizl->cx = LONG(std::lround(width / dc->state.scaleX()));
  // Rounded up to whole pixels before scaling: 15.2 pixels count as 16, which is 8 logical units
  // at a scale of 2.
  psizl->cy = LONG(std::lround(std::ceil(font.ascent + font.descent) / dc->state.scaleY()));
  return TRUE;
}
