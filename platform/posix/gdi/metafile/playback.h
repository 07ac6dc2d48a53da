// Private to gdi/metafile: the state a metafile's records change (mapping, attributes,
// objects, position) and the outputs its drawing goes to: GDI itself, or a measure of the
// picture's bounds.
#pragma once

#include "../../include/qvwin/gdi.h"
#include "../../include/qvwin/kernel.h"
#include "../../include/qvwin/metafile.h"
#include "../../include/qvwin/user.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvwin::metafile {

// Device coordinates and advances are held within +-2^29: far outside any surface, and the
// difference of two, or one less the origin of the part of the DC being drawn, fits a LONG.
constexpr LONG kDeviceLimit = LONG(1) << 29;

// A DC's window and viewport in the terms of GDI's mapping modes. Extents are doubles so that
// a reference device of any resolution maps exactly; at 96 dpi the numbers are GDI's own.
struct Mapping {
  int mode = MM_TEXT;
  double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
  double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
  double pixelsPerInchX = 96, pixelsPerInchY = 96;  // for the fixed modes

  void setMode(int mode);
  void setWindowExt(double x, double y);
  void setViewportExt(double x, double y);
  void toDevice(double x, double y, double& dx, double& dy) const;
  void fixIsotropic();
};

// Scale and offset from the mapping's device space to the pixels drawn into.
struct Placement {
  double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
  bool identity() const { return scaleX == 1 && scaleY == 1 && offsetX == 0 && offsetY == 0; }
};

// Where drawing may land, in output pixels: a mask over a rectangle. Outside the rectangle
// nothing is inside.
struct ClipMask {
  RECT box{};  // the pixels the mask covers
  std::vector<std::uint8_t> inside;  // one byte per pixel of box, rows top-down

  bool contains(LONG x, LONG y) const {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
           inside[std::size_t(y - box.top) * std::size_t(box.right - box.left) +
                  std::size_t(x - box.left)];
  }
};

// Figures in output pixels: counts[i] points each, one after the other.
struct Figures {
  std::vector<POINT> points;
  std::vector<INT> counts;
  bool empty() const { return counts.empty(); }
};

// How a new clip region combines with the one in force, as the records give it.
constexpr int kRegionAnd = 1, kRegionOr = 2, kRegionXor = 3, kRegionDiff = 4, kRegionCopy = 5;

// A mask covering box: the area of figures under the fill mode (ALTERNATE or WINDING).
ClipMask maskOf(const RECT& box, const Figures& figures, int fillMode);
// current combined with next by a region mode; a null current, and a null result, are the
// whole box. Both cover the same box.
std::shared_ptr<const ClipMask> combine(const std::shared_ptr<const ClipMask>& current,
                                        ClipMask next, int mode);

// What the output needs to draw one primitive, in device pixels.
struct Attributes {
  LOGPEN pen{PS_SOLID, {0, 0}, 0};  // width in pixels
  LOGBRUSH brush{BS_SOLID, 0xFFFFFF, 0};
  LOGFONTW font{};  // height and width in pixels
  COLORREF bkColour = 0xFFFFFF;
  COLORREF textColour = 0;
  int bkMode = OPAQUE;
  int polyFillMode = ALTERNATE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  UINT textAlign = TA_LEFT | TA_TOP;
  const ClipMask* clip = nullptr;  // null: drawing is not clipped
};

enum class Shape { rectangle, roundRect, ellipse, arc, pie, chord };

class Output {
 public:
  virtual ~Output() = default;
  virtual void polyline(const std::vector<POINT>& points, const Attributes& a) = 0;
  // One or more closed polygons, filled together.
  virtual void polygons(const std::vector<POINT>& points, const std::vector<INT>& counts,
                        const Attributes& a) = 0;
  // box for every shape; corner for roundRect; start and end for the arcs.
  virtual void shape(Shape kind, const RECT& box, SIZE corner, POINT start, POINT end,
                     const Attributes& a) = 0;
  // Returns the advance of the text in pixels.
  virtual int text(POINT at, UINT options, const RECT* rect, const std::u16string& text,
                   const std::vector<INT>& dx, const Attributes& a) = 0;
  // A DIB into the destination (left, top, signed width and height), as StretchDIBits.
  virtual void dib(const RECT& dest, int xSrc, int ySrc, int wSrc, int hSrc,
                   const BITMAPINFO* info, const void* bits, UINT usage, DWORD rop,
                   const Attributes& a) = 0;
  virtual void patBlt(const RECT& dest, DWORD rop, const Attributes& a) = 0;
  virtual void pixel(POINT at, COLORREF colour) = 0;
};

// A metafile's object: what its creation record described, in logical units.
struct MetaObject {
  enum class Kind { pen, brush, font, other } kind = Kind::other;
  LOGPEN pen{};
  LOGBRUSH brush{};
  LOGFONTW font{};
};

// Where playback starts: the mapping, the placement of its device space, the attributes and
// objects in force, and how many objects the metafile may hold.
struct Start {
  Mapping mapping;
  Placement placement;
  Attributes attributes;  // with the pen and font in logical units of the mapping
  std::size_t objectSlots = 0;
  RECT area{};  // the output pixels that clip regions are made over; empty: no clipping
};

// Applies records to the state and sends their drawing to the output.
class Playback {
 public:
  Playback(Output& output, const Start& start);

  // Mapping.
  void setMapMode(int mode);
  void setWindowOrg(double x, double y);
  void setWindowExt(double x, double y);
  void setViewportOrg(double x, double y);
  void setViewportExt(double x, double y);
  void offsetWindowOrg(double dx, double dy);
  void offsetViewportOrg(double dx, double dy);
  void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  // Enhanced metafiles only: the transform (eM11, eM12, eM21, eM22, eDx, eDy) applied before
  // the mapping. One that cannot be inverted is refused (false) and changes nothing.
  bool setWorldTransform(const double m[6]);
  bool modifyWorldTransform(const double m[6], DWORD mode);

  // Attributes.
  void saveDC();
  void restoreDC(int which);
  void setBkColour(COLORREF c) { state_.attributes.bkColour = c & 0xFFFFFF; }
  void setTextColour(COLORREF c) { state_.attributes.textColour = c & 0xFFFFFF; }
  void setBkMode(int mode);
  void setPolyFillMode(int mode);
  void setRop2(int rop2);
  void setStretchMode(int mode);
  void setTextAlign(UINT align) { state_.attributes.textAlign = align; }
  void setArcDirection(int direction);

  // Objects. Slots past the metafile's table, or empty ones, are ignored.
  std::size_t slots() const { return slots_; }
  bool slotFree(std::size_t slot) const { return slot < slots_ && !objects_.count(slot); }
  void create(std::size_t slot, const MetaObject& object);
  void select(std::size_t slot);
  void selectStock(int stockIndex);
  void remove(std::size_t slot);

  // Paths: between beginPath and endPath drawing adds figures to the path instead of drawing.
  void beginPath();
  void endPath() { inPath_ = false; }
  void abortPath();
  void closeFigure();
  void fillPath();
  void strokePath();
  void strokeAndFillPath();
  void selectClipPath(int mode);

  // Clipping, kept with the rest of the state by saveDC and restoreDC.
  void intersectClipRect(double l, double t, double r, double b);
  void excludeClipRect(double l, double t, double r, double b);
  // Rectangles in the reference device's pixels; none with kRegionCopy lifts the clip.
  void selectClipRects(const std::vector<RECT>& rects, int mode);

  // Drawing, in logical units.
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void polyline(const std::vector<POINT>& points);
  void polylineTo(const std::vector<POINT>& points);
  void polygons(const std::vector<POINT>& points, const std::vector<INT>& counts);
  // Cubic Bezier curves: a start point, then three points per curve.
  void polyBezier(const std::vector<POINT>& points);
  // From the current position: three points per curve.
  void polyBezierTo(const std::vector<POINT>& points);
  void shape(Shape kind, double l, double t, double r, double b, double cornerW = 0,
             double cornerH = 0, double x1 = 0, double y1 = 0, double x2 = 0, double y2 = 0);
  void text(double x, double y, UINT options, const RECT* rect, const std::u16string& text,
            const std::vector<INT>& dx);
  void dib(double xDest, double yDest, double wDest, double hDest, int xSrc, int ySrc, int wSrc,
           int hSrc, const BITMAPINFO* info, const void* bits, UINT usage, DWORD rop);
  void patBlt(double x, double y, double w, double h, DWORD rop);
  void pixel(double x, double y, COLORREF colour);

 private:
  struct State {
    Mapping mapping;
    double world[6] = {1, 0, 0, 1, 0, 0};
    Attributes attributes;  // pen width and font size still logical
    double positionX = 0, positionY = 0;
    std::shared_ptr<const ClipMask> clip;
  };

  POINT device(double x, double y) const;
  void deviceExact(double x, double y, double& dx, double& dy) const;
  std::vector<POINT> device(const std::vector<POINT>& points) const;
  double scaleX() const;
  double scaleY() const;
  // Whether the world transform and mapping keep rectangles upright.
  bool axisAligned() const;
  Attributes forOutput() const;
  // The outline of a shape in output pixels, as a figure; closed unless kind is an arc.
  std::vector<POINT> outline(Shape kind, double l, double t, double r, double b, double cornerW,
                             double cornerH, double x1, double y1, double x2, double y2) const;
  // Bezier curves from a device start point, flattened into output pixels.
  void flattenBeziers(double startX, double startY, const std::vector<POINT>& points,
                      std::vector<POINT>& out) const;
  // Path building.
  void pathMoveTo(double x, double y);
  void pathAppend(const std::vector<POINT>& devicePoints, bool startsFigure);
  void pathAddClosed(const std::vector<POINT>& devicePoints);
  // The path's figures, emptied out of it; for a stroke, closed figures end at their start.
  Figures takePath(bool forFill);
  void clipTo(const Figures& figures, int fillMode, int mode);

  Output& output_;
  Placement placement_;
  RECT area_{};
  State state_;
  std::vector<State> saved_;
  // Only the objects that exist: a header may claim 65,535 slots for a file of a few records.
  std::size_t slots_ = 0;
  std::unordered_map<std::size_t, MetaObject> objects_;
  // The path being built (device points) and whether its last figure is still open.
  bool inPath_ = false;
  bool figureOpen_ = false;
  Figures path_;
  std::vector<bool> closed_;  // per figure
};

// Records of each kind of metafile. The checks accept only data whose records lie inside it;
// playing rechecks every record's parameters against its size.
bool validWindowsMetafile(const std::vector<unsigned char>& bytes, std::size_t& objectSlots);
void playWindowsMetafile(const std::vector<unsigned char>& bytes, Playback& playback);

struct EnhancedHeader {
  RECTL frame{};      // 0.01 mm
  SIZE device{};      // pixels of the reference device
  SIZE millimetres{};
  std::size_t objectSlots = 0;
};
bool validEnhancedMetafile(const std::vector<unsigned char>& bytes, EnhancedHeader& header);
void playEnhancedMetafile(const std::vector<unsigned char>& bytes, Playback& playback);

// The DIBs of records. dibInfoSize: the bytes of the header and colour table at info, or 0
// when they do not fit in available bytes or describe a DIB the layer does not draw.
// dibBitsFit: whether the pixels of that DIB fit in bitsSize bytes.
std::size_t dibInfoSize(const unsigned char* info, std::size_t available, UINT usage);
bool dibBitsFit(const unsigned char* info, std::size_t bitsSize);
// The colour of the first pixel of a DIB whose info and bits were checked: what a pattern
// brush made from it is drawn with.
COLORREF dibFirstColour(const unsigned char* info, const unsigned char* bits, UINT usage);

}  // namespace qvwin::metafile
