// IsTextUnicode: the documented tests, run in one pass over the buffer, and the judgement of
// whether the buffer holds UTF-16 little-endian text.
#include "../include/qvwin/kernel.h"

#include <cstdlib>

namespace {

constexpr int kAllTests = IS_TEXT_UNICODE_UNICODE_MASK | IS_TEXT_UNICODE_REVERSE_MASK |
                          IS_TEXT_UNICODE_NOT_UNICODE_MASK | IS_TEXT_UNICODE_NOT_ASCII_MASK;

// RETURN, LINEFEED, SPACE, CJK SPACE, TAB.
bool isControl(unsigned w) { return w == 0x000D || w == 0x000A || w == 0x0020 || w == 0x3000 || w == 0x0009; }

// Which tests the bytes pass. DBCS_LEADBYTE never does: our ANSI code page has no lead bytes.
int runTests(const unsigned char* b, std::size_t n) {
  int passed = 0;
  if (n % 2) passed |= IS_TEXT_UNICODE_ODD_LENGTH;
  std::size_t words = n / 2;
  if (words > 0) {
    unsigned first = b[0] | (b[1] << 8);
    if (first == 0xFEFF) passed |= IS_TEXT_UNICODE_SIGNATURE;
    if (first == 0xFFFE) passed |= IS_TEXT_UNICODE_REVERSE_SIGNATURE;
  }
  // The content tests look past a signature of either order.
  std::size_t start = (passed & (IS_TEXT_UNICODE_SIGNATURE | IS_TEXT_UNICODE_REVERSE_SIGNATURE)) ? 1 : 0;
  bool ascii16 = words > start, reverseAscii16 = words > start;
  bool controls = false, reverseControls = false, illegal = false, nullBytes = false;
  // Variation between neighbouring low bytes and neighbouring high bytes: UTF-16 text of one
  // script keeps its high bytes nearly constant while the low bytes move.
  unsigned long long lowVariation = 0, highVariation = 0;
  for (std::size_t i = 0; i < words; ++i) {
    unsigned lo = b[2 * i], hi = b[2 * i + 1];
    if (lo == 0 || hi == 0) nullBytes = true;
    if (i < start) continue;
    unsigned w = lo | (hi << 8), reversed = hi | (lo << 8);
    if (w >= 0x80) ascii16 = false;
    if (reversed >= 0x80) reverseAscii16 = false;
    if (isControl(w)) controls = true;
    if (isControl(reversed)) reverseControls = true;
    // UNICODE_NUL, CR LF packed into one word, 0xFFFF, and a reverse mark inside the text.
    if (w == 0 || w == 0x0A0D || w == 0xFFFF || (i > 0 && w == 0xFFFE)) illegal = true;
    if (i > start) {
      lowVariation += unsigned(std::abs(int(lo) - int(b[2 * i - 2])));
      highVariation += unsigned(std::abs(int(hi) - int(b[2 * i - 1])));
    }
  }
  if ((n % 2) && b[n - 1] == 0) nullBytes = true;
  if (ascii16) passed |= IS_TEXT_UNICODE_ASCII16;
  if (reverseAscii16) passed |= IS_TEXT_UNICODE_REVERSE_ASCII16;
  if (controls) passed |= IS_TEXT_UNICODE_CONTROLS;
  if (reverseControls) passed |= IS_TEXT_UNICODE_REVERSE_CONTROLS;
  if (illegal) passed |= IS_TEXT_UNICODE_ILLEGAL_CHARS;
  if (nullBytes) passed |= IS_TEXT_UNICODE_NULL_BYTES;
  if (lowVariation > 2 * highVariation) passed |= IS_TEXT_UNICODE_STATISTICS;
  if (highVariation > 2 * lowVariation) passed |= IS_TEXT_UNICODE_REVERSE_STATISTICS;
  return passed;
}

// What cannot be UTF-16 refuses first, a mark included: an odd byte count (which by definition
// is no Unicode text) or a character that UTF-16 text never holds. Then a mark decides; any
// sign of reversed text refuses. Statistics alone can be fooled by 8-bit text, so when the
// caller also asked for controls or null bytes, one of them must agree: plain 8-bit text has
// neither.
bool judge(int passed, int asked) {
  if (passed & IS_TEXT_UNICODE_NOT_UNICODE_MASK) return false;
  if (passed & IS_TEXT_UNICODE_SIGNATURE) return true;
  if (passed & IS_TEXT_UNICODE_REVERSE_MASK) return false;
  if (passed & IS_TEXT_UNICODE_ASCII16) return true;
  const int corroborating = IS_TEXT_UNICODE_CONTROLS | IS_TEXT_UNICODE_NULL_BYTES;
  bool corroborated = (passed & corroborating) != 0;
  if (passed & IS_TEXT_UNICODE_STATISTICS) return corroborated || !(asked & corroborating);
  if (!(asked & IS_TEXT_UNICODE_STATISTICS)) return corroborated;
  return (passed & corroborating) == corroborating;
}

}  // namespace

BOOL WINAPI IsTextUnicode(const void* lpv, int iSize, LPINT lpiResult) {
  int asked = lpiResult ? *lpiResult : kAllTests;
  if (!lpv || iSize < 0) {
    if (lpiResult) *lpiResult = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto bytes = static_cast<const unsigned char*>(lpv);
  std::size_t n = std::size_t(iSize);
  int passed = runTests(bytes, n) & asked;
  if (lpiResult) *lpiResult = passed;
  // Fewer than two bytes are too few to judge.
  return n >= 2 && judge(passed, asked) ? TRUE : FALSE;
}
