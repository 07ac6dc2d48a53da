// HEIF and AVIF files walked before libheif sees them. libheif 1.15 takes the size of a grid
// or overlay from the item's own bytes and the coded size from the HEVC or AV1 headers, and
// allocates the picture at that size before it compares it with anything: 910 bytes whose
// grid claimed 25,456 x 28,528 took 726 MB at once. So every size the decoder will allocate
// by is held to the limits, and every length it will follow is held to the bytes present.
#include "heif_check.h"

#include "pixbuf.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace qvwin::pixbuf {

namespace {

std::uint64_t be(const unsigned char* p, unsigned bytes) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - start; }
};

struct Box {
  char type[4] = {};
  Span payload;
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

enum class Step { box, end, bad };

// The next box of [at, end). A box that claims more than its container holds is bad; fewer
// than 8 bytes left end the walk.
Step nextBox(const unsigned char* data, std::size_t& at, std::size_t end, Box& box) {
  if (end - at < 8) return Step::end;
  std::uint64_t length = be(data + at, 4);
  std::size_t header = 8;
  if (length == 1) {
    if (end - at < 16) return Step::bad;
    length = be(data + at + 8, 8);
    header = 16;
  } else if (length == 0) {
    length = end - at;
  }
  if (length < header || length > end - at) return Step::bad;
  std::memcpy(box.type, data + at + 4, 4);
  box.payload = {at + header, at + std::size_t(length)};
  at = box.payload.end;
  return Step::box;
}

// Reads the bytes of one item, which its extents may split.
class ItemBytes {
 public:
  ItemBytes(const unsigned char* bytes, std::vector<Span> spans) : data(bytes), extents(std::move(spans)) {}

  const unsigned char* data;
  std::vector<Span> extents;
  std::uint64_t size() const {
    std::uint64_t n = 0;
    for (const Span& e : extents) n += e.size();
    return n;
  }
  // The walks read forward: each read starts from the extent where the last one ended, so that
  // a walk costs the number of its units plus the number of extents.
  bool read(std::uint64_t at, unsigned char* out, std::size_t count) const {
    if (at < cursorStart_) cursor_ = 0, cursorStart_ = 0;
    at -= cursorStart_;
    for (std::size_t i = cursor_; i < extents.size() && count > 0; ++i) {
      const Span& e = extents[i];
      if (at < e.size()) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count, e.size() - at));
        std::memcpy(out, data + e.start + at, n);
        out += n, count -= n;
        if (count == 0) break;
        at = 0;
      } else {
        at -= e.size();
      }
      cursorStart_ += e.size();
      cursor_ = i + 1;
    }
    return count == 0;
  }

 private:
  mutable std::size_t cursor_ = 0;          // the extent the last read ended in
  mutable std::uint64_t cursorStart_ = 0;  // where that extent starts in the item
};

struct Item {
  std::uint32_t id = 0;
  char type[4] = {};
  ItemBytes bytes{nullptr, {}};
  bool located = false;  // its extents are in this file or its idat
};

using Items = std::unordered_map<std::uint32_t, Item>;

Item* itemOf(Items& items, std::uint32_t id) {
  Item& item = items[id];
  item.id = id;
  return &item;
}

// Bits of a header, most significant first, past the end reading as a failure.
class Bits {
 public:
  explicit Bits(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  bool ok() const { return ok_; }
  std::uint64_t u(unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (at_ >= bytes_.size() * 8) return ok_ = false, 0;
      v = v << 1 | ((bytes_[at_ >> 3] >> (7 - (at_ & 7))) & 1);
      ++at_;
    }
    return v;
  }
  // Exp-Golomb (HEVC ue(v), AV1 uvlc): leading zeros, a one, as many bits again.
  std::uint64_t golomb() {
    unsigned zeros = 0;
    while (ok_ && u(1) == 0)
      if (++zeros > 32) return ok_ = false, 0;
    return (std::uint64_t(1) << zeros) - 1 + u(zeros);
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The coded size of an HEVC sequence parameter set (the NAL unit with its 2-byte header).
bool hevcSpsSize(const unsigned char* nal, std::size_t length, std::uint64_t& width, std::uint64_t& height) {
  std::vector<unsigned char> rbsp;  // without the emulation prevention bytes (00 00 03)
  for (std::size_t i = 2, zeros = 0; i < length; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    rbsp.push_back(nal[i]);
    zeros = nal[i] == 0 ? zeros + 1 : 0;
  }
  Bits bits(std::move(rbsp));
  bits.u(4);  // sps_video_parameter_set_id
  const unsigned subLayers = unsigned(bits.u(3));
  bits.u(1);
  bits.u(88 + 8);  // the general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (unsigned i = 0; i < subLayers; ++i) profile[i] = bits.u(1), level[i] = bits.u(1);
  if (subLayers > 0) bits.u(2 * (8 - subLayers));
  for (unsigned i = 0; i < subLayers; ++i) bits.u((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  bits.golomb();  // sps_seq_parameter_set_id
  if (bits.golomb() == 3) bits.u(1);  // 4:4:4 with its separate colour plane flag
  width = bits.golomb();
  height = bits.golomb();
  return bits.ok();
}

// The largest frame of an AV1 sequence header OBU's payload.
bool av1SequenceSize(std::vector<unsigned char> payload, std::uint64_t& width, std::uint64_t& height) {
  Bits bits(std::move(payload));
  bits.u(3);  // seq_profile
  bits.u(1);  // still_picture
  if (bits.u(1)) {  // reduced_still_picture_header
    bits.u(5);
  } else {
    bool decoderModel = false;
    unsigned delayBits = 0;
    if (bits.u(1)) {  // timing_info_present_flag
      bits.u(64);
      if (bits.u(1)) bits.golomb();  // equal_picture_interval
      decoderModel = bits.u(1) != 0;
      if (decoderModel) {
        delayBits = unsigned(bits.u(5)) + 1;
        bits.u(32 + 5 + 5);
      }
    }
    const bool displayDelay = bits.u(1) != 0;
    const unsigned points = unsigned(bits.u(5)) + 1;
    for (unsigned i = 0; i < points && bits.ok(); ++i) {
      bits.u(12);
      if (bits.u(5) > 7) bits.u(1);  // seq_tier
      if (decoderModel && bits.u(1)) bits.u(2 * delayBits + 1);
      if (displayDelay && bits.u(1)) bits.u(4);
    }
  }
  const unsigned widthBits = unsigned(bits.u(4)) + 1, heightBits = unsigned(bits.u(4)) + 1;
  width = bits.u(widthBits) + 1;
  height = bits.u(heightBits) + 1;
  return bits.ok();
}

bool fits(std::uint64_t width, std::uint64_t height) {
  return width <= 0x7FFFFFFF && height <= 0x7FFFFFFF && withinLimits(std::int64_t(width), std::int64_t(height));
}

// hvcC: its parameter sets within the box; a sequence parameter set of a size within limits.
bool plausibleHvcc(const unsigned char* data, Span box) {
  if (box.size() < 23) return false;
  std::size_t at = box.start + 23;
  for (unsigned arrays = data[box.start + 22]; arrays > 0; --arrays) {
    if (box.end - at < 3) return false;
    const unsigned type = data[at] & 0x3F;
    unsigned count = unsigned(be(data + at + 1, 2));
    at += 3;
    for (; count > 0; --count) {
      if (box.end - at < 2) return false;
      const std::size_t length = std::size_t(be(data + at, 2));
      at += 2;
      if (length > box.end - at) return false;
      std::uint64_t width = 0, height = 0;
      if (type == 33 && (!hevcSpsSize(data + at, length, width, height) || !fits(width, height))) return false;
      at += length;
    }
  }
  return true;
}

// A run of OBUs: each header's size within the bytes present; the sequence headers' frame
// size within limits.
bool plausibleObus(const ItemBytes& bytes) {
  const std::uint64_t size = bytes.size();
  for (std::uint64_t at = 0; at < size;) {
    unsigned char header = 0;
    bytes.read(at, &header, 1);
    if (header & 0x80) return false;  // the forbidden bit
    at += 1 + ((header & 4) ? 1 : 0);
    std::uint64_t length = size - std::min(at, size);
    if (header & 2) {  // obu_has_size_field: a LEB128 of at most 8 bytes
      length = 0;
      for (unsigned i = 0;; ++i) {
        unsigned char b = 0;
        if (i == 8 || !bytes.read(at++, &b, 1)) return false;
        length |= std::uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
      }
    }
    if (at > size || length > size - at) return false;
    if (((header >> 3) & 0xF) == 1) {  // OBU_SEQUENCE_HEADER
      std::vector<unsigned char> payload(std::size_t(std::min<std::uint64_t>(length, 256)));
      bytes.read(at, payload.data(), payload.size());
      std::uint64_t width = 0, height = 0;
      if (!av1SequenceSize(std::move(payload), width, height) || !fits(width, height)) return false;
    }
    at += length;
  }
  return true;
}

// HEVC data as libheif's decoder reads it: NAL units each after a 4-byte length (the length
// size of hvcC is not consulted by libheif 1.15), none longer than what follows.
bool plausibleNalUnits(const ItemBytes& bytes) {
  const std::uint64_t size = bytes.size();
  for (std::uint64_t at = 0; at < size;) {
    unsigned char length[4];
    if (size - at < 4 || !bytes.read(at, length, 4)) return false;
    at += 4;
    if (be(length, 4) > size - at) return false;
    at += be(length, 4);
  }
  return true;
}

// A grid (ImageGrid) or overlay (ImageOverlay): the output size after its fixed fields.
bool plausibleDerived(const Item& item) {
  const bool overlay = std::memcmp(item.type, "iovl", 4) == 0;
  const std::size_t fixed = overlay ? 2 + 8 : 4;
  unsigned char head[2 + 8 + 8];
  if (!item.bytes.read(0, head, 2)) return false;
  const unsigned field = (head[1] & 1) ? 4 : 2;
  if (!item.bytes.read(0, head, fixed + 2 * field)) return false;
  return fits(be(head + fixed, field), be(head + fixed + field, field));
}

// iloc: where each item's bytes are; every extent within the file or the idat box.
bool readLocations(const unsigned char* data, std::size_t size, Span iloc, const Span* idat,
                   Items& items) {
  std::size_t at = iloc.start;
  auto need = [&](std::size_t n) { return iloc.end - at >= n; };
  if (!need(6)) return false;
  const unsigned version = data[at];
  if (version > 2) return true;  // unknown: libheif refuses it
  const unsigned offsetSize = data[at + 4] >> 4, lengthSize = data[at + 4] & 15;
  const unsigned baseSize = data[at + 5] >> 4, indexSize = version >= 1 ? data[at + 5] & 15 : 0;
  for (unsigned s : {offsetSize, lengthSize, baseSize, indexSize})
    if (s != 0 && s != 4 && s != 8) return false;
  at += 6;
  const unsigned idSize = version < 2 ? 2 : 4;
  if (!need(idSize)) return false;
  std::uint64_t count = be(data + at, idSize);
  at += idSize;
  for (; count > 0; --count) {
    if (!need(idSize + (version >= 1 ? 2 : 0) + 2 + baseSize + 2)) return false;
    Item* item = itemOf(items, std::uint32_t(be(data + at, idSize)));
    at += idSize;
    const unsigned method = version >= 1 ? be(data + at, 2) & 15 : 0;
    at += version >= 1 ? 2 : 0;
    const bool here = be(data + at, 2) == 0;  // else in another file, which libheif refuses
    at += 2;
    const std::uint64_t base = be(data + at, baseSize);
    at += baseSize;
    unsigned extents = unsigned(be(data + at, 2));
    at += 2;
    // 0: offsets in this file; 1: in the idat box; 2 (in another item) is left to libheif.
    const bool checked = here && (method == 0 || (method == 1 && idat));
    Span within = method == 1 && idat ? *idat : Span{0, size};
    item->bytes.data = data;
    item->located = checked;
    for (; extents > 0; --extents) {
      if (!need(indexSize + offsetSize + lengthSize)) return false;
      at += indexSize;
      const std::uint64_t offset = be(data + at, offsetSize), length = be(data + at + offsetSize, lengthSize);
      at += offsetSize + lengthSize;
      if (!checked) continue;
      if (base > within.size() || offset > within.size() - base) return false;
      const std::size_t start = within.start + std::size_t(base + offset);
      const std::uint64_t left = within.end - start;
      if (length > left) return false;
      item->bytes.extents.push_back({start, start + std::size_t(length ? length : left)});
    }
  }
  return true;
}

// iinf: the type of each item (infe version 2 and 3; older entries are not pictures).
bool readTypes(const unsigned char* data, Span iinf, Items& items) {
  if (iinf.size() < 4) return false;
  std::size_t at = iinf.start + 4 + (data[iinf.start] == 0 ? 2 : 4);
  if (at > iinf.end) return false;
  Box box;
  for (Step step; (step = nextBox(data, at, iinf.end, box)) != Step::end;) {
    if (step == Step::bad) return false;
    if (!box.is("infe") || box.payload.size() < 4 || data[box.payload.start] < 2) continue;
    const unsigned idSize = data[box.payload.start] == 2 ? 2 : 4;
    if (box.payload.size() < 4 + idSize + 2 + 4) return false;
    Item* item = itemOf(items, std::uint32_t(be(data + box.payload.start + 4, idSize)));
    std::memcpy(item->type, data + box.payload.start + 4 + idSize + 2, 4);
  }
  return true;
}

// ipco: every image size (ispe) and every decoder configuration (hvcC, av1C).
bool plausibleProperties(const unsigned char* data, Span iprp) {
  Box box, ipco;
  bool found = false;
  for (std::size_t at = iprp.start; !found;) {
    const Step step = nextBox(data, at, iprp.end, ipco);
    if (step != Step::box) return step == Step::end;
    found = ipco.is("ipco");
  }
  for (std::size_t at = ipco.payload.start;;) {
    const Step step = nextBox(data, at, ipco.payload.end, box);
    if (step != Step::box) return step == Step::end;
    const Span p = box.payload;
    if (box.is("ispe") && (p.size() < 12 || !fits(be(data + p.start + 4, 4), be(data + p.start + 8, 4)))) return false;
    if (box.is("hvcC") && !plausibleHvcc(data, p)) return false;
    if (box.is("av1C")) {
      if (p.size() < 4) return false;
      if (!plausibleObus(ItemBytes{data, {{p.start + 4, p.end}}})) return false;
    }
  }
}

}  // namespace

bool plausibleIsoMedia(const unsigned char* data, std::size_t size) {
  if (size < 8 || std::memcmp(data + 4, "ftyp", 4) != 0) return true;
  Box box, meta;
  bool haveMeta = false;
  for (std::size_t at = 0;;) {
    const Step step = nextBox(data, at, size, box);
    if (step == Step::bad) return false;
    if (step == Step::end) break;
    if (box.is("meta") && !haveMeta) meta = box, haveMeta = true;
  }
  if (!haveMeta || meta.payload.size() < 4) return !haveMeta;
  Span iloc{}, iinf{}, iprp{}, idat{};
  bool haveIloc = false, haveIinf = false, haveIprp = false, haveIdat = false;
  for (std::size_t at = meta.payload.start + 4;;) {  // meta is a full box
    const Step step = nextBox(data, at, meta.payload.end, box);
    if (step == Step::bad) return false;
    if (step == Step::end) break;
    if (box.is("iloc")) iloc = box.payload, haveIloc = true;
    if (box.is("iinf")) iinf = box.payload, haveIinf = true;
    if (box.is("iprp")) iprp = box.payload, haveIprp = true;
    if (box.is("idat")) idat = box.payload, haveIdat = true;
  }
  Items items;
  if (haveIinf && !readTypes(data, iinf, items)) return false;
  if (haveIloc && !readLocations(data, size, iloc, haveIdat ? &idat : nullptr, items)) return false;
  if (haveIprp && !plausibleProperties(data, iprp)) return false;
  for (const auto& [id, item] : items) {
    if (!item.located) continue;
    if (std::memcmp(item.type, "hvc1", 4) == 0 && !plausibleNalUnits(item.bytes)) return false;
    if (std::memcmp(item.type, "av01", 4) == 0 && !plausibleObus(item.bytes)) return false;
    if ((std::memcmp(item.type, "grid", 4) == 0 || std::memcmp(item.type, "iovl", 4) == 0) &&
        !plausibleDerived(item))
      return false;
  }
  return true;
}

}  // namespace qvwin::pixbuf
