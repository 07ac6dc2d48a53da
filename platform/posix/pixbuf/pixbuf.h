// Raster pictures decoded from memory by gdk-pixbuf's loader, for the OLE picture loader and
// the imaging component alike: container headers checked first, the size bounds applied before
// any pixel memory is taken, and a picture given only when every row of it was decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct _GdkPixbuf GdkPixbuf;

namespace qvwin::pixbuf {

// The largest raster picture decoded: qvwin::maxDecodedPixels() in all, whatever its shape (a
// panorama is as welcome as a square).
bool withinLimits(std::int64_t width, std::int64_t height);

// False for BMP, ICO and JPEG data whose headers cannot be right or that is cut short; true
// for those that may be and for every other format.
bool plausibleContainer(const unsigned char* data, std::size_t size);
// Whether the data starts with an icon or cursor directory (other formats can start like one).
bool looksLikeIco(const unsigned char* data, std::size_t size);

struct Unref {
  void operator()(GdkPixbuf* pixbuf) const;
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

struct Request {
  const char* loader = nullptr;  // a gdk-pixbuf module name ("jpeg", "png", ...); null: by content
  int width = 0;                 // the size to decode at, which only the JPEG module reaches
  int height = 0;                // without resampling; 0, 0: the picture's own
};

enum class Outcome {
  decoded,
  tooLarge,  // beyond the limits, known before its pixels were made
  failed,    // no loader, not a picture, cut short or corrupt
};

// The first frame of the picture, RGB or RGBA with 8 bits a sample. The limits apply to the
// picture's own size, whatever size is asked for.
Outcome load(const unsigned char* data, std::size_t size, const Request& request, Pixbuf& out);

// The size the loader reports before it makes any pixel, for the modules that stop there when
// asked for a zero size (JPEG, PNG, GIF, BMP, ICO, TIFF). False when it reports none.
bool probeSize(const unsigned char* data, std::size_t size, const char* loader, int& width, int& height);

// Whether gdk-pixbuf has a module of this name.
bool loaderAvailable(const char* name);

}  // namespace qvwin::pixbuf
