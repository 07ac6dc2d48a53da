// Conformance of the string functions: lengths and copies, comparison with and without case,
// and wsprintfW's conversions and output limit.
#include "support/wide.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

TEST(Lstr, LengthOfNullIsZero) {
  EXPECT_EQ(0, lstrlenW(nullptr));
  EXPECT_EQ(0, lstrlenW(TEXT("")));
  // The accented letter is one UTF-16 unit and counts once, whatever its length in other
  // encodings.
  EXPECT_EQ(7, lstrlenW(TEXT("Opacit\u00E0")));
}

TEST(Lstr, CopyNTruncatesAndAlwaysTerminates) {
  struct Case {
    const WCHAR* source;
    int maxLength;
    const WCHAR* expected;
  };
  // maxLength counts the terminator. With 5 the five letters of "hello" lose their last one; 6 is
  // the first size that holds them all.
  const Case cases[] = {
      {TEXT("hello"), 3, TEXT("he")},
      {TEXT("hello"), 5, TEXT("hell")},
      {TEXT("hello"), 6, TEXT("hello")},
      {TEXT("hello"), 1, TEXT("")},
      {TEXT("hi"), 8, TEXT("hi")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << toUtf8(c.source) << " into " << c.maxLength);
    WCHAR buffer[10];
    // The filler shows afterwards how far the call wrote.
    for (WCHAR& ch : buffer) ch = TEXT('#');
    EXPECT_EQ(buffer, lstrcpynW(buffer, c.source, c.maxLength));
    EXPECT_EQ(WString(c.expected), WString(buffer));
    int length = lstrlenW(c.expected);
    // The terminator is at index length, and all behind it must be untouched. The copy does not
    // pad as strncpy would: "hi" with a limit of 8 leaves indexes 3 to 9 alone.
    for (int i = length + 1; i < 10; ++i) EXPECT_EQ(TEXT('#'), buffer[i]) << "written at " << i;
  }
  // A length of zero writes nothing at all.
  WCHAR untouched[2] = {TEXT('#'), TEXT('#')};
  // The destination is still returned, so the result does not show that nothing was copied.
  EXPECT_EQ(untouched, lstrcpynW(untouched, TEXT("hello"), 0));
  EXPECT_EQ(TEXT('#'), untouched[0]);
}

TEST(Lstr, CopyAndConcatenate) {
  // Neither call checks the size; the buffer must hold all three pieces, 13 characters and the
  // terminator.
  WCHAR buffer[32];
  EXPECT_EQ(buffer, lstrcpyW(buffer, TEXT("qv")));
  EXPECT_EQ(buffer, lstrcatW(buffer, TEXT("Screen")));
  EXPECT_EQ(buffer, lstrcatW(buffer, TEXT("Saver")));
  EXPECT_EQ(WString(TEXT("qvScreenSaver")), WString(buffer));
}

TEST(Lstr, CompareIgnoringCaseFoldsAsciiAndAccentedLetters) {
  // No single offset folds all of these. U+00E0 and U+00C0 are 0x20 apart, U+0101 and U+0100 are
  // neighbours, and U+00FF has its capital at U+0178, outside Latin-1.
  const std::pair<const WCHAR*, const WCHAR*> equal[] = {
      {TEXT("abc"), TEXT("ABC")},
      {TEXT("Zeta"), TEXT("zETA")},
      {TEXT("image.BMP"), TEXT("IMAGE.bmp")},
      {TEXT("\u00E0\u00E9\u00EE\u00F5\u00FC\u00E7\u00F1"), TEXT("\u00C0\u00C9\u00CE\u00D5\u00DC\u00C7\u00D1")},
      {TEXT("\u00F8rsted"), TEXT("\u00D8RSTED")},
      {TEXT("\u0101\u010D\u0119\u0142\u0144\u0153\u0161\u017E\u00FF"), TEXT("\u0100\u010C\u0118\u0141\u0143\u0152\u0160\u017D\u0178")},
      {TEXT("Opacit\u00E0"), TEXT("OPACIT\u00C0")},
  };
  for (const auto& [a, b] : equal) {
    SCOPED_TRACE(toUtf8(a) + " / " + toUtf8(b));
    EXPECT_EQ(0, lstrcmpiW(a, b));
    EXPECT_EQ(0, lstrcmpiW(b, a));
  }
  // Only case is ignored: an accent still makes a different letter, and a prefix is not equal to
  // the longer text.
  const std::pair<const WCHAR*, const WCHAR*> different[] = {
      {TEXT("e"), TEXT("\u00E9")},
      {TEXT("abc"), TEXT("abcd")},
      {TEXT("a"), TEXT("")},
  };
  for (const auto& [a, b] : different) {
    SCOPED_TRACE(toUtf8(a) + " / " + toUtf8(b));
    EXPECT_NE(0, lstrcmpiW(a, b));
  }
}

TEST(Lstr, CompareOrdersPlainLettersAlphabetically) {
  // a < b: signs only, for letters without accents; lstrcmpW compares as a word sort, not
  // by code unit, so "apple" comes before "Banana".
  const std::pair<const WCHAR*, const WCHAR*> ordered[] = {
      {TEXT("a"), TEXT("B")},
      {TEXT("A"), TEXT("b")},
      {TEXT("abc"), TEXT("ABD")},
      {TEXT("alpha"), TEXT("Zeta")},
      {TEXT("apple"), TEXT("Banana")},
      {TEXT("a"), TEXT("ab")},
      {TEXT(""), TEXT("a")},
  };
  // Swapping the arguments must turn the sign round. By code unit "a" (0x61) would come after "B"
  // (0x42), so the first row already fails with a plain numeric comparison.
  for (const auto& [a, b] : ordered) {
    SCOPED_TRACE(toUtf8(a) + " < " + toUtf8(b));
    EXPECT_LT(lstrcmpiW(a, b), 0);
    EXPECT_GT(lstrcmpiW(b, a), 0);
    EXPECT_LT(lstrcmpW(a, b), 0);
    EXPECT_GT(lstrcmpW(b, a), 0);
  }
  // Case does not decide the order of different letters, but lstrcmpW still uses it to tell
  // otherwise equal strings apart.
  EXPECT_NE(0, lstrcmpW(TEXT("a"), TEXT("A")));
  EXPECT_EQ(0, lstrcmpW(TEXT("Opacit\u00E0"), TEXT("Opacit\u00E0")));
}

// One wsprintfW call with its result. The arguments differ in number and type, so each case wraps
// its own call, which writes to the buffer it is given and returns the count.
struct FormatCase {
  // A label for the failure trace; the format string itself is inside the function.
  const char* what;
  const WCHAR* expected;
  std::function<int(LPWSTR)> format;
};

TEST(Wsprintf, ConversionsFlagsWidthAndPrecision) {
  // Some results follow from how the rules combine. The sign counts towards the width and zeros go
  // after it, so -42 with "%05d" is "-0042". A minus flag overrides the zero flag. Precision cuts
  // before width pads: "%5.2s" keeps "ab" and puts three spaces in front. The "%Ix" value needs
  // more than 32 bits, so that case relies on a 64-bit SIZE_T.
  const FormatCase cases[] = {
      {"%d", TEXT("42"), [](LPWSTR b) { return wsprintfW(b, TEXT("%d"), 42); }},
      {"%i negative", TEXT("-7"), [](LPWSTR b) { return wsprintfW(b, TEXT("%i"), -7); }},
      {"%d minimum", TEXT("-2147483648"), [](LPWSTR b) { return wsprintfW(b, TEXT("%d"), INT_MIN); }},
      {"%u", TEXT("4294967295"), [](LPWSTR b) { return wsprintfW(b, TEXT("%u"), UINT_MAX); }},
      {"%ld %lu", TEXT("-5 3000000000"), [](LPWSTR b) { return wsprintfW(b, TEXT("%ld %lu"), LONG(-5), ULONG(3000000000u)); }},
      {"%x %X", TEXT("abcdef ABCDEF"), [](LPWSTR b) { return wsprintfW(b, TEXT("%x %X"), 0xABCDEF, 0xABCDEF); }},
      {"%x negative", TEXT("ffffffff"), [](LPWSTR b) { return wsprintfW(b, TEXT("%x"), -1); }},
      {"%#x %#X", TEXT("0xff 0XFF"), [](LPWSTR b) { return wsprintfW(b, TEXT("%#x %#X"), 255, 255); }},
      {"%lx", TEXT("12345678"), [](LPWSTR b) { return wsprintfW(b, TEXT("%lx"), ULONG(0x12345678)); }},
      {"%Ix", TEXT("123456789a"), [](LPWSTR b) { return wsprintfW(b, TEXT("%Ix"), SIZE_T(0x123456789AULL)); }},
      {"%c WCHAR", TEXT("\u00E0"), [](LPWSTR b) { return wsprintfW(b, TEXT("%c"), WCHAR(0xE0)); }},
      {"%hc %C char", TEXT("bd"), [](LPWSTR b) { return wsprintfW(b, TEXT("%hc%C"), 'b', 'd'); }},
      {"%lc", TEXT("c"), [](LPWSTR b) { return wsprintfW(b, TEXT("%lc"), WCHAR('c')); }},
      {"%s %ls wide", TEXT("wide text"), [](LPWSTR b) { return wsprintfW(b, TEXT("%s %ls"), TEXT("wide"), TEXT("text")); }},
      {"%S %hs narrow", TEXT("narrow text"), [](LPWSTR b) { return wsprintfW(b, TEXT("%S %hs"), "narrow", "text"); }},
      {"%hs in the ANSI code page", TEXT("Opacit\u00E0"), [](LPWSTR b) { return wsprintfW(b, TEXT("%hs"), "Opacit\xE0"); }},
      {"%s null", TEXT("(null)"), [](LPWSTR b) { return wsprintfW(b, TEXT("%s"), static_cast<LPCWSTR>(nullptr)); }},
      {"%5d", TEXT("   42|"), [](LPWSTR b) { return wsprintfW(b, TEXT("%5d|"), 42); }},
      {"%-5d", TEXT("42   |"), [](LPWSTR b) { return wsprintfW(b, TEXT("%-5d|"), 42); }},
      {"%05d", TEXT("00042|"), [](LPWSTR b) { return wsprintfW(b, TEXT("%05d|"), 42); }},
      {"%05d negative", TEXT("-0042|"), [](LPWSTR b) { return wsprintfW(b, TEXT("%05d|"), -42); }},
      {"%5d negative", TEXT("  -42|"), [](LPWSTR b) { return wsprintfW(b, TEXT("%5d|"), -42); }},
      {"%-05d", TEXT("42   |"), [](LPWSTR b) { return wsprintfW(b, TEXT("%-05d|"), 42); }},
      {"%2d wider value", TEXT("12345"), [](LPWSTR b) { return wsprintfW(b, TEXT("%2d"), 12345); }},
      {"%.3d", TEXT("007"), [](LPWSTR b) { return wsprintfW(b, TEXT("%.3d"), 7); }},
      {"%.5x", TEXT("000ab"), [](LPWSTR b) { return wsprintfW(b, TEXT("%.5x"), 0xAB); }},
      {"%08x", TEXT("0000beef"), [](LPWSTR b) { return wsprintfW(b, TEXT("%08x"), 0xBEEF); }},
      {"%5.2s", TEXT("   ab|"), [](LPWSTR b) { return wsprintfW(b, TEXT("%5.2s|"), TEXT("abcdef")); }},
      {"%-10s", TEXT("ab        |"), [](LPWSTR b) { return wsprintfW(b, TEXT("%-10s|"), TEXT("ab")); }},
      {"%.1s", TEXT("x"), [](LPWSTR b) { return wsprintfW(b, TEXT("%.1s"), TEXT("xyz")); }},
      {"%10.4hs", TEXT("      narr"), [](LPWSTR b) { return wsprintfW(b, TEXT("%10.4hs"), "narrow"); }},
      {"%5c %-5c", TEXT("    x|y    |"), [](LPWSTR b) { return wsprintfW(b, TEXT("%5c|%-5c|"), WCHAR('x'), WCHAR('y')); }},
      {"%%", TEXT("100%"), [](LPWSTR b) { return wsprintfW(b, TEXT("100%%")); }},
      {"mixed", TEXT("frame 3 of 20: img7.bmp"),
       [](LPWSTR b) { return wsprintfW(b, TEXT("frame %u of %d: %s%d.bmp"), 3u, 20, TEXT("img"), 7); }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR buffer[64];
    for (WCHAR& ch : buffer) ch = TEXT('#');
    int n = c.format(buffer);
    EXPECT_EQ(WString(c.expected), WString(buffer));
    // The count returned leaves out the terminator.
    EXPECT_EQ(lstrlenW(c.expected), n);
  }
}

TEST(Wsprintf, OutputStopsAt1024CharactersWithTheTerminator) {
  // Both are well beyond the limit, so the text must be cut and any write past it lands inside the
  // buffer, where the filler reveals it.
  WString longText(3000, TEXT('a'));
  WString buffer(3000, TEXT('#'));
  // The limit is reached through a long argument, through literal text and inside a number. The
  // last case must stay last, because the check after the loop reads what it left: "%1020d" fills
  // indexes 0 to 1019 with the 1 at the end, and only three places remain for 12345, giving "1123"
  // from index 1019.
  const std::function<int(LPWSTR)> formats[] = {
      [&](LPWSTR b) { return wsprintfW(b, TEXT("%s"), longText.c_str()); },
      [&](LPWSTR b) { return wsprintfW(b, longText.c_str()); },
      [&](LPWSTR b) { return wsprintfW(b, TEXT("%1020d%d"), 1, 12345); },
  };
  for (const auto& format : formats) {
    // Filled again each time, since the previous format left its own text behind.
    for (WCHAR& ch : buffer) ch = TEXT('#');
    int n = format(buffer.data());
    // With the terminator at index 1023 the output takes 1024 places, so index 1024 is the first
    // that must keep its filler.
    EXPECT_EQ(1023, lstrlenW(buffer.c_str()));
    EXPECT_EQ(TEXT('#'), buffer[1024]) << "written past the documented limit";
#ifndef _WIN32
    // The characters written without the terminator; Wine answers 1024 here.
    EXPECT_EQ(1023, n);
#else
    (void)n;
#endif
  }
  // The number cut by the limit keeps its leading digits.
  EXPECT_EQ(WString(TEXT("1123")), buffer.substr(1019, 4));
}

TEST(Wsprintf, VaListFormWritesTheSame) {
  // wvsprintfW needs a va_list, which only a function with variable arguments can make; format is
  // the last named parameter, where va_start begins.
  auto viaList = [](LPWSTR buffer, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    return n;
  };
  WCHAR buffer[64];
  // "speed", "=" and the four digits of "%04d" make 10.
  EXPECT_EQ(10, viaList(buffer, TEXT("%s=%04d"), TEXT("speed"), 12));
  EXPECT_EQ(WString(TEXT("speed=0012")), WString(buffer));
}

}  // namespace
