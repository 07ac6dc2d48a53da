// The exported metafiles' list, their references and the comparison.
#include "ole/exported_metafiles.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each char becomes one wide character with no code page conversion, so this suits ASCII names
// only.
WString wide(const std::string& text) { return WString(text.begin(), text.end()); }

}  // namespace

WString ExportedMetafile::path() const {
  return besideProgram(wide("fixtures\\metafile\\" + exporter + "\\" + drawing + "." + kind));
}

WString ExportedMetafile::referencePath() const {
  return besideProgram(wide("fixtures\\metafile\\" + exporter + "\\" + drawing + ".bmp"));
}

std::vector<ExportedMetafile> exportedMetafiles() {
  std::vector<ExportedMetafile> out;
  for (const char* exporter : {"inkscape", "libreoffice"}) {
    const std::vector<unsigned char> bytes = readWholeFile(
        besideProgram(wide(std::string("fixtures\\metafile\\") + exporter + "\\placement.txt")));
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string file;
    int left, top;
    // An entry is a file name and two whole numbers separated by white space, so names cannot
    // contain spaces. Reading stops at the first entry that does not parse, and the entries after
    // it are not listed.
    while (lines >> file >> left >> top) {
      // Splits at the last dot: "shapes.emf 3 5" becomes drawing "shapes", kind "emf", left 3, top
      // 5.
      const std::size_t dot = file.rfind('.');
      out.push_back({exporter, file.substr(0, dot), file.substr(dot + 1), left, top});
    }
  }
  return out;
}

bool loadReference(const ExportedMetafile& metafile, Comparison& c) {
  // The bitmap is loaded as a DIB section, not converted to suit the display, and belongs to this
  // function, which deletes it once bitmapPixels has copied the pixels.
  HBITMAP reference = static_cast<HBITMAP>(LoadImageW(nullptr, metafile.referencePath().c_str(),
                                                      IMAGE_BITMAP, 0, 0,
                                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!reference) return false;
  c.reference = bitmapPixels(reference, c.refWidth, c.refHeight);
  DeleteObject(reference);
  c.left = metafile.left;
  c.top = metafile.top;
  return !c.reference.empty();
}

namespace {

// Whether pixel lies within the colours around (x, y) of pixels (w x h), widened by slack.
bool withinNeighbours(std::uint32_t pixel, const std::vector<std::uint32_t>& pixels, int w, int h,
                      int x, int y) {
  constexpr int slack = 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // The range starts inverted so that the first neighbour sets both ends. If the neighbours'
    // channel runs from 40 to 100, values from 16 to 124 pass.
    int low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int sx = x + dx, sy = y + dy;
        // Neighbours beyond the edge are skipped. Callers pass an (x, y) inside the picture, so at
        // least the centre pixel counts.
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        const int v = int(pixels[std::size_t(sy) * w + sx] >> shift & 0xFF);
        low = std::min(low, v);
        high = std::max(high, v);
      }
    const int v = int(pixel >> shift & 0xFF);
    if (v < low - slack || v > high + slack) return false;
  }
  return true;
}

// dx and dy shift the box, not the lookup, so ink found in a placed picture is reported in the
// reference's coordinates.
Ink inkIn(const std::vector<std::uint32_t>& pixels, int w, int h, int dx, int dy,
          std::uint32_t colour) {
  Ink ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * w + x];
      bool close = true;
      // All three channels must be close: for a channel of 0x20 (32), values 0 to 96 pass.
      for (int shift = 0; shift < 24; shift += 8)
        close &= std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 64;
      if (!close) continue;
      const LONG rx = x + dx, ry = y + dy;
      // The first matching pixel replaces the default box, whose left and top of 0 would otherwise
      // stick as minimums. Right and bottom are the last inked pixels themselves, not one past
      // them as is usual for a RECT.
      if (ink.count++ == 0) ink.box = RECT{rx, ry, rx, ry};
      ink.box.left = std::min(ink.box.left, rx);
      ink.box.top = std::min(ink.box.top, ry);
      ink.box.right = std::max(ink.box.right, rx);
      ink.box.bottom = std::max(ink.box.bottom, ry);
    }
  return ink;
}

}  // namespace

int disagreementPerMille(const Comparison& c) {
  long compared = 0, disagreeing = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const int rx = x + c.left, ry = y + c.top;
      // Picture pixels placed outside the reference are left out of both counts.
      if (rx < 0 || ry < 0 || rx >= c.refWidth || ry >= c.refHeight) continue;
      ++compared;
      const std::uint32_t ours = c.picture[std::size_t(y) * c.width + x] & 0xFFFFFF;
      const std::uint32_t theirs = c.reference[std::size_t(ry) * c.refWidth + rx] & 0xFFFFFF;
      // Both directions are needed. Where a thin line is missing from the picture, its paper
      // colour still occurs among the reference's neighbours, but the line's colour is not found
      // in the picture.
      if (!withinNeighbours(ours, c.reference, c.refWidth, c.refHeight, rx, ry) ||
          !withinNeighbours(theirs, c.picture, c.width, c.height, x, y))
        ++disagreeing;
    }
  // No overlap at all counts as full disagreement, so a picture placed wholly outside fails. The
  // division rounds down: 605 of 10000 gives 60, which still meets the limit of 60.
  return compared ? int(disagreeing * 1000 / compared) : 1000;
}

Ink pictureInk(const Comparison& c, std::uint32_t colour) {
  return inkIn(c.picture, c.width, c.height, c.left, c.top, colour);
}

Ink referenceInk(const Comparison& c, std::uint32_t colour) {
  return inkIn(c.reference, c.refWidth, c.refHeight, 0, 0, colour);
}

void expectLikeTheExportersPicture(const ExportedMetafile& metafile, const Comparison& c) {
  // Only the drawing named "text" is judged by its ink; every other drawing goes through the pixel
  // comparison and returns here.
  if (metafile.drawing != "text") {
    const int disagreeing = disagreementPerMille(c);
    std::printf("%s: %d x %d pixels, %d/1000 disagree\n", metafile.label().c_str(), c.width,
                c.height, disagreeing);
    EXPECT_LE(disagreeing, 60) << c.width << " x " << c.height << " pixels";
    return;
  }
  // The colours of the drawing's two lines of text.
  for (std::uint32_t colour : {0x102080u, 0xA02010u}) {
    const Ink ours = pictureInk(c, colour), theirs = referenceInk(c, colour);
    std::printf("%s: ink %06x: %ld pixels in (%ld,%ld)-(%ld,%ld), the exporter's %ld in "
                "(%ld,%ld)-(%ld,%ld)\n",
                metafile.label().c_str(), unsigned(colour), ours.count, long(ours.box.left),
                long(ours.box.top), long(ours.box.right), long(ours.box.bottom), theirs.count,
                long(theirs.box.left), long(theirs.box.top), long(theirs.box.right),
                long(theirs.box.bottom));
    // Without ink in the reference, zero would satisfy both ratio checks below. A failure here
    // leaves the function, so a later colour is not measured.
    ASSERT_GT(theirs.count, 0);
    // Multiplying by ten keeps the ratios in whole numbers: for 1000 reference pixels, 600 to 1600
    // pass.
    EXPECT_GE(ours.count * 10, theirs.count * 6);
    EXPECT_LE(ours.count * 10, theirs.count * 16);
    EXPECT_LE(std::abs(ours.box.left - theirs.box.left), 6);
    EXPECT_LE(std::abs(ours.box.top - theirs.box.top), 6);
    EXPECT_LE(std::abs(ours.box.right - theirs.box.right), 6);
    EXPECT_LE(std::abs(ours.box.bottom - theirs.box.bottom), 6);
  }
}
