// Code-page conversion: CP_UTF8, and CP_ACP/CP_OEMCP as UTF-8 that reads the bytes of invalid
// sequences as Windows-1252, so that text written by a western Windows keeps its accents.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <cstring>

namespace {

// Windows-1252 for 0x80-0x9F; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t kCp1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside 0x80-0x9F equal their code points, so 0xE9 gives U+00E9, while 0x80 takes table
// entry 0 and gives U+20AC.
char16_t fromCp1252(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kCp1252From80[byte - 0x80] : char16_t(byte);
}

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed; for an invalid sequence, its maximal subpart
  bool valid;
};

// One UTF-8 sequence, following the well-formed byte table of the Unicode standard (no
// overlongs, no surrogates, nothing above U+10FFFF).
Decoded decodeUtf8(const unsigned char* s, std::size_t n) {
  // Needs n of at least 1; decodeText ensures that by calling while i < n.
  unsigned char lead = s[0];
  if (lead < 0x80) return {lead, 1, true};
  int trail;
  // Bounds for the next trail byte. Some leads narrow them for the first trail byte, which rejects
  // bad sequences without checking the finished code point.
  unsigned char low = 0x80, high = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    cp = lead & 0x0F;
    // E0 80-9F would encode values below U+0800, which have a shorter form.
    if (lead == 0xE0) low = 0xA0;
    // ED A0-BF would encode the surrogates U+D800-U+DFFF.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    cp = lead & 0x07;
    // F0 80-8F would encode values below U+10000, which fit in three bytes.
    if (lead == 0xF0) low = 0x90;
    // F4 90 and up would pass U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray trail byte, C0, C1, or F5 and above cannot start a sequence, so one byte is
    // consumed.
    return {0, 1, false};
  }
  std::size_t i = 1;
  for (int k = 0; k < trail; ++k, ++i) {
    if (i >= n) return {0, i, false};
    unsigned char b = s[i];
    // The offending byte is not counted, because it may start the next character: E2 82 41 gives
    // length 2 and leaves 41 to be decoded as "A".
    if (b < low || b > high) return {0, i, false};
    // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    // The narrowed range applies to the first trail byte alone; later ones take the full 80-BF.
    low = 0x80;
    high = 0xBF;
  }
  return {cp, i, true};
}

// Writes into out when it is non-null, otherwise only counts. Returns false when out is full.
class WideSink {
 public:
  WideSink(LPWSTR out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  bool put(char32_t cp) {
    std::size_t units = cp >= 0x10000 ? 2 : 1;
    // Checked for the whole character before anything is stored, so a surrogate pair is never
    // split at the end of the buffer.
    if (out_ && count_ + units > capacity_) return false;
    if (out_) {
      if (units == 2) {
        // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give D83D and the low ten
        // bits 0x200 give DE00.
        out_[count_] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out_[count_ + 1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out_[count_] = char16_t(cp);
      }
    }
    count_ += units;
    return true;
  }
  std::size_t count() const { return count_; }

 private:
  LPWSTR out_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

// The byte counterpart of WideSink: a null out counts, and a sequence that does not fit is refused
// whole, leaving no partial UTF-8 character.
class ByteSink {
 public:
  ByteSink(LPSTR out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  bool put(const char* bytes, std::size_t n) {
    if (out_ && count_ + n > capacity_) return false;
    if (out_) std::memcpy(out_ + count_, bytes, n);
    count_ += n;
    return true;
  }
  std::size_t count() const { return count_; }

 private:
  LPSTR out_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

// The caller provides room for four bytes and a code point that is no surrogate, since neither is
// checked here. U+20AC gives E2 82 AC.
std::size_t encodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

enum class Result { ok, noRoom, invalid };

// acp: invalid bytes are Windows-1252. strict (UTF-8 only): an invalid sequence fails.
Result decodeText(const unsigned char* s, std::size_t n, bool acp, bool strict, WideSink& sink) {
  std::size_t i = 0;
  while (i < n) {
    Decoded d = decodeUtf8(s + i, n - i);
    char32_t cp;
    if (d.valid) {
      cp = d.codePoint;
      i += d.length;
    } else if (acp) {
      // Steps one byte, not d.length, so the following bytes get their own chance to start a
      // sequence. E2 82 41 becomes U+00E2, U+201A, "A", where plain UTF-8 gives U+FFFD, "A".
      cp = fromCp1252(s[i]);
      i += 1;
    } else if (strict) {
      // Tested after acp, so strict has no effect on the ANSI pages. Units already put in the sink
      // stay there.
      return Result::invalid;
    } else {
      cp = 0xFFFD;
      i += d.length;
    }
    if (!sink.put(cp)) return Result::noRoom;
  }
  return Result::ok;
}

struct EncodeOptions {
  bool strict = false;  // UTF-8 with WC_ERR_INVALID_CHARS
  const char* replacement = nullptr;  // for a lone surrogate
  std::size_t replacementLength = 0;
  bool* usedReplacement = nullptr;
};

// replacement must be set unless strict is, because a lone surrogate passes it straight to the
// sink.
Result encodeText(LPCWSTR s, std::size_t n, const EncodeOptions& options, ByteSink& sink) {
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // The i + 1 < n test comes first, so a high surrogate in the last position counts as lone
      // and nothing past n is read.
      if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        if (options.strict) return Result::invalid;
        if (options.usedReplacement) *options.usedReplacement = true;
        if (!sink.put(options.replacement, options.replacementLength)) return Result::noRoom;
        // One unit is consumed, so whatever follows the lone surrogate is encoded normally.
        continue;
      }
    }
    char bytes[4];
    // encodeUtf8 fills bytes while the arguments are evaluated, before put reads them.
    if (!sink.put(bytes, encodeUtf8(cp, bytes))) return Result::noRoom;
  }
  return Result::ok;
}

bool isAnsiCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP; }

// Treats both as half-open ranges, so buffers that merely touch do not overlap. Integers are
// compared because ordering pointers into unrelated arrays is not defined.
bool overlaps(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  auto pa = reinterpret_cast<std::uintptr_t>(a);
  auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  bool acp = isAnsiCodePage(CodePage);
  if (!acp && CodePage != CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 takes only MB_ERR_INVALID_CHARS, as documented; the ANSI page also MB_PRECOMPOSED,
  // which changes nothing for it.
  DWORD allowed = acp ? (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS) : MB_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (!lpWideCharStr && cchWideChar != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted and counted too: "ab" returns 3. An explicit length adds
  // no terminator.
  std::size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : std::size_t(cbMultiByte);
  if (cchWideChar > 0 &&
      overlaps(lpMultiByteStr, n, lpWideCharStr, std::size_t(cchWideChar) * sizeof(WCHAR))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A capacity of 0 asks for the required size, so the sink gets null and counts even if the
  // caller passed a buffer.
  WideSink sink(cchWideChar > 0 ? lpWideCharStr : nullptr, std::size_t(cchWideChar));
  Result result = decodeText(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n, acp,
                             (dwFlags & MB_ERR_INVALID_CHARS) != 0, sink);
  if (result == Result::invalid) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (result == Result::noRoom || sink.count() > 0x7FFFFFFF) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(sink.count());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  bool acp = isAnsiCodePage(CodePage);
  if (!acp && CodePage != CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed = acp ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The default-character arguments belong to the ANSI pages; UTF-8 refuses them even when no
  // replacement would be needed.
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (!lpMultiByteStr && cbMultiByte != 0) ||
      (!acp && (lpDefaultChar || lpUsedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = cchWideChar == -1 ? std::size_t(lstrlenW(lpWideCharStr)) + 1 : std::size_t(cchWideChar);
  if (cbMultiByte > 0 && overlaps(lpWideCharStr, n * sizeof(WCHAR), lpMultiByteStr, std::size_t(cbMultiByte))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool used = false;
  EncodeOptions options;
  options.strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
  // Every character has a UTF-8 form, so the ANSI page needs its default character only for a
  // lone surrogate; UTF-8 writes U+FFFD there.
  if (acp) {
    // Just the first byte of lpDefaultChar is used.
    options.replacement = lpDefaultChar ? lpDefaultChar : "?";
    options.replacementLength = 1;
    options.usedReplacement = &used;
  } else {
    options.replacement = "\xEF\xBF\xBD";
    options.replacementLength = 3;
  }
  ByteSink sink(cbMultiByte > 0 ? lpMultiByteStr : nullptr, std::size_t(cbMultiByte));
  Result result = encodeText(lpWideCharStr, n, options, sink);
  // Set before the result is examined, so the caller gets it even when the buffer is too small.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  if (result == Result::invalid) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // The count can pass the int range in a size query, since one UTF-16 unit may need three bytes.
  if (result == Result::noRoom || sink.count() > 0x7FFFFFFF) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(sink.count());
}

namespace qvwin::kernel {

// Converts twice, first to count and then to fill a string of exactly that size. Neither pass can
// fail, as strict is off and the room matches, so the results are ignored. A negative length means
// up to the terminator; null gives an empty string.
std::string utf8FromWide(LPCWSTR text, int length) {
  std::string out;
  if (!text) return out;
  std::size_t n = length < 0 ? std::size_t(lstrlenW(text)) : std::size_t(length);
  EncodeOptions options;
  options.replacement = "\xEF\xBF\xBD";
  options.replacementLength = 3;
  ByteSink counter(nullptr, 0);
  encodeText(text, n, options, counter);
  out.resize(counter.count());
  ByteSink writer(out.data(), out.size());
  encodeText(text, n, options, writer);
  return out;
}

// Decodes with the ANSI rule, so a lone E9 byte becomes U+00E9 instead of U+FFFD. The counting and
// writing passes must use the same flags, or the size would not match the text.
std::u16string wideFromUtf8(const char* text, std::size_t length) {
  std::u16string out;
  if (!text || length == 0) return out;
  auto bytes = reinterpret_cast<const unsigned char*>(text);
  WideSink counter(nullptr, 0);
  decodeText(bytes, length, true, false, counter);
  out.resize(counter.count());
  WideSink writer(out.data(), out.size());
  decodeText(bytes, length, true, false, writer);
  return out;
}

std::u16string wideFromUtf8(const std::string& text) { return wideFromUtf8(text.data(), text.size()); }

}  // namespace qvwin::kernel
