// Raster pictures through gdk-pixbuf's loader, from memory, with transparency turned into a
// key colour that no opaque pixel has.
#include "ole_internal.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>

namespace qvwin::ole {

namespace {

struct Progress {
  bool tooLarge = false;
  std::vector<bool> rowsDrawn;  // rows the decoder has reported as done
};

// Called once the loader knows the size, before any pixel memory is taken: a picture too
// large is stopped here (a zero size tells the loader to allocate nothing more).
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  if (width <= 0 || height <= 0) {
    progress->tooLarge = true;  // nothing to show; the loader fails on its own
    return;
  }
  if (width > kMaxSide || height > kMaxSide || std::int64_t(width) * height > maxDecodedPixels()) {
    progress->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // Some decoders tell the size again for every piece they decode: only the first time counts.
  if (progress->rowsDrawn.size() != std::size_t(height))
    progress->rowsDrawn.assign(std::size_t(height), false);
}

void onAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& rows = static_cast<Progress*>(data)->rowsDrawn;
  for (gint r = std::max(0, y); r < y + height && std::size_t(r) < rows.size(); ++r)
    rows[std::size_t(r)] = true;
}

// gdk-pixbuf accepts some cut-short pictures and leaves the missing rows blank: a picture is
// taken only when every row was decoded. GIF frames may cover part of the picture; that
// decoder refuses cut-short data itself.
bool decodedWhole(GdkPixbufLoader* loader, const Progress& progress) {
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool gif = name && std::string(name) == "gif";
  g_free(name);
  if (gif) return true;
  for (bool done : progress.rowsDrawn)
    if (!done) return false;
  return !progress.rowsDrawn.empty();
}

bool copyPixels(GdkPixbuf* pixbuf, RasterImage& out) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return false;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (width <= 0 || height <= 0 || channels < (alpha ? 4 : 3)) return false;
  const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
  out.width = width;
  out.height = height;
  out.pixels.assign(std::size_t(width) * height, 0);
  std::vector<bool> transparent;
  if (alpha) transparent.assign(out.pixels.size(), false);
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    const guchar* row = bytes + std::size_t(y) * stride;
    std::uint32_t* target = out.pixels.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + std::size_t(x) * channels;
      target[x] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      if (alpha && p[3] < kAlphaThreshold) {
        transparent[std::size_t(y) * width + x] = true;
        anyTransparent = true;
      }
    }
  }
  if (!anyTransparent) return true;
  std::vector<bool> used(std::size_t(1) << 24, false);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    if (!transparent[i]) used[out.pixels[i]] = true;
  out.transparent = true;
  out.key = freeColour(used);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    if (transparent[i]) out.pixels[i] = out.key;
  return true;
}

}  // namespace

std::uint32_t freeColour(const std::vector<bool>& used) {
  constexpr std::uint32_t magenta = 0xFF00FF;
  if (!used[magenta]) return magenta;
  // An image has fewer than 2^24 pixels here, so some colour is always free.
  for (std::uint32_t c = 0xFFFFFF;; --c)
    if (!used[c]) return c;
}

bool decodeRaster(const unsigned char* data, std::size_t size, RasterImage& out) {
  out = RasterImage{};
  if (!data || size == 0) return false;
  if (!plausibleContainer(data, size)) return false;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (!loader) return false;
  Progress progress;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &progress);
  g_signal_connect(loader, "area-updated", G_CALLBACK(onAreaUpdated), &progress);
  GError* error = nullptr;
  // Fed in pieces so that a picture found too large is not fed further.
  constexpr std::size_t kPiece = 64 * 1024;
  bool fed = true;
  for (std::size_t at = 0; at < size && fed && !progress.tooLarge; at += kPiece)
    fed = gdk_pixbuf_loader_write(loader, data + at, std::min(kPiece, size - at), &error);
  if (error) g_clear_error(&error);
  // Closing reports a truncated or corrupt picture; it must be called in any case.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  bool ok = false;
  if (fed && closed && !progress.tooLarge && decodedWhole(loader, progress)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ok = pixbuf && copyPixels(pixbuf, out);
  }
  g_object_unref(loader);
  if (!ok) out = RasterImage{};
  return ok;
}

}  // namespace qvwin::ole
