// PNG chunks and zlib framing for the fixtures.
#include "ole/image_files.h"

#include <algorithm>

namespace {

// Works bit by bit, low bit first. The complement on entry undoes the one on return, so passing an
// earlier result as crc continues the sum over the following bytes.
std::uint32_t crc32(const unsigned char* p, size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // The mask is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void bigEndian32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

std::vector<unsigned char> pngChunk(const std::string& type, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out;
  // The length counts the data alone, while the CRC covers type and data but not the length. An
  // empty IEND thus has length 0 and a CRC of its four letters.
  bigEndian32(out, std::uint32_t(data.size()));
  std::vector<unsigned char> body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  bigEndian32(out, crc32(body.data(), body.size()));
  return out;
}

std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out{0x78, 0x01};  // deflate, 32 KB window, no dictionary
  size_t at = 0;
  // The body runs at least once, so empty data still gets its final block of length 0.
  do {
    // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, and only
    // the second is marked last.
    const size_t n = std::min<size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    out.push_back(last ? 1 : 0);  // a stored block, and whether it is the last
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(static_cast<unsigned char>(n >> 8));
    // The length is followed by its one's complement, which a decoder checks it against.
    out.push_back(static_cast<unsigned char>(~n));
    out.push_back(static_cast<unsigned char>(~n >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    at += n;
  } while (at < data.size());
  // The checksum covers the data before framing, not the block headers.
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  bigEndian32(out, b << 16 | a);
  return out;
}

std::vector<unsigned char> rgbaPng(int width, int height, const std::vector<std::uint32_t>& rgba) {
  std::vector<unsigned char> header;
  bigEndian32(header, std::uint32_t(width));
  bigEndian32(header, std::uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
  std::vector<unsigned char> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = rgba[size_t(y) * width + x];
      // Pixels hold alpha in the top byte, then red, green and blue: 0x80FF0000 is written as FF
      // 00 00 80.
      rows.insert(rows.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                               static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
    }
  }
  std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& chunk : {pngChunk("IHDR", header), pngChunk("IDAT", zlibStored(rows)),
                            pngChunk("IEND", {})})
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}
