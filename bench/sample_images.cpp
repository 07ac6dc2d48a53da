// The benchmark images: BMP files written here byte by byte, the compressed formats through
// gdk-pixbuf's encoders (the same library the Linux layer decodes them with).
#include "sample_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

namespace bench {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;

// 0x00RRGGBB of the sprite at x, y: key outside a disc of radius size / 2 - 2, so that about a
// fifth of the square is transparent, as with the bundled round sprites.
std::uint32_t spritePixel(int size, int seed, int x, int y) {
  const int c = size / 2, r = size / 2 - 2;
  const int dx = x - c, dy = y - c;
  if (dx * dx + dy * dy > r * r) return kKey;
  std::uint32_t red = std::uint32_t(40 + (x * 3 + seed * 29) % 200);
  std::uint32_t green = std::uint32_t(40 + (y * 5 + seed * 53) % 200);
  std::uint32_t blue = std::uint32_t(60 + (x + y + seed * 17) % 180);
  return red << 16 | green << 8 | blue;
}

void put16(std::string& out, std::uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool writeBmp(const std::string& path, int size, int bits, int seed) {
  const int rowBytes = ((size * bits / 8) + 3) & ~3;
  const std::uint32_t imageBytes = std::uint32_t(rowBytes) * std::uint32_t(size);
  std::string f;
  f += "BM";                       // file header: signature
  put32(f, 14 + 40 + imageBytes);  // file size
  put32(f, 0);                     // reserved
  put32(f, 14 + 40);               // offset of the pixels
  put32(f, 40);                    // BITMAPINFOHEADER: size
  put32(f, std::uint32_t(size));   // width
  put32(f, std::uint32_t(size));   // height, positive: bottom-up
  put16(f, 1);                     // planes
  put16(f, std::uint32_t(bits));   // bits per pixel
  put32(f, 0);                     // BI_RGB
  put32(f, imageBytes);            // image size
  put32(f, 3780);                  // 96 dpi in pixels per metre, x
  put32(f, 3780);                  // and y
  put32(f, 0);                     // colours used
  put32(f, 0);                     // important colours
  for (int y = size - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < size; ++x) {
      std::uint32_t p = spritePixel(size, seed, x, y);
      row += char(p & 0xFF);
      row += char((p >> 8) & 0xFF);
      row += char((p >> 16) & 0xFF);
      if (bits == 32) row += char(0);
    }
    row.resize(std::size_t(rowBytes), char(0));
    f += row;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(f.data(), std::streamsize(f.size()));
  return bool(out);
}

bool writeWithPixbuf(const std::string& path, int size, const char* type, int seed) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
  if (!pixbuf) return false;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      std::uint32_t p = spritePixel(size, seed, x, y);
      guchar* at = pixels + std::ptrdiff_t(y) * stride + x * 3;
      at[0] = guchar(p >> 16);
      at[1] = guchar(p >> 8);
      at[2] = guchar(p);
    }
  GError* error = nullptr;
  // JPEG at full quality keeps the key colour of the corner exact enough to be the key.
  gboolean ok = std::string(type) == "jpeg"
                    ? gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, "quality", "100", nullptr)
                    : gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return ok;
}

}  // namespace

const char* extensionOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::bmp24:
    case ImageFormat::bmp32:
      return "bmp";
    case ImageFormat::png:
      return "png";
    case ImageFormat::jpeg:
      return "jpg";
    case ImageFormat::tiff:
      return "tif";
  }
  return "bin";
}

bool writeSprite(const std::string& posixPath, int size, ImageFormat format, int seed) {
  switch (format) {
    case ImageFormat::bmp24:
      return writeBmp(posixPath, size, 24, seed);
    case ImageFormat::bmp32:
      return writeBmp(posixPath, size, 32, seed);
    case ImageFormat::png:
      return writeWithPixbuf(posixPath, size, "png", seed);
    case ImageFormat::jpeg:
      return writeWithPixbuf(posixPath, size, "jpeg", seed);
    case ImageFormat::tiff:
      return writeWithPixbuf(posixPath, size, "tiff", seed);
  }
  return false;
}

std::vector<std::string> writeSpriteSet(const std::string& folder, int count, int size,
                                        const std::vector<ImageFormat>& formats) {
  std::vector<std::string> names;
  std::string definitions;
  for (int i = 0; i < count; ++i) {
    ImageFormat format = formats[std::size_t(i) % formats.size()];
    char name[64];
    std::snprintf(name, sizeof name, "sprite%02d.%s", i, extensionOf(format));
    if (!writeSprite(folder + "/" + name, size, format, i)) return {};
    names.push_back(name);
    definitions += std::to_string(41 + i) + "," + name + "\r\n";
  }
  std::ofstream out(folder + "/defs.txt", std::ios::binary);
  out << definitions;
  if (!out) return {};
  return names;
}

}  // namespace bench
