// Private to wic/: bounds-checked reads of little- and big-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvwin::wic {

inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t be16(const unsigned char* p) { return std::uint16_t(p[0] << 8 | p[1]); }
inline std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// A window on bytes whose reads past the end fail instead of reading on.
struct Bytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
};

}  // namespace qvwin::wic
