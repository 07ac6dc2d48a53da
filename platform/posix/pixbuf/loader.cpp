// gdk-pixbuf's loader driven from memory: fed in pieces so that a picture found too large is
// fed no further, its size bounded before pixel memory is taken, its rows tracked.
#include "pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvwin::pixbuf {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

struct Progress {
  const Request* request = nullptr;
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
  if (!withinLimits(width, height)) {
    progress->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  const Request& request = *progress->request;
  if (request.width > 0 && request.height > 0) {
    gdk_pixbuf_loader_set_size(loader, request.width, request.height);
    height = request.height;
  }
  // Some decoders tell the size again for every piece they decode: only the first time counts.
  if (progress->rowsDrawn.size() != std::size_t(height)) progress->rowsDrawn.assign(std::size_t(height), false);
}

void onAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& rows = static_cast<Progress*>(data)->rowsDrawn;
  for (gint r = std::max(0, y); r < y + height && std::size_t(r) < rows.size(); ++r) rows[std::size_t(r)] = true;
}

// GIF frames may cover part of the picture, and the AVIF module (libavif's) reports no rows at
// all; both refuse cut-short data themselves.
bool rowsUntracked(GdkPixbufLoader* loader) {
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool untracked = name && (std::string(name) == "gif" || std::string(name) == "avif");
  g_free(name);
  return untracked;
}

// gdk-pixbuf accepts some cut-short pictures and leaves the missing rows blank: a picture is
// taken only when every row was decoded.
bool decodedWhole(GdkPixbufLoader* loader, const Progress& progress) {
  if (rowsUntracked(loader)) return true;
  for (bool done : progress.rowsDrawn)
    if (!done) return false;
  return !progress.rowsDrawn.empty();
}

GdkPixbufLoader* newLoader(const char* name) {
  if (!name) return gdk_pixbuf_loader_new();
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, &error);
  if (error) g_clear_error(&error);
  return loader;
}

struct Probe {
  bool told = false;
  int width = 0;
  int height = 0;
};

void onProbeSize(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (probe->told) return;
  probe->told = true;
  probe->width = width;
  probe->height = height;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Feeds the data in pieces while `more()` holds, then closes the loader, as must be done in any
// case; false when the loader refused a piece or the picture at its close.
template <typename More>
bool feedAndClose(GdkPixbufLoader* loader, const unsigned char* data, std::size_t size, More more) {
  GError* error = nullptr;
  bool fed = true;
  for (std::size_t at = 0; at < size && fed && more(); at += kPiece)
    fed = gdk_pixbuf_loader_write(loader, data + at, std::min(kPiece, size - at), &error);
  if (error) g_clear_error(&error);
  // Closing reports a truncated or corrupt picture.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  return fed && closed;
}

}  // namespace

void Unref::operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }

Outcome load(const unsigned char* data, std::size_t size, const Request& request, Pixbuf& out) {
  out.reset();
  if (!data || size == 0 || !plausibleContainer(data, size)) return Outcome::failed;
  GdkPixbufLoader* loader = newLoader(request.loader);
  if (!loader) return Outcome::failed;
  Progress progress;
  progress.request = &request;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &progress);
  g_signal_connect(loader, "area-updated", G_CALLBACK(onAreaUpdated), &progress);
  const bool whole = feedAndClose(loader, data, size, [&] { return !progress.tooLarge; });
  Outcome outcome = progress.tooLarge ? Outcome::tooLarge : Outcome::failed;
  if (whole && !progress.tooLarge && decodedWhole(loader, progress)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        gdk_pixbuf_get_n_channels(pixbuf) >= (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3)) {
      out.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
      outcome = Outcome::decoded;
    }
  }
  g_object_unref(loader);
  return outcome;
}

bool probeSize(const unsigned char* data, std::size_t size, const char* name, int& width, int& height) {
  width = height = 0;
  if (!data || size == 0 || !plausibleContainer(data, size)) return false;
  GdkPixbufLoader* loader = newLoader(name);
  if (!loader) return false;
  Probe probe;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onProbeSize), &probe);
  // The modules that tell the size only once they have everything tell it at the close; the
  // others fail there, having been stopped at the size.
  feedAndClose(loader, data, size, [&] { return !probe.told; });
  g_object_unref(loader);
  if (!probe.told || probe.width <= 0 || probe.height <= 0) return false;
  width = probe.width;
  height = probe.height;
  return true;
}

bool loaderAvailable(const char* name) {
  GSList* formats = gdk_pixbuf_get_formats();
  bool found = false;
  for (GSList* f = formats; f && !found; f = f->next) {
    gchar* formatName = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(f->data));
    found = formatName && std::string(formatName) == name;
    g_free(formatName);
  }
  g_slist_free(formats);
  return found;
}

}  // namespace qvwin::pixbuf
