// Conformance of IsTextUnicode: the judgement on marked, plain and unmarked UTF-16 text, the
// asked-for tests and their result bits, and buffers that must not be read past their size.
#include "support/wide.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytesOf(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

std::vector<unsigned char> withMark(const std::vector<unsigned char>& mark, const std::vector<unsigned char>& body) {
  std::vector<unsigned char> out = mark;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

const std::string kSentence = "Le immagini sono nella cartella scelta.\r\n";

BOOL judge(const std::vector<unsigned char>& bytes) {
  return IsTextUnicode(bytes.data(), int(bytes.size()), nullptr);
}

TEST(IsTextUnicode, JudgesWithAllTests) {
  const std::vector<unsigned char> le = {0xFF, 0xFE}, be = {0xFE, 0xFF};
  std::vector<unsigned char> bigEndian;
  for (unsigned char c : kSentence) bigEndian.insert(bigEndian.end(), {0, c});
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool unicode;
  };
  const Case cases[] = {
      {"mark FF FE and text", withMark(le, utf16leBytes(TEXT("Hi"))), true},
      {"mark FF FE alone", le, true},
      {"mark FF FE before 8-bit text", withMark(le, bytesOf(kSentence + " ")), true},
      {"reverse mark FE FF", withMark(be, bigEndian), false},
      {"plain ASCII", bytesOf(kSentence), false},
      {"plain Windows-1252", bytesOf("Opacit\xE0 dello sfondo"), false},
      {"unmarked UTF-16 of ASCII", utf16leBytes(WString(kSentence.begin(), kSentence.end())), true},
      {"unmarked UTF-16 with accents", utf16leBytes(TEXT("Opacit\u00E0 dello sfondo")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.unicode, judge(c.bytes) != FALSE);
  }
}

TEST(IsTextUnicode, ReportsOnlyTheAskedTests) {
  const std::vector<unsigned char> marked = withMark({0xFF, 0xFE}, utf16leBytes(TEXT("ab")));
  const std::vector<unsigned char> reversed = {0xFE, 0xFF, 0x00, 'a'};
  const std::vector<unsigned char> text = utf16leBytes(TEXT("two lines\r\nof text"));
  const std::vector<unsigned char> ascii = bytesOf(kSentence);
  std::vector<unsigned char> odd = text;
  odd.push_back('x');
  struct Case {
    const char* what;
    const std::vector<unsigned char>& bytes;
    int asked;
    int passed;
  };
  const Case cases[] = {
      {"signature", marked, IS_TEXT_UNICODE_SIGNATURE, IS_TEXT_UNICODE_SIGNATURE},
      {"signature on unmarked text", text, IS_TEXT_UNICODE_SIGNATURE, 0},
      {"reverse signature", reversed, IS_TEXT_UNICODE_REVERSE_SIGNATURE, IS_TEXT_UNICODE_REVERSE_SIGNATURE},
      {"controls", text, IS_TEXT_UNICODE_CONTROLS, IS_TEXT_UNICODE_CONTROLS},
      {"controls in 8-bit text", ascii, IS_TEXT_UNICODE_CONTROLS, 0},
      {"null bytes", text, IS_TEXT_UNICODE_NULL_BYTES, IS_TEXT_UNICODE_NULL_BYTES},
      {"null bytes in 8-bit text", ascii, IS_TEXT_UNICODE_NULL_BYTES, 0},
      {"odd length", odd, IS_TEXT_UNICODE_ODD_LENGTH, IS_TEXT_UNICODE_ODD_LENGTH},
      {"statistics", text, IS_TEXT_UNICODE_STATISTICS, IS_TEXT_UNICODE_STATISTICS},
#ifndef _WIN32
      // Wine does not run the ASCII16 test.
      {"ASCII16", text, IS_TEXT_UNICODE_ASCII16, IS_TEXT_UNICODE_ASCII16},
      {"ASCII16 on 8-bit text", ascii, IS_TEXT_UNICODE_ASCII16, 0},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = c.asked;
    IsTextUnicode(c.bytes.data(), int(c.bytes.size()), &result);
    EXPECT_EQ(c.passed, result);
  }
  int result = IS_TEXT_UNICODE_REVERSE_SIGNATURE;
  EXPECT_FALSE(IsTextUnicode(reversed.data(), int(reversed.size()), &result));
  result = IS_TEXT_UNICODE_SIGNATURE;
  EXPECT_TRUE(IsTextUnicode(marked.data(), int(marked.size()), &result));
}

// "A string of odd length cannot (by definition) be Unicode text": not even after a mark.
TEST(IsTextUnicode, AnOddByteCountIsNeverUnicodeEvenWithAMark) {
  const std::vector<unsigned char> marked = withMark({0xFF, 0xFE}, utf16leBytes(TEXT("41,a.bmp\r\n42,b.bmp")));
  for (std::size_t extra : {1u, 3u}) {
    SCOPED_TRACE(extra);
    std::vector<unsigned char> odd = marked;
    odd.insert(odd.end(), extra, 'x');
    EXPECT_FALSE(judge(odd));
    int result = IS_TEXT_UNICODE_ODD_LENGTH | IS_TEXT_UNICODE_SIGNATURE;
    EXPECT_FALSE(IsTextUnicode(odd.data(), int(odd.size()), &result));
    EXPECT_EQ(IS_TEXT_UNICODE_ODD_LENGTH | IS_TEXT_UNICODE_SIGNATURE, result);
  }
  const unsigned char three[] = {0xFF, 0xFE, 'a'};
  EXPECT_FALSE(IsTextUnicode(three, 3, nullptr));
  EXPECT_TRUE(judge(marked));
}

// UNICODE_NUL, CR LF packed into one word, 0xFFFF and a reverse mark after the start are the
// illegal characters.
TEST(IsTextUnicode, ReportsEachIllegalCharacter) {
  if (runningUnderWine()) GTEST_SKIP() << "Wine's IsTextUnicode does not run the illegal-characters test";
  const std::vector<unsigned char> clean = utf16leBytes(TEXT("ab"));
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int passed;
  };
  const Case cases[] = {
      {"none", withMark(clean, utf16leBytes(TEXT("cd"))), 0},
      {"UNICODE_NUL", withMark(clean, {0x00, 0x00}), IS_TEXT_UNICODE_ILLEGAL_CHARS},
      {"CR LF in one word", withMark(clean, {0x0D, 0x0A}), IS_TEXT_UNICODE_ILLEGAL_CHARS},
      {"0xFFFF", withMark(clean, {0xFF, 0xFF}), IS_TEXT_UNICODE_ILLEGAL_CHARS},
      {"a reverse mark inside", withMark(clean, {0xFE, 0xFF}), IS_TEXT_UNICODE_ILLEGAL_CHARS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = IS_TEXT_UNICODE_ILLEGAL_CHARS;
    IsTextUnicode(c.bytes.data(), int(c.bytes.size()), &result);
    EXPECT_EQ(c.passed, result);
  }
}

TEST(IsTextUnicode, ReadsNoFurtherThanTheGivenSize) {
  // The mark lies beyond the size given: not seen, and one byte is too little to judge.
  const unsigned char bytes[] = {0xFF, 0xFE, 'a', 0};
  EXPECT_FALSE(IsTextUnicode(bytes, 1, nullptr));
  EXPECT_FALSE(IsTextUnicode(bytes, 0, nullptr));
  EXPECT_TRUE(IsTextUnicode(bytes, 2, nullptr));
}

TEST(IsTextUnicode, LargeBuffersOfNoiseAreJudgedInOnePass) {
  // 50 MB of noise from the saver's own generator; the sanitizer build checks the reads.
  std::vector<unsigned char> noise(50u * 1024 * 1024);
  std::uint32_t state = 12345;
  for (unsigned char& b : noise) {
    state = state * 214013u + 2531011u;
    b = static_cast<unsigned char>(state >> 16);
  }
  // A judge that went back over the buffer would not end within the test's time-out.
  BOOL first = IsTextUnicode(noise.data(), int(noise.size()), nullptr);
  int result = 0xFFFF;
  IsTextUnicode(noise.data(), int(noise.size()), &result);
  EXPECT_EQ(first, IsTextUnicode(noise.data(), int(noise.size()), nullptr));
  // Random words hold zeros and packed CR LF sooner or later.
  EXPECT_NE(0, result & IS_TEXT_UNICODE_NULL_BYTES);
}

}  // namespace
