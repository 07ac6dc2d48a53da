// lstrcmpW and lstrcmpiW: the word sort that Windows uses for them, for Latin text. Letters
// compare by base letter first, then by accent, then (lstrcmpW only) by case, lowercase first;
// hyphens and apostrophes count only when all else is equal. Punctuation sorts before digits,
// digits before letters; letters of other scripts follow the Latin ones in code-point order.
#include "../include/qvwin/kernel.h"

#include <glib.h>

#include <vector>

namespace {

enum Class : std::uint32_t { symbolClass = 1, digitClass = 2, letterClass = 3 };

struct Element {
  std::uint32_t primary;
  std::uint16_t secondary;  // accent rank, 0 for none
  std::uint8_t tertiary;    // 1 for uppercase
};

struct Ignorable {
  std::size_t position;  // elements before it
  std::uint8_t weight;
};

struct Keys {
  std::vector<Element> elements;
  std::vector<Ignorable> ignorables;
};

constexpr std::uint16_t kStroke = 14;

std::uint16_t accentRank(gunichar mark) {
  switch (mark) {
    case 0x0301: return 1;   // acute
    case 0x0300: return 2;   // grave
    case 0x0306: return 3;   // breve
    case 0x0302: return 4;   // circumflex
    case 0x030C: return 5;   // caron
    case 0x0308: return 6;   // diaeresis
    case 0x030A: return 7;   // ring
    case 0x030B: return 8;   // double acute
    case 0x0303: return 9;   // tilde
    case 0x0307: return 10;  // dot above
    case 0x0327: return 11;  // cedilla
    case 0x0328: return 12;  // ogonek
    case 0x0304: return 13;  // macron
    default: return std::uint16_t(32 + (mark & 0x3FF));
  }
}

std::uint32_t letterWeight(char lower) { return (letterClass << 24) | std::uint32_t(lower - 'a' + 1); }

// How one character sorts, when it is a letter built on Latin letters: up to two base letters
// (expansions such as "ae"), the accent and the case.
struct LatinLetter {
  char base[2];
  std::uint8_t baseCount = 0;
  std::uint16_t accent = 0;
};

bool latinLetter(gunichar c, LatinLetter& out) {
  gunichar lower = g_unichar_tolower(c);
  if (lower >= 'a' && lower <= 'z') {
    out.base[0] = char(lower);
    out.baseCount = 1;
    return true;
  }
  // Letters without a canonical decomposition that Windows sorts with a Latin letter.
  struct Special {
    gunichar lower;
    const char* base;
    std::uint16_t accent;
  };
  static constexpr Special specials[] = {
      {0x00E6, "ae", 0}, {0x0153, "oe", 0},      {0x00DF, "ss", 0},      {0x0133, "ij", 0},
      {0x00FE, "th", 0}, {0x00F8, "o", kStroke}, {0x0111, "d", kStroke}, {0x00F0, "d", kStroke},
      {0x0127, "h", kStroke}, {0x0142, "l", kStroke}, {0x0167, "t", kStroke},
  };
  for (const Special& s : specials) {
    if (lower == s.lower) {
      out.base[0] = s.base[0];
      out.base[1] = s.base[1];
      out.baseCount = s.base[1] ? 2 : 1;
      out.accent = s.accent;
      return true;
    }
  }
  gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
  gsize count = g_unichar_fully_decompose(lower, FALSE, parts, G_UNICHAR_MAX_DECOMPOSITION_LENGTH);
  if (count >= 2 && parts[0] >= 'a' && parts[0] <= 'z') {
    out.base[0] = char(parts[0]);
    out.baseCount = 1;
    out.accent = accentRank(parts[1]);
    return true;
  }
  return false;
}

bool isIgnorable(gunichar c, std::uint8_t& weight) {
  switch (c) {
    case '\'': weight = 1; return true;
    case '-': case 0x2010: case 0x2011: weight = 2; return true;
    default: return false;
  }
}

// Characters that do not take part in the comparison at all.
bool isInvisible(gunichar c) { return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0xFEFF; }

void addCharacter(gunichar c, Keys& keys) {
  std::uint8_t weight;
  if (isInvisible(c)) return;
  if (isIgnorable(c, weight)) {
    keys.ignorables.push_back({keys.elements.size(), weight});
    return;
  }
  if (g_unichar_ismark(c)) {
    // A combining accent belongs to the letter before it, as if precomposed.
    if (!keys.elements.empty() && keys.elements.back().secondary == 0)
      keys.elements.back().secondary = accentRank(c);
    return;
  }
  std::uint8_t upper = g_unichar_isupper(c) ? 1 : 0;
  if (c < 0x80 && c >= '0' && c <= '9') {
    keys.elements.push_back({(digitClass << 24) | (c - '0'), 0, 0});
    return;
  }
  LatinLetter latin;
  if (latinLetter(c, latin)) {
    for (int i = 0; i < latin.baseCount; ++i)
      keys.elements.push_back({letterWeight(latin.base[i]), latin.accent, upper});
    return;
  }
  if (g_unichar_isalpha(c)) {
    keys.elements.push_back({(letterClass << 24) | (0x100 + g_unichar_tolower(c)), 0, upper});
  } else if (g_unichar_isdigit(c)) {
    keys.elements.push_back({(digitClass << 24) | std::uint32_t(g_unichar_digit_value(c)), 0, 0});
  } else {
    keys.elements.push_back({(symbolClass << 24) | c, 0, 0});
  }
}

Keys keysOf(LPCWSTR s) {
  Keys keys;
  for (; *s; ++s) {
    gunichar c = *s;
    if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
      ++s;
    }
    addCharacter(c, keys);
  }
  return keys;
}

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <typename Field>
int compareLevel(const std::vector<Element>& a, const std::vector<Element>& b, Field field) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    long long d = (long long)field(a[i]) - (long long)field(b[i]);
    if (d) return sign(d);
  }
  return sign((long long)a.size() - (long long)b.size());
}

int compareIgnorables(const std::vector<Ignorable>& a, const std::vector<Ignorable>& b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The string whose hyphen comes earlier sorts after the other.
    if (a[i].position != b[i].position) return a[i].position < b[i].position ? 1 : -1;
    if (a[i].weight != b[i].weight) return a[i].weight < b[i].weight ? -1 : 1;
  }
  return sign((long long)a.size() - (long long)b.size());
}

int compare(LPCWSTR a, LPCWSTR b, bool ignoreCase) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  // Identical text is equal at every level; most calls are equality checks.
  LPCWSTR p = a, q = b;
  while (*p && *p == *q) ++p, ++q;
  if (*p == *q) return 0;
  Keys ka = keysOf(a), kb = keysOf(b);
  if (int r = compareLevel(ka.elements, kb.elements, [](const Element& e) { return e.primary; })) return r;
  if (int r = compareLevel(ka.elements, kb.elements, [](const Element& e) { return e.secondary; })) return r;
  if (!ignoreCase) {
    if (int r = compareLevel(ka.elements, kb.elements, [](const Element& e) { return e.tertiary; })) return r;
  }
  return compareIgnorables(ka.ignorables, kb.ignorables);
}

}  // namespace

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return compare(lpString1, lpString2, false); }

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) { return compare(lpString1, lpString2, true); }
