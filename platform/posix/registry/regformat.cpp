// The .reg text form of the hive ("Windows Registry Editor Version 5.00", UTF-8): the writer,
// and a parser that keeps every line it can read.
#include "registry_internal.h"

#include "../include/qvwin/registry.h"
#include "../kernel/kernel_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qvwin::registry {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
// The older export format, whose text is in the ANSI code page.
const char kAnsiHeader[] = "REGEDIT4";
const char kRootName[] = "HKEY_CURRENT_USER";

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (isSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (isSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Tab is allowed; other control characters would break the line structure of the file.
bool printable(std::u16string_view text) {
  return std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 && c != u'\t'; });
}

void appendQuoted(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// REG_SZ data that is exactly one printable string and its terminator, which the quoted form
// gives back byte for byte. Anything else is written as hex(1).
bool quotableString(const std::vector<BYTE>& data, std::string& utf8) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), data.size());
  if (text.back() != 0) return false;
  text.pop_back();
  if (text.find(u'\0') != std::u16string::npos || !printable(text)) return false;
  return toUtf8(text, utf8);
}

void appendHexBytes(std::string& out, const std::vector<BYTE>& data) {
  // Wrapped as regedit does, so that no line grows past about 80 columns.
  std::size_t lineStart = out.rfind('\n') + 1;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
    if (i + 1 < data.size()) {
      out += ',';
      if (out.size() - lineStart > 76) {
        out += "\\\n  ";
        lineStart = out.size() - 2;
      }
    }
  }
}

void appendValue(std::string& out, const Value& value) {
  std::string name;
  if (value.name.empty()) {
    out += '@';
  } else {
    if (!toUtf8(value.name, name)) return;  // the API refuses such names
    appendQuoted(out, name);
  }
  out += '=';
  std::string text;
  if (value.type == REG_SZ && quotableString(value.data, text)) {
    appendQuoted(out, text);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number;
    std::memcpy(&number, value.data.data(), 4);
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(number));
    out += digits;
  } else {
    char prefix[24];
    if (value.type == REG_BINARY)
      std::snprintf(prefix, sizeof prefix, "hex:");
    else
      std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    out += prefix;
    appendHexBytes(out, value.data);
  }
  out += '\n';
}

void appendKey(std::string& out, const Key& key, const std::string& path, bool isRoot) {
  // A key needs its own section only when nothing below it implies it.
  if (!key.values.empty() || (key.subkeys.empty() && !isRoot)) {
    out += "\n[" + path + "]\n";
    for (const Value& value : key.values) appendValue(out, value);
  }
  for (const auto& child : key.subkeys) {
    std::string name;
    if (!toUtf8(child->name, name)) continue;
    appendKey(out, *child, path + "\\" + name, false);
  }
}

// ---- parsing ----

bool parseQuoted(std::string_view s, std::size_t& pos, Text& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  std::string bytes;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return fromUtf8(bytes, out) && printable(out);
    }
    if (c == '\\') {
      if (++pos >= s.size() || (s[pos] != '\\' && s[pos] != '"')) return false;
      c = s[pos];
    }
    bytes += c;
  }
  return false;  // no closing quote: a cut line
}

bool parseHexBytes(std::string_view s, std::vector<BYTE>& out) {
  s = trim(s);
  if (s.empty()) return true;
  while (true) {
    s = trim(s);
    if (s.size() < 2) return false;
    int high = hexDigit(s[0]), low = hexDigit(s[1]);
    if (high < 0 || low < 0) return false;
    out.push_back(BYTE(high * 16 + low));
    s = trim(s.substr(2));
    if (s.empty()) return true;
    if (s[0] != ',') return false;
    s.remove_prefix(1);  // a trailing comma fails at the top of the loop: a cut line
  }
}

bool parseData(std::string_view s, DWORD& type, std::vector<BYTE>& data) {
  s = trim(s);
  if (!s.empty() && s[0] == '"') {
    std::size_t pos = 0;
    Text text;
    if (!parseQuoted(s, pos, text) || !trim(s.substr(pos)).empty()) return false;
    text.push_back(u'\0');
    type = REG_SZ;
    data.resize(text.size() * 2);
    std::memcpy(data.data(), text.data(), data.size());
    return true;
  }
  if (startsWithNoCase(s, "dword:")) {
    // One to eight digits, as the registry editor imports them; we always write eight.
    std::string_view digits = s.substr(6);
    if (digits.empty() || digits.size() > 8) return false;
    DWORD number = 0;
    for (char c : digits) {
      int d = hexDigit(c);
      if (d < 0) return false;
      number = number * 16 + DWORD(d);
    }
    type = REG_DWORD;
    data.resize(4);
    std::memcpy(data.data(), &number, 4);
    return true;
  }
  if (startsWithNoCase(s, "hex:")) {
    type = REG_BINARY;
    return parseHexBytes(s.substr(4), data);
  }
  if (startsWithNoCase(s, "hex(")) {
    std::size_t close = s.find("):");
    if (close == std::string_view::npos || close <= 4 || close > 12) return false;
    DWORD number = 0;
    for (char c : s.substr(4, close - 4)) {
      int d = hexDigit(c);
      if (d < 0) return false;
      number = number * 16 + DWORD(d);
    }
    type = number;
    return parseHexBytes(s.substr(close + 2), data);
  }
  return false;
}

// "[HKEY_CURRENT_USER\a\b]": the key, created as needed, or null when the line is not a
// section of this hive.
Key* parseSection(std::string_view line, Key& root) {
  if (line.size() < 2 || line.back() != ']') return nullptr;
  Text path;
  if (!fromUtf8(line.substr(1, line.size() - 2), path)) return nullptr;
  std::vector<std::u16string_view> parts;
  std::u16string_view rest(path);
  while (true) {
    std::size_t slash = rest.find(u'\\');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::u16string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!sameName(parts[0], u"HKEY_CURRENT_USER")) return nullptr;
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (parts[i].empty() || parts[i].size() > 255 || !printable(parts[i])) return nullptr;
  Key* key = &root;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    Key* child = key->subkey(parts[i]);
    key = child ? child : &key->addSubkey(parts[i]);
  }
  return key;
}

bool isHexContinuation(std::string_view line) {
  line = trim(line);
  if (line.empty()) return false;
  return std::all_of(line.begin(), line.end(), [](char c) {
    return hexDigit(c) >= 0 || c == ',' || c == '\\' || isSpace(c);
  });
}

// The registry editor's own export is UTF-16 LE after its mark. A lone surrogate becomes a byte
// that is not UTF-8, so the line holding it is refused rather than changed.
std::string utf8FromUtf16Le(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) {
    return char16_t(static_cast<unsigned char>(bytes[2 * k]) |
                    static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
  };
  std::string piece;
  for (std::size_t k = 0; k < units; ++k) {
    char16_t pair[2] = {unit(k), 0};
    std::size_t n = 1;
    if (pair[0] >= 0xD800 && pair[0] <= 0xDBFF && k + 1 < units) {
      char16_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) pair[1] = low, n = 2;
    }
    if (toUtf8(std::u16string_view(pair, n), piece)) out += piece;
    else out += '\xFF';
    k += n - 1;
  }
  if (bytes.size() % 2) out += '\xFF';  // half a character at the end
  return out;
}

// A line of a REGEDIT4 file: UTF-8 stays as it is, other bytes are Windows-1252, as the
// layer's ANSI code page reads them.
std::string ansiToUtf8(std::string_view line) {
  Text wide;
  std::string out;
  if (fromUtf8(line, wide)) return std::string(line);
  wide = kernel::wideFromUtf8(line.data(), line.size());
  return toUtf8(wide, out) ? out : std::string(line);
}

}  // namespace

std::string formatHive(const Key& root) {
  std::string out = kHeader;
  out += '\n';
  appendKey(out, root, kRootName, true);
  return out;
}

ParseResult parseHive(std::string_view text, Key& root) {
  ParseResult result;
  std::string converted;
  if (text.substr(0, 2) == "\xFF\xFE") {
    converted = utf8FromUtf16Le(text.substr(2));
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  bool ansi = false;
  for (std::string_view line : lines)
    if (!trim(line).empty()) {
      ansi = trim(line) == kAnsiHeader;
      break;
    }
  std::string ansiLine;
  auto bad = [&](std::size_t index, const char* reason) {
    result.badLines.push_back({index + 1, reason, std::string(trim(lines[index]))});
  };

  Key* current = nullptr;
  bool inSkippedSection = false;  // a section that was reported: its values are not, one by one
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line == kHeader || line == kAnsiHeader) continue;
    if (ansi) {
      ansiLine = ansiToUtf8(line);
      line = ansiLine;
    }
    if (line[0] == '[') {
      current = parseSection(line, root);
      inSkippedSection = !current;
      if (!current) bad(i, "a section that is cut off or not under HKEY_CURRENT_USER; its values are skipped");
      continue;
    }

    const std::size_t first = i;
    Text name;
    std::size_t pos = 0;
    bool ok = true;
    if (line[0] == '@') {
      pos = 1;
    } else {
      ok = parseQuoted(line, pos, name) && !name.empty();
    }
    std::string_view rest = ok ? trim(line.substr(pos)) : std::string_view();
    ok = ok && !rest.empty() && rest[0] == '=';
    std::string data = ok ? std::string(trim(rest.substr(1))) : std::string();
    if (!ok) {
      if (!inSkippedSection) bad(first, "neither a section, a value nor a comment");
      continue;
    }
    // Only hex data continues on the next lines; a cut string must not swallow its neighbour.
    if (startsWithNoCase(data, "hex")) {
      while (!data.empty() && data.back() == '\\') {
        data.pop_back();
        if (i + 1 >= lines.size() || !isHexContinuation(lines[i + 1])) {
          ok = false;
          break;
        }
        data += trim(lines[++i]);
      }
    }
    DWORD type = 0;
    std::vector<BYTE> bytes;
    if (inSkippedSection) continue;
    if (!current) {
      bad(first, "a value before any section");
      continue;
    }
    if (!ok || !parseData(data, type, bytes)) {
      bad(first, "a value whose data cannot be read");
      continue;
    }
    current->setValue(name, type, std::move(bytes));
  }
  return result;
}

}  // namespace qvwin::registry
