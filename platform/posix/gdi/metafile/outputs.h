// Private to gdi/metafile: the outputs playback draws into.
#pragma once

#include "playback.h"

#include <utility>

namespace qvwin::metafile {

// Draws with GDI's calls on dc in device pixels (the caller has put dc in MM_TEXT with its
// origins at 0), shifted by offset. The objects it makes are deleted, and the DC's own ones
// reselected, when it goes. Clipping needs a memory DC: the pixels of its bitmap that a
// clipped drawing changed outside the clip are put back.
class GdiOutput final : public Output {
 public:
  GdiOutput(HDC dc, POINT offset);
  ~GdiOutput() override;
  GdiOutput(const GdiOutput&) = delete;
  GdiOutput& operator=(const GdiOutput&) = delete;

  // What dc holds now, as playback's starting attributes.
  static Attributes startingAttributes(HDC dc);

  void polyline(const std::vector<POINT>& points, const Attributes& a) override;
  void polygons(const std::vector<POINT>& points, const std::vector<INT>& counts,
                const Attributes& a) override;
  void shape(Shape kind, const RECT& box, SIZE corner, POINT start, POINT end,
             const Attributes& a) override;
  int text(POINT at, UINT options, const RECT* rect, const std::u16string& text,
           const std::vector<INT>& dx, const Attributes& a) override;
  void dib(const RECT& dest, int xSrc, int ySrc, int wSrc, int hSrc, const BITMAPINFO* info,
           const void* bits, UINT usage, DWORD rop, const Attributes& a) override;
  void patBlt(const RECT& dest, DWORD rop, const Attributes& a) override;
  void pixel(POINT at, COLORREF colour) override;

 private:
  void apply(const Attributes& a, bool withFont = false);
  POINT local(POINT p) const;
  // Runs draw, keeping what it changes inside a.clip; bounds (output pixels) holds everything
  // draw may change.
  template <typename Draw>
  void clipped(const Attributes& a, RECT bounds, Draw draw);
  void drawShape(Shape kind, POINT topLeft, POINT bottomRight, SIZE corner, POINT start,
                 POINT end);

  std::vector<std::uint32_t> before_, after_;  // rows of the bitmap around a clipped drawing

  HDC dc_;
  POINT offset_;
  HGDIOBJ originalPen_, originalBrush_, originalFont_;
  std::vector<std::pair<LOGPEN, HPEN>> pens_;
  std::vector<std::pair<LOGBRUSH, HBRUSH>> brushes_;
  std::vector<std::pair<LOGFONTW, HFONT>> fonts_;
};

// Draws nothing and keeps the union of what would be covered, in pixels.
class BoundsOutput final : public Output {
 public:
  bool any() const { return any_; }
  const RECT& bounds() const { return bounds_; }

  void polyline(const std::vector<POINT>& points, const Attributes& a) override;
  void polygons(const std::vector<POINT>& points, const std::vector<INT>& counts,
                const Attributes& a) override;
  void shape(Shape kind, const RECT& box, SIZE corner, POINT start, POINT end,
             const Attributes& a) override;
  int text(POINT at, UINT options, const RECT* rect, const std::u16string& text,
           const std::vector<INT>& dx, const Attributes& a) override;
  void dib(const RECT& dest, int xSrc, int ySrc, int wSrc, int hSrc, const BITMAPINFO* info,
           const void* bits, UINT usage, DWORD rop, const Attributes& a) override;
  void patBlt(const RECT& dest, DWORD rop, const Attributes& a) override;
  void pixel(POINT at, COLORREF colour) override;

 private:
  void add(LONG left, LONG top, LONG right, LONG bottom);
  void addPoints(const std::vector<POINT>& points, const Attributes& a);

  bool any_ = false;
  RECT bounds_{};
};

}  // namespace qvwin::metafile
