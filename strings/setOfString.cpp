// Loading, looking up and writing back the numbered string table.
#include "setOfString.h"

#include "files/PFile.h"

#include <cstring>
#include <memory>

WCHAR fallbackText[18];

namespace {

constexpr WCHAR kTab = 0x09;
constexpr WCHAR kLf = 0x0A;
constexpr WCHAR kCr = 0x0D;
constexpr WCHAR kBackslash = 0x5C;

// The platform's text test and conversion count bytes in an int.
constexpr std::uint32_t kMaxFileBytes = 0x7FFFFFFF;

bool isLineBreak(WCHAR c) { return c == kCr || c == kLf; }
// Only 0 to 9: digits of other scripts are text, for the id and for the skip before the text.
bool isDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool isBlank(WCHAR c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

std::size_t textLength(const WCHAR* text) {
  const WCHAR* end = text;
  while (*end) ++end;
  return static_cast<std::size_t>(end - text);
}

// A wide text with a zero character after its length.
struct WideText {
  std::unique_ptr<WCHAR[]> chars;
  std::int32_t length = 0;
};

class TableLock {
 public:
  explicit TableLock(Set4Msg& tree) : section(&tree.lock) { EnterCriticalSection(section); }
  ~TableLock() { LeaveCriticalSection(section); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  CRITICAL_SECTION* section;
};

// The string-to-long rules with a 32-bit result: blanks, a sign, digits; out of range clamps.
std::int32_t parseId(const WCHAR* s) {
  while (isBlank(*s)) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') {
    negative = *s == u'-';
    ++s;
  }
  // Past 2^32 the value is out of range anyway; the digits are still read, not accumulated.
  std::uint64_t value = 0;
  for (; isDigit(*s); ++s)
    if (value < (std::uint64_t{1} << 32)) value = value * 10 + static_cast<std::uint64_t>(*s - u'0');
  if (negative) return value >= 0x80000000u ? INT32_MIN : -static_cast<std::int32_t>(value);
  return value > 0x7FFFFFFFu ? INT32_MAX : static_cast<std::int32_t>(value);
}

// count 0: the bytes end at the first zero byte, which is converted too. False, and nothing
// in out, when the conversion fails (with MB_ERR_INVALID_CHARS: when a sequence is invalid).
bool multiByteToWide(UINT codePage, DWORD flags, std::int32_t count, LPCSTR bytes, WideText& out) {
  out = WideText{};
  int source = count == 0 ? -1 : count;
  int m = MultiByteToWideChar(codePage, flags, bytes, source, nullptr, 0);
  if (m <= 0) return false;
  out.chars.reset(new WCHAR[static_cast<std::size_t>(m) + 1]);
  if (MultiByteToWideChar(codePage, flags, bytes, source, out.chars.get(), m) != m) {
    out = WideText{};
    return false;
  }
  out.chars[static_cast<std::size_t>(m)] = 0;
  out.length = m;
  return true;
}

WideText emptyText() {
  WideText out;
  out.chars.reset(new WCHAR[1]);
  out.chars[0] = 0;
  return out;
}

// A failed conversion gives an empty text.
WideText ansiToWide(std::int32_t count, LPCSTR bytes) {
  WideText out;
  if (!multiByteToWide(CP_ACP, 0, count, bytes, out)) out = emptyText();
  return out;
}

// 8-bit text of a file: UTF-8 when every byte sequence is valid UTF-8 (plain ASCII is), so that
// a file saved as UTF-8 without a mark reads the same on every Windows and on Linux; otherwise
// the ANSI code page (text written by older editors, such as Windows-1252).
WideText eightBitToWide(std::int32_t count, LPCSTR bytes) {
  WideText out;
  if (count > 0 && multiByteToWide(CP_UTF8, MB_ERR_INVALID_CHARS, count, bytes, out)) return out;
  return ansiToWide(count, bytes);
}

bool readTextFile(LPCWSTR path, WideText& out) {
  if (!path) return false;
  std::unique_ptr<WCHAR[]> buffer;
  std::uint32_t size;
  {
    PFile file(path, PFile::readOnly);
    if (!file.open()) return false;
    size = static_cast<std::uint32_t>(file.getSize());
    if (size > kMaxFileBytes) size = kMaxFileBytes;
    if (size == 0) return false;
    std::uint32_t n = size / 2 + (size & 1);
    buffer.reset(new WCHAR[n + 1]);
    size = file.read(buffer.get(), size);
    if (size == 0) return false;
    n = size / 2 + (size & 1);
    // An odd last byte gets a zero high byte and the text its terminator.
    std::memset(reinterpret_cast<unsigned char*>(buffer.get()) + size, 0,
                (std::size_t{n} + 1) * sizeof(WCHAR) - size);
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
  // The marks of UTF-16 LE and UTF-8 decide before any guess: IsTextUnicode refuses text of an
  // odd byte count, and guesses differ between systems for text with zero bytes.
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // An odd last byte is half a character: dropped.
    std::int32_t length = static_cast<std::int32_t>(size / 2) - 1;
    std::memmove(buffer.get(), buffer.get() + 1, static_cast<std::size_t>(length) * sizeof(WCHAR));
    buffer[static_cast<std::size_t>(length)] = 0;
    out.chars = std::move(buffer);
    out.length = length;
    return true;
  }
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    // Invalid sequences after the mark become U+FFFD, as the platform converts them.
    if (size == 3 || !multiByteToWide(CP_UTF8, 0, static_cast<std::int32_t>(size - 3),
                                      reinterpret_cast<LPCSTR>(bytes + 3), out))
      out = emptyText();
    return true;
  }
  if (!IsTextUnicode(bytes, static_cast<int>(size), nullptr)) {
    out = eightBitToWide(static_cast<std::int32_t>(size), reinterpret_cast<LPCSTR>(bytes));
    return true;
  }
  std::int32_t length = static_cast<std::int32_t>(size / 2 + (size & 1));
  // The marks are dropped, never used to swap bytes.
  if (buffer[0] == 0xFEFF || buffer[0] == 0xFFFE) {
    std::memmove(buffer.get(), buffer.get() + 1, static_cast<std::size_t>(length) * sizeof(WCHAR));
    length -= 1;
  } else if (size >= 4 && bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0xFE && bytes[3] == 0xFF) {
    std::memmove(buffer.get(), buffer.get() + 2, static_cast<std::size_t>(length - 1) * sizeof(WCHAR));
    length -= 2;
  }
  out.chars = std::move(buffer);
  out.length = length;
  return true;
}

// Ends the line at its first CR or LF within n characters and returns the start of the next
// line after the run of breaks, or null when the n characters are used up.
LPWSTR splitLine(LPWSTR line, std::int32_t n) {
  if (n <= 0) return nullptr;
  std::int32_t i = 0;
  while (i < n && !isLineBreak(line[i])) ++i;
  if (i == n) return nullptr;
  line[i++] = 0;
  while (i < n && isLineBreak(line[i])) ++i;
  return i < n ? line + i : nullptr;
}

void unescapeText(LPWSTR destination, LPCWSTR source) {
  while (*source) {
    WCHAR c = *source++;
    if (c != kBackslash) {
      *destination++ = c;
      continue;
    }
    WCHAR escaped = *source;
    if (escaped == 0) break;
    ++source;
    if (escaped == u'n') {
      *destination++ = kCr;
      *destination++ = kLf;
    } else if (escaped == u't') {
      *destination++ = kTab;
    } else {
      *destination++ = escaped;
    }
  }
  *destination = 0;
}

// Returns the position of the terminating zero written.
LPWSTR escapeText(LPWSTR destination, LPCWSTR source) {
  WCHAR previous = 0;
  for (; *source; previous = *source++) {
    WCHAR c = *source;
    if (c == kTab) {
      *destination++ = kBackslash;
      *destination++ = u't';
    } else if (isLineBreak(c)) {
      if (!isLineBreak(previous)) {
        *destination++ = kBackslash;
        *destination++ = u'n';
      }
    } else if (c == kBackslash) {
      *destination++ = kBackslash;
      *destination++ = kBackslash;
    } else {
      *destination++ = c;
    }
  }
  *destination = 0;
  return destination;
}

// The caller holds the table's lock. text holds a zero character after count characters.
void parseLines(LPWSTR text, std::int32_t count, Set4Msg& tree) {
  LPWSTR line = text;
  std::int32_t consumed = 0;
  for (;;) {
    LPWSTR next = splitLine(line, count - consumed);
    std::int32_t id = parseId(line);
    consumed += next ? static_cast<std::int32_t>(next - line) : count - consumed;
    if (id != 0) {
      LPWSTR p = line;
      while (isDigit(*p)) ++p;
      if (*p) ++p;
      std::unique_ptr<WCHAR[]> decoded(new WCHAR[textLength(p) + 1]);
      unescapeText(decoded.get(), p);
      setString key(id, nullptr);
      if (tree.find(tree.root, &key)) {
        auto* entry = static_cast<setString*>(tree.currentItem());
        delete[] entry->text;
        entry->text = decoded.release();
      } else {
        std::unique_ptr<setString> entry(new setString(id, decoded.get()));
        tree.insert(entry.get());
        entry.release();
        decoded.release();
      }
    }
    if (!next) return;
    line = next;
  }
}

setString* entryAtCursor(Set4Msg& tree) { return static_cast<setString*>(tree.currentItem()); }

}  // namespace

Set4Msg::Set4Msg() : P_Avl(true) { InitializeCriticalSection(&lock); }

Set4Msg::~Set4Msg() {
  // P_Tree's own clear would not free the texts.
  clear();
  DeleteCriticalSection(&lock);
}

std::int32_t Set4Msg::compare(const genericSet* a, const genericSet* b) {
  std::int32_t idA = static_cast<const setString*>(a)->id;
  std::int32_t idB = static_cast<const setString*>(b)->id;
  return idA < idB ? -1 : (idA > idB ? 1 : 0);
}

void Set4Msg::freeItem(P_Node* node) {
  auto* entry = static_cast<setString*>(node->item);
  if (!entry) return;
  delete[] entry->text;
  delete entry;
  node->item = nullptr;
}

setOfString::setOfString(LPCWSTR path) : tree(new Set4Msg) {
  try {
    setOfString::addFromFile(path);
  } catch (...) {
    delete tree;
    throw;
  }
}

setOfString::~setOfString() {
  {
    TableLock guard(*tree);
    tree->clear();
  }
  delete tree;
}

void setOfString::addFromBuffer(std::int32_t count, LPWSTR text, bool adopt) {
  std::unique_ptr<WCHAR[]> owned(adopt ? text : nullptr);
  TableLock guard(*tree);
  if (!text || count < 0) return;
  if (!adopt) {
    owned.reset(new WCHAR[static_cast<std::size_t>(count) + 1]);
    std::memcpy(owned.get(), text, static_cast<std::size_t>(count) * sizeof(WCHAR));
    owned[static_cast<std::size_t>(count)] = 0;
  }
  parseLines(owned.get(), count, *tree);
}

void setOfString::addFromAnsiBuffer(std::int32_t count, LPSTR bytes, bool freeSource) {
  std::unique_ptr<char[]> source(freeSource ? bytes : nullptr);
  if (!bytes || count < 0) return;
  WideText wide = ansiToWide(count, bytes);
  source.reset();
  addFromBuffer(wide.length, wide.chars.release(), true);
}

void setOfString::addFromFile(LPCWSTR path) {
  TableLock guard(*tree);
  WideText text;
  if (readTextFile(path, text)) parseLines(text.chars.get(), text.length, *tree);
}

LPCWSTR setOfString::getString(std::int32_t id) {
  TableLock guard(*tree);
  setString key(id, nullptr);
  return tree->find(tree->root, &key) ? entryAtCursor(*tree)->text : nullptr;
}

LPCWSTR setOfString::getMsg(std::int32_t id) {
  LPCWSTR text = getString(id);
  if (text) return text;
  wsprintfW(fallbackText, TEXT("Msg%d"), id);
  return fallbackText;
}

std::int32_t setOfString::getCount() { return tree->nodeCount; }

void setOfString::updateString(std::int32_t id, LPWSTR text, bool insertIfMissing, bool freeOld) {
  TableLock guard(*tree);
  setString key(id, nullptr);
  if (tree->find(tree->root, &key)) {
    setString* entry = entryAtCursor(*tree);
    if (!text) {
      if (freeOld) {
        delete[] entry->text;
        entry->text = nullptr;
      }
      delete tree->removeCurrent();
    } else if (text != entry->text) {
      if (freeOld) delete[] entry->text;
      entry->text = text;
    }
    return;
  }
  if (!insertIfMissing) return;
  std::unique_ptr<setString> entry(new setString(id, text));
  tree->insert(entry.get());
  entry.release();
}

bool setOfString::moveFirst() { return tree->moveFirst(); }
bool setOfString::moveLast() { return tree->moveLast(); }
bool setOfString::moveNext() { return tree->moveNext(); }
bool setOfString::movePrev() { return tree->movePrev(); }

std::int32_t setOfString::currentId() {
  TableLock guard(*tree);
  setString* entry = entryAtCursor(*tree);
  return entry ? entry->id : 0;
}

LPCWSTR setOfString::currentString() {
  TableLock guard(*tree);
  setString* entry = entryAtCursor(*tree);
  return entry ? entry->text : nullptr;
}

bool setOfString::writeCurrent(PFile& file, bool unicode) {
  // Two short reads under the lock; the formatting and the write run without it.
  LPCWSTR text = setOfString::currentString();
  std::int32_t id = setOfString::currentId();
  std::size_t length = text ? textLength(text) : 0;
  // "-2147483648," is 12 characters; escaping at most doubles the text; then CR LF and zero.
  std::unique_ptr<WCHAR[]> line(new WCHAR[12 + 2 * length + 3]);
  LPWSTR end = line.get() + wsprintfW(line.get(), TEXT("%d,"), id);
  if (text) end = escapeText(end, text);
  *end++ = kCr;
  *end++ = kLf;
  *end = 0;
  std::uint32_t written = unicode ? file.writeUnicodeText(line.get()) : file.writeAnsiText(line.get());
  return written != 0;
}

void setOfString::clear() {
  TableLock guard(*tree);
  tree->clear();
}
