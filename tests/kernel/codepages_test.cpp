// Conformance of MultiByteToWideChar and WideCharToMultiByte: UTF-8 and the ANSI code page
// (Windows-1252 under Wine), size queries, short buffers, invalid input and bad arguments.
#include "support/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the two conversion calls between UTF-16 text and bytes, partly through a pair of helpers
// and partly by calling them directly. toWide and toBytes ask for the size, allocate exactly that
// much and convert, so a test that uses them also checks that the query and the conversion agree.
// Tests about terminators, short buffers, error codes or default characters pass their own buffers
// instead. There the last error is cleared before a call that has to fail, so the code read
// afterwards comes from that call.
const WCHAR kOpacita[] = TEXT("Opacit\u00E0");

// The length is passed explicitly, so no terminator is converted or counted. Failures come back as
// marker texts, which make the caller's comparison fail and show which step went wrong. Empty
// input also gives "<failed>", because a length of 0 is refused.
WString toWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  if (n <= 0) return WString(TEXT("<failed>"));
  WString out(size_t(n), TEXT('#'));
  // Any count other than the one from the query ends here, including the 0 of a failed conversion.
  if (MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), out.data(), n) != n) return WString(TEXT("<differs>"));
  return out;
}

// The reverse of toWide, with the same two steps. For the seven characters of kOpacita in UTF-8
// the query gives 8, since the last one takes two bytes.
std::string toBytes(UINT codePage, const WString& text, DWORD flags = 0) {
  int n = WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "<failed>";
  std::string out(size_t(n), '#');
  if (WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), out.data(), n, nullptr, nullptr) != n) return "<differs>";
  return out;
}

TEST(CodePages, Utf8RoundTripOfAccentedText) {
  EXPECT_EQ("Opacit\xC3\xA0", toBytes(CP_UTF8, kOpacita));
  EXPECT_EQ(WString(kOpacita), toWide(CP_UTF8, "Opacit\xC3\xA0"));
  // Outside the basic plane: a surrogate pair each way.
  const WCHAR pair[] = {WCHAR(0xD83D), WCHAR(0xDE00), 0};
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(WString(pair), toWide(CP_UTF8, "\xF0\x9F\x98\x80"));
  EXPECT_EQ("\xF0\x9F\x98\x80", toBytes(CP_UTF8, pair));
}

TEST(CodePages, AnsiReadsWindows1252Bytes) {
  // This holds on both platforms: E0 is "à" in Windows-1252, and on Linux a lone E0 at the end is
  // no complete UTF-8 sequence, so it takes the fallback.
  EXPECT_EQ(WString(kOpacita), toWide(CP_ACP, "Opacit\xE0"));
  const WCHAR specials[] = {WCHAR(0x20AC), WCHAR(0x0152), WCHAR(0x0178), WCHAR(0x2019), 0};
  // These bytes lie in 80 to 9F, where Windows-1252 differs from Latin-1. In UTF-8 all four are
  // continuation bytes without a lead byte, so the Linux fallback reads them one by one too.
  EXPECT_EQ(WString(specials), toWide(CP_ACP, "\x80\x8C\x9F\x92"));
  // Whatever bytes the ANSI page gives, they read back as the same text.
  EXPECT_EQ(WString(kOpacita), toWide(CP_ACP, toBytes(CP_ACP, kOpacita)));
}

#ifndef _WIN32
// Linux only: our ANSI code page is UTF-8, falling back to Windows-1252 byte by byte.
TEST(CodePages, AnsiIsUtf8WithWindows1252Fallback) {
  EXPECT_EQ(WString(kOpacita), toWide(CP_ACP, "Opacit\xC3\xA0"));
  EXPECT_EQ("Opacit\xC3\xA0", toBytes(CP_ACP, kOpacita));
  // A valid sequence and a stray byte in one text.
  EXPECT_EQ(WString(TEXT("\u00E0 \u00E0 \u00C3")), toWide(CP_ACP, "\xC3\xA0 \xE0 \xC3"));
  // The first two bytes of a three-byte sequence: with the third missing, each is read alone, E2
  // as U+00E2 and 80 as U+20AC.
  EXPECT_EQ(WString(TEXT("\u00E2\u20AC")), toWide(CP_ACP, "\xE2\x80"));
}
#endif

TEST(CodePages, SizeQueriesAndTerminators) {
  EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0));
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0));
  // Six ASCII letters, two bytes for "à" and the terminator make 9. The next call gives the length
  // 7, which leaves the terminator out.
  EXPECT_EQ(9, WideCharToMultiByte(CP_UTF8, 0, kOpacita, -1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(8, WideCharToMultiByte(CP_UTF8, 0, kOpacita, 7, nullptr, 0, nullptr, nullptr));
  // With -1 the terminator is converted and counted.
  WCHAR wide[8];
  // The filler makes sure that the zero which ends the text below was written by the conversion.
  for (WCHAR& c : wide) c = TEXT('#');
  EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 8));
  EXPECT_EQ(WString(TEXT("abc")), WString(wide));
  // An embedded zero is just a character when the length is given.
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "a\0b", 3, wide, 8));
  EXPECT_EQ(TEXT('b'), wide[2]);
}

TEST(CodePages, ShortBuffersFailWithInsufficientBuffer) {
  WCHAR wide[3];
  SetLastError(0);
  // Three places for three letters and a terminator: only the terminator does not fit, and that is
  // enough to fail.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  char bytes[16];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, kOpacita, -1, bytes, 8, nullptr, nullptr));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  // A character is never split: "à" needs two bytes.
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, TEXT("\u00E0"), 1, bytes, 1, nullptr, nullptr));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  // Nine bytes are an exact fit, one more than the size refused above.
  EXPECT_EQ(9, WideCharToMultiByte(CP_UTF8, 0, kOpacita, -1, bytes, 9, nullptr, nullptr));
  EXPECT_EQ(std::string("Opacit\xC3\xA0"), std::string(bytes));
}

TEST(CodePages, InvalidUtf8BecomesReplacementCharacters) {
  const WCHAR R = WCHAR(0xFFFD);
  struct Case {
    std::string bytes;
    WString expected;
  };
  // A cut-off sequence becomes one replacement however many of its bytes were there: E2 82 before
  // "a" gives a single R. Bytes that cannot begin a sequence count singly, so C0 AF gives two. The
  // literals are split before "a" and "b" because a hex escape would take these letters as further
  // digits.
  const Case cases[] = {
      {"a\xC3" "b", {TEXT('a'), R, TEXT('b')}},
      {"\xC3", {R}},
      {"\xFF", {R}},
      {"\x80\x80", {R, R}},
      {"\xC0\xAF", {R, R}},  // an overlong slash
      {"\xE2\x82" "a", {R, TEXT('a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.expected, toWide(CP_UTF8, c.bytes));
    WCHAR out[8];
    SetLastError(0);
    // The same bytes now fail as a whole. Eight places are enough for every case, so the failure
    // cannot come from the size.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), int(c.bytes.size()), out, 8));
    EXPECT_EQ(DWORD{ERROR_NO_UNICODE_TRANSLATION}, GetLastError());
  }
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "ok", 2, nullptr, 0));
}

TEST(CodePages, LoneSurrogatesInUtf8Output) {
  const WCHAR lone[] = {TEXT('a'), WCHAR(0xD800), TEXT('b'), 0};
  // EF BF BD is U+FFFD in UTF-8, the replacement for the surrogate that has no partner.
  EXPECT_EQ("a\xEF\xBF\xBD" "b", toBytes(CP_UTF8, lone));
  char bytes[16];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, bytes, 16, nullptr, nullptr));
  EXPECT_EQ(DWORD{ERROR_NO_UNICODE_TRANSLATION}, GetLastError());
  // The ANSI page puts its default character there.
  BOOL used = FALSE;
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, lone, -1, bytes, 16, "#", &used));
  EXPECT_EQ(std::string("a#b"), std::string(bytes));
  EXPECT_TRUE(used);
  // Starting from TRUE shows that the call writes FALSE when nothing was replaced, and does not
  // just leave the variable alone.
  used = TRUE;
  WideCharToMultiByte(CP_ACP, 0, TEXT("plain"), -1, bytes, 16, nullptr, &used);
  EXPECT_FALSE(used);
}

TEST(CodePages, BadArgumentsAreRefused) {
  WCHAR wide[8];
  char bytes[8];
  // Keeps the error next to the result of the same call, since the next call resets the last
  // error.
  struct Outcome {
    int result;
    DWORD error;
  };
  auto m2w = [&](UINT cp, DWORD flags, LPCSTR in, int inLength, LPWSTR out, int outLength) {
    SetLastError(0);
    int r = MultiByteToWideChar(cp, flags, in, inLength, out, outLength);
    return Outcome{r, GetLastError()};
  };
  auto w2m = [&](UINT cp, DWORD flags, LPCWSTR in, int inLength, LPSTR out, int outLength) {
    SetLastError(0);
    int r = WideCharToMultiByte(cp, flags, in, inLength, out, outLength, nullptr, nullptr);
    return Outcome{r, GetLastError()};
  };
  // The calls run while this array is built, and the loop below only compares what they left. A
  // null output is refused here because its size is not 0; with size 0 it would be a size query.
  const std::pair<const char*, Outcome> cases[] = {
      {"null input", m2w(CP_UTF8, 0, nullptr, 3, wide, 8)},
      {"empty input", m2w(CP_UTF8, 0, "abc", 0, wide, 8)},
      {"negative output size", m2w(CP_UTF8, 0, "abc", -1, wide, -1)},
      {"null output with a size", m2w(CP_UTF8, 0, "abc", 3, nullptr, 5)},
      {"unknown code page", m2w(12345, 0, "abc", 3, wide, 8)},
      {"wide null input", w2m(CP_UTF8, 0, nullptr, 3, bytes, 8)},
      {"wide empty input", w2m(CP_UTF8, 0, TEXT("abc"), 0, bytes, 8)},
      {"wide negative output size", w2m(CP_UTF8, 0, TEXT("abc"), 3, bytes, -1)},
      {"wide null output with a size", w2m(CP_UTF8, 0, TEXT("abc"), 3, nullptr, 4)},
  };
  for (const auto& [what, c] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(0, c.result);
    EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, c.error);
  }
  // All arguments but the flags are valid here, so the error has to be the one for flags and not
  // ERROR_INVALID_PARAMETER.
  const std::pair<const char*, Outcome> badFlags[] = {
      {"UTF-8 decoding", m2w(CP_UTF8, 0x1000, "ab", 2, wide, 8)},
      {"ANSI decoding", m2w(CP_ACP, 0x1000, "ab", 2, wide, 8)},
      {"UTF-8 encoding", w2m(CP_UTF8, 0x1000, TEXT("ab"), 2, bytes, 8)},
  };
  for (const auto& [what, c] : badFlags) {
    SCOPED_TRACE(what);
    EXPECT_EQ(0, c.result);
    EXPECT_EQ(DWORD{ERROR_INVALID_FLAGS}, c.error);
  }
}

}  // namespace
