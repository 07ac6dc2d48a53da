// The hive in memory: keys and values found by name as Windows compares names, and the strict
// UTF-8 conversion that the file needs.
#include "registry_internal.h"

#include <algorithm>

namespace qvwin::registry {

namespace {

// Folds one UTF-16 unit to the capital that stands for both cases. FoldedHash and sameName both go
// through it, and they must: names that compare equal have to hash equal, or an index lookup would
// miss them. One unit gives one unit, so folding never changes a name's length.
char16_t foldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
  // 0xF7 is the division sign; subtracting 0x20 would make it equal to the multiplication sign,
  // 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capital and small letters; the parity flips in two runs.
    bool oddIsSmall = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // Here the capital is odd: 0x13A folds to 0x139, whereas in the other run 0x101 folds to
    // 0x100. 0x138, 0x149, 0x178 and 0x17F lie in neither run and stay as they are.
    bool evenIsSmall = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddIsSmall && (c & 1)) return char16_t(c - 1);
    if (evenIsSmall && !(c & 1)) return char16_t(c - 1);
    return c;
  }
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return char16_t(c - 0x20);
  // Final sigma shares its capital with 0x3C3, so both small forms compare equal.
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return char16_t(c - 0x25);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return char16_t(c - 0x3F);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  return c;
}


}  // namespace

Key* Key::subkey(std::u16string_view name) const {
  auto it = subkeyIndex.find(name);
  return it == subkeyIndex.end() ? nullptr : it->second;
}

// Does not look for an existing child: with a name already present, the index would move to the
// new key and subkey() would no longer find the old one. The returned reference survives later
// additions, since the vector moves only the unique_ptrs.
Key& Key::addSubkey(std::u16string_view name) {
  subkeys.push_back(std::make_unique<Key>());
  subkeys.back()->name = Text(name);
  subkeyIndex[Text(name)] = subkeys.back().get();
  return *subkeys.back();
}

void Key::removeSubkey(const Key* child) {
  // The index entry goes first, because erasing from subkeys destroys the child, its name and
  // everything below it.
  if (auto it = subkeyIndex.find(std::u16string_view(child->name)); it != subkeyIndex.end()) subkeyIndex.erase(it);
  subkeys.erase(std::remove_if(subkeys.begin(), subkeys.end(),
                               [child](const std::unique_ptr<Key>& k) { return k.get() == child; }),
                subkeys.end());
}

// The pointer leads into the values vector, so adding or removing a value can invalidate it.
Value* Key::value(std::u16string_view name) {
  auto it = valueIndex.find(name);
  return it == valueIndex.end() ? nullptr : &values[it->second];
}

const Value* Key::value(std::u16string_view name) const {
  auto it = valueIndex.find(name);
  return it == valueIndex.end() ? nullptr : &values[it->second];
}

std::unique_ptr<Key> Key::clone() const {
  auto copy = std::make_unique<Key>();
  copy->name = name;
  copy->values = values;
  // Positions are the same in the copy, so this index can be copied whole. subkeyIndex holds
  // addresses and is rebuilt below, or it would lead into the original tree.
  copy->valueIndex = valueIndex;
  for (const auto& child : subkeys) {
    copy->subkeys.push_back(child->clone());
    copy->subkeyIndex[child->name] = copy->subkeys.back().get();
  }
  return copy;
}

void Key::setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  Value* existing = value(name);
  if (!existing) {
    // The size before push_back is the new value's position. An existing value keeps its place and
    // its first spelling; only type and data change.
    valueIndex[Text(name)] = values.size();
    values.push_back(Value{Text(name), type, {}});
    existing = &values.back();
  }
  existing->type = type;
  existing->data = std::move(data);
}

bool Key::removeValue(std::u16string_view name) {
  auto it = valueIndex.find(name);
  if (it == valueIndex.end()) return false;
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing shifts the later values down: with A, B, C at 0, 1, 2, removing B leaves C at 1. The
  // positions are therefore all renumbered, at a cost linear in the number of values.
  valueIndex.clear();
  for (std::size_t i = 0; i < values.size(); ++i) valueIndex[values[i].name] = i;
  return true;
}

std::size_t FoldedHash::operator()(std::u16string_view name) const {
  std::size_t hash = 14695981039346656037ull;  // FNV-1a over the folded characters
  for (char16_t c : name) hash = (hash ^ foldCase(c)) * 1099511628211ull;
  return hash;
}

bool FoldedEqual::operator()(std::u16string_view a, std::u16string_view b) const { return sameName(a, b); }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

bool toUtf8(std::u16string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Joins the pair and steps past its low half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. On a false return, out keeps what was converted before the bad unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return true;
}

bool fromUtf8(std::string_view bytes, Text& out) {
  out.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    int extra;
    char32_t c;
    if (b < 0x80) {
      extra = 0, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
    } else {
      return false;
    }
    // Checks that the last continuation byte exists before the loop reads it, so a sequence cut
    // off at the end is refused.
    if (i + extra >= bytes.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    if (c >= 0x10000) {
      // The reverse of the joining in toUtf8: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D
      // and low ten bits 0x200 give DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i += std::size_t(extra) + 1;
  }
  return true;
}

}  // namespace qvwin::registry
