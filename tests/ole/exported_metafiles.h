// Metafiles exported by Inkscape and LibreOffice Draw (tests/fixtures/metafile/, made by
// tools/make-metafile-fixtures.py) and the exporter's own picture of each, with the measure
// the tests compare them by.
#pragma once

#include "ole/canvas.h"

#include <ostream>
#include <string>

struct ExportedMetafile {
  std::string exporter;  // "inkscape" or "libreoffice"
  std::string drawing;   // the drawing's name: "shapes", "text", ...
  std::string kind;      // "emf" or "wmf"
  int left = 0, top = 0;  // where the picture lies in the reference, pixels

  // fixtures\metafile\EXPORTER\FILE beside the test program.
  WString path() const;
  WString referencePath() const;
  std::string label() const { return exporter + "_" + drawing + "_" + kind; }
};

// For test names: the label, not the bytes.
inline void PrintTo(const ExportedMetafile& m, std::ostream* out) { *out << m.label(); }

// Every metafile of both exporters' placement lists.
std::vector<ExportedMetafile> exportedMetafiles();

// A picture drawn from an exported metafile, placed in its reference, and the reference.
struct Comparison {
  std::vector<std::uint32_t> picture, reference;
  int width = 0, height = 0;        // the picture's
  int refWidth = 0, refHeight = 0;  // the reference's
  int left = 0, top = 0;            // the picture in the reference
};

// The reference loaded; false when it cannot be read.
bool loadReference(const ExportedMetafile& metafile, Comparison& c);

// The share, in thousandths, of the picture's pixels (where it overlaps the reference) that
// disagree with the reference: a pixel agrees when its colour lies within the colours of the
// other picture's 3 x 3 pixels around its place (widened by 24 per channel), both ways. So
// anti-aliased and aliased edges, and edges half a pixel apart, agree; a missing fill, a
// shape out of place or a flipped picture do not.
int disagreementPerMille(const Comparison& c);

// The pixels within 64 per channel of colour: how many, and their bounding box in the
// reference's coordinates. Text is compared by this: its glyphs come from the fonts at hand,
// with other hinting and without anti-aliasing, so pixels do not line up, but a line of text
// must cover about as much, in about the same box.
struct Ink {
  long count = 0;
  RECT box{0, 0, -1, -1};
};
Ink pictureInk(const Comparison& c, std::uint32_t colour);
Ink referenceInk(const Comparison& c, std::uint32_t colour);

// The test's verdict on a picture drawn from metafile, with the figures measured printed:
// drawings without text disagree in at most 60 pixels in a thousand; each line of text's ink
// (its colour, within 64) covers 0.6 to 1.6 times the reference's pixels in a box whose edges
// are within 6 pixels of the reference's.
void expectLikeTheExportersPicture(const ExportedMetafile& metafile, const Comparison& c);
