// wsprintfW and wvsprintfW: the documented conversions of the USER formatter, with its limit of
// 1024 characters including the terminator.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <cstdint>

namespace {

// Output is built in one left-to-right pass: wvsprintfW copies plain characters and parses each %
// directive into a Directive, then takes the matching argument from its list. The put helpers turn
// that argument into padded text and write it through one shared Output. Only Output checks the
// remaining space, so the helpers may emit any length. Arguments must be read in format order with
// the right type, since each read moves the list on.
constexpr std::size_t kLimit = 1024;

class Output {
 public:
  explicit Output(LPWSTR buffer) : buffer_(buffer) {}
  void put(WCHAR c) {
    // One slot is held back for the terminator, so at most 1023 characters are stored and the rest
    // are dropped silently.
    if (count_ < kLimit - 1) buffer_[count_++] = c;
  }
  void put(WCHAR c, std::size_t times) {
    while (times--) put(c);
  }
  void put(const WCHAR* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(s[i]);
  }
  // Call this last. After truncation it returns the 1023 characters stored, not the length the
  // full text would need.
  int finish() {
    buffer_[count_] = 0;
    return int(count_);
  }

 private:
  LPWSTR buffer_;
  std::size_t count_ = 0;
};

struct Directive {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  std::size_t width = 0;
  bool hasPrecision = false;
  std::size_t precision = 0;
  enum Size { plain, narrow, wide, bits64, bits32, pointer } size = plain;
};

void putField(Output& out, const Directive& directive, const WCHAR* text, std::size_t n) {
  // The comparison comes first because the subtraction is unsigned and would wrap for text longer
  // than the width.
  std::size_t pad = directive.width > n ? directive.width - n : 0;
  if (!directive.left) out.put(u' ', pad);
  out.put(text, n);
  if (directive.left) out.put(u' ', pad);
}

void putString(Output& out, const Directive& directive, const WCHAR* text, std::size_t length) {
  // A precision of 0 sets no limit on a string.
  if (directive.hasPrecision && directive.precision > 0 && directive.precision < length) length = directive.precision;
  putField(out, directive, text, length);
}

void putWideString(Output& out, const Directive& directive, LPCWSTR text) {
  // The substitute text obeys precision too: %.3s with a null pointer gives "(nu".
  if (!text) text = u"(null)";
  putString(out, directive, text, std::size_t(lstrlenW(text)));
}

void putNarrowString(Output& out, const Directive& directive, LPCSTR text) {
  if (!text) text = "(null)";
  std::size_t n = 0;
  while (text[n]) ++n;
  // Conversion comes before measuring, so precision and width count UTF-16 units, not source
  // bytes.
  std::u16string wide = qvwin::kernel::wideFromUtf8(text, n);
  putString(out, directive, wide.data(), wide.size());
}

// The early return skips the padding too, so a zero under %5c writes nothing.
void putCharacter(Output& out, const Directive& directive, WCHAR c) {
  // The formatter skips a character argument of zero, as documented for %hc and %lc.
  if (c == 0) return;
  putField(out, directive, &c, 1);
}

WCHAR narrowCharacter(int value) {
  char byte = char(value);
  // Stays zero if the conversion writes nothing, and putCharacter then skips it.
  WCHAR c = 0;
  MultiByteToWideChar(CP_ACP, 0, &byte, 1, &c, 1);
  return c;
}

void putNumber(Output& out, const Directive& directive, std::uint64_t magnitude, bool negative, unsigned base,
               bool upper, const WCHAR* prefix, std::size_t minimumDigits) {
  // Enough for 64 bits in the bases used here: 20 decimal digits or 16 hexadecimal ones. Zeros for
  // precision are never stored here, so a large precision cannot overflow it.
  WCHAR digits[24];
  std::size_t n = 0;
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The loop runs once even for 0, and yields the lowest digit first, so the digits are written
  // out backwards.
  do {
    digits[n++] = WCHAR(symbols[magnitude % base]);
    magnitude /= base;
  } while (magnitude);
  std::size_t digitCount = n > minimumDigits ? n : minimumDigits;
  std::size_t body = digitCount + (negative ? 1 : 0);
  // For -42 under %08d, body is 3 and pad is 5, giving -0000042; under %8.5d, body is 6 and two
  // spaces precede -00042.
  std::size_t pad = directive.width > body ? directive.width - body : 0;
  std::size_t prefixLength = prefix ? std::size_t(lstrlenW(prefix)) : 0;
  // The 0x of "#" stands outside the field width.
  bool zeroPad = directive.zero && !directive.left;
  if (!directive.left && !zeroPad) out.put(u' ', pad);
  out.put(prefix, prefixLength);
  if (negative) out.put(u'-');
  if (zeroPad) out.put(u'0', pad);
  out.put(u'0', digitCount - n);
  while (n) out.put(digits[--n]);
  if (directive.left) out.put(u' ', pad);
}

const WCHAR* parseNumber(const WCHAR* p, std::size_t& value) {
  value = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once the value reaches 16384, which prevents overflow, but the remaining digits
    // are still consumed.
    if (value < kLimit * 16) value = value * 10 + std::size_t(*p - '0');
    ++p;
  }
  return p;
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arglist) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Output out(buffer);
  if (!format) return out.finish();
  va_list args;
  // Working on a copy leaves the caller's list where it was.
  va_copy(args, arglist);
  const WCHAR* p = format;
  while (*p) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    Directive directive;
    // The fields come in the documented order: %[-][#][0][width][.precision]type.
    if (*p == '-') directive.left = true, ++p;
    if (*p == '#') directive.alternate = true, ++p;
    // Must be tested before the width, or parseNumber would swallow the zero as a leading digit.
    if (*p == '0') directive.zero = true, ++p;
    p = parseNumber(p, directive.width);
    if (*p == '.') {
      directive.hasPrecision = true;
      p = parseNumber(p + 1, directive.precision);
    }
    if (*p == 'h') {
      directive.size = Directive::narrow, ++p;
    } else if (*p == 'l' || *p == 'w') {
      directive.size = Directive::wide, ++p;
    } else if (*p == 'I') {
      ++p;
      if (p[0] == '6' && p[1] == '4') {
        directive.size = Directive::bits64, p += 2;
      } else if (p[0] == '3' && p[1] == '2') {
        directive.size = Directive::bits32, p += 2;
      } else {
        directive.size = Directive::pointer;
      }
    }
    WCHAR type = *p;
    // A format that ends inside a directive drops it; leaving the loop this way still reaches
    // va_end and the terminator.
    if (!type) break;
    ++p;
    // Numbers always show at least one digit.
    std::size_t minimumDigits = directive.hasPrecision && directive.precision > 0 ? directive.precision : 1;
    switch (type) {
      case 'c':
      case 'C': {
        // %c is wide unless "h" says otherwise; %C is narrow unless "l" does.
        int value = va_arg(args, int);
        bool narrow = type == 'c' ? directive.size == Directive::narrow : directive.size != Directive::wide;
        putCharacter(out, directive, narrow ? narrowCharacter(value) : WCHAR(value));
        break;
      }
      case 's':
        if (directive.size == Directive::narrow)
          putNarrowString(out, directive, va_arg(args, LPCSTR));
        else
          putWideString(out, directive, va_arg(args, LPCWSTR));
        break;
      case 'S':
        if (directive.size == Directive::wide)
          putWideString(out, directive, va_arg(args, LPCWSTR));
        else
          putNarrowString(out, directive, va_arg(args, LPCSTR));
        break;
      case 'd':
      case 'i': {
        std::int64_t v;
        switch (directive.size) {
          // Narrowing keeps the low 16 bits, so 65535 under %hd prints -1.
          case Directive::narrow: v = short(va_arg(args, int)); break;
          case Directive::bits64: v = va_arg(args, long long); break;
          case Directive::pointer: v = va_arg(args, std::intptr_t); break;
          default: v = va_arg(args, int); break;
        }
        // Negating in unsigned arithmetic also handles the lowest 64-bit value, whose magnitude
        // does not fit in int64_t.
        std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
        putNumber(out, directive, magnitude, v < 0, 10, false, nullptr, minimumDigits);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint64_t v;
        switch (directive.size) {
          case Directive::narrow: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Directive::bits64: v = va_arg(args, unsigned long long); break;
          case Directive::pointer: v = va_arg(args, std::uintptr_t); break;
          default: v = va_arg(args, unsigned); break;
        }
        const WCHAR* prefix = nullptr;
        if (type != 'u' && directive.alternate) prefix = type == 'x' ? u"0x" : u"0X";
        putNumber(out, directive, v, false, type == 'u' ? 10 : 16, type == 'X', prefix, minimumDigits);
        break;
      }
      case 'p': {
        auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
        // Pointers ignore "#" and precision: they are zero-filled to two digits per byte, 16 on a
        // 64-bit build.
        putNumber(out, directive, v, false, 16, true, nullptr, sizeof(void*) * 2);
        break;
      }
      // No argument is read here, so later directives still match theirs.
      default:
        // Not a conversion: the character itself, as for "%%".
        out.put(type);
        break;
    }
  }
  va_end(args);
  return out.finish();
}

int WINAPI wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(buffer, format, args);
  va_end(args);
  return n;
}
