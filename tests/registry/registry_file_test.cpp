// Linux only: the file behind our registry: where it lives, what it looks like, and what a
// damaged one reads as.
#include "registry/private_hive.h"
#include "registry/reg_file_check.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests the text file behind the registry from both sides: some tests write through the API and
// compare the raw text, others place text in the file and read it through the API. Values are
// compared as short strings of type and hex bytes, built by one helper from a live read and by two
// others from the expected content. Each read opens the key anew, so it reflects the file as it is
// then. Most tests first make a private hive and must close their keys before it goes; the
// location tests set environment variables instead, to exercise the default path.
const WString kKey = TEXT("Software\\qvScreenSaver-tests\\File");
// The heading that kKey has in the file. The two must be changed together, or the prepared files
// would fill a key that the reads never open.
const std::string kSection = "[HKEY_CURRENT_USER\\Software\\qvScreenSaver-tests\\File]";
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// Creates the key with all missing levels, or opens it. The caller owns the handle and closes it;
// null comes back on failure, after the failed expectation has been recorded.
HKEY createKey(const WString& path = kKey) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

// The size includes the terminator that c_str() guarantees: "a\nb" is stored as (3 + 1) * 2 = 8
// bytes. A null name sets the default value.
LONG setString(HKEY key, LPCWSTR name, const WString& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// Stores bytes with no regard to whether they suit the type, which is how a REG_DWORD of two bytes
// gets into the file.
LONG setBytes(HKEY key, LPCWSTR name, DWORD type, std::vector<BYTE> bytes) {
  return RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// What a name holds under kKey: "missing", or its type and bytes in hex.
std::string describe(LPCWSTR name) {
  HKEY key = nullptr;
  // A missing key and a missing value give the same text, so a case need not care whether the
  // damage cost the section or just the line.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "missing";
  // Room for 4096 bytes. A longer value would give a status other than success and so read as
  // "missing"; test data has to stay below that.
  std::vector<BYTE> data(4096);
  DWORD type = 0, size = static_cast<DWORD>(data.size());
  LONG status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return "missing";
  // The type comes first in decimal, so REG_BINARY with the bytes 1 and 2 reads "3:0102".
  std::string out = std::to_string(type) + ":";
  for (DWORD i = 0; i < size; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
  }
  return out;
}

// The text describe() gives for a REG_DWORD, lowest byte first: 0xABCD becomes "4:cdab0000".
std::string dword(DWORD n) {
  char text[16];
  std::snprintf(text, sizeof text, "4:%02x%02x%02x%02x", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24);
  return text;
}

// The text describe() gives for a terminated REG_SZ: "x" becomes "1:78000000". Each char supplies
// the low byte of one character, so Latin-1 works as well. The cast to unsigned char keeps 0xE0
// from being printed as a negative number.
std::string sz(const char* ascii) {
  std::string out = "1:";
  for (const char* p = ascii; *p; ++p) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%02x00", static_cast<unsigned char>(*p));
    out += byte;
  }
  return out + "0000";
}

TEST(RegistryFile, HoldsTheDocumentedTextForm) {
  PrivateHive hive;
  HKEY key = createKey();
  ASSERT_EQ(setString(key, TEXT("Path"), TEXT("\\home\\ann \"q\"")), ERROR_SUCCESS);
  DWORD mode = 30;
  ASSERT_EQ(RegSetValueExW(key, TEXT("GraphicMode"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&mode), 4), ERROR_SUCCESS);
  ASSERT_EQ(setString(key, nullptr, TEXT("d")), ERROR_SUCCESS);
  ASSERT_EQ(setString(key, TEXT("Opacit\u00e0"), TEXT("\u65e5\u672c")), ERROR_SUCCESS);
  ASSERT_EQ(setString(key, TEXT("Lines"), TEXT("a\nb")), ERROR_SUCCESS);
  ASSERT_EQ(setBytes(key, TEXT("Blob"), REG_BINARY, {0x01, 0x02, 0xff}), ERROR_SUCCESS);
  ASSERT_EQ(setBytes(key, TEXT("Short"), REG_DWORD, {0x01, 0x02}), ERROR_SUCCESS);
  ASSERT_EQ(setBytes(key, TEXT("Q"), REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), ERROR_SUCCESS);
  RegCloseKey(key);
  // A key with no values must still get a section, or it would be lost when the file is read
  // again.
  RegCloseKey(createKey(kKey + TEXT("\\Empty")));

  // Values keep the order in which they were set, and the default value is not moved to the front.
  // The parent levels get no section since they hold no values. A string with a line break and a
  // REG_DWORD of the wrong size go out as hex with the type number, because the plain forms cannot
  // express them.
  EXPECT_EQ(readTextFile(hive.file()),
            kHeader + "\n" + kSection + "\n" +
                "\"Path\"=\"\\\\home\\\\ann \\\"q\\\"\"\n"
                "\"GraphicMode\"=dword:0000001e\n"
                "@=\"d\"\n"
                "\"Opacit\xC3\xA0\"=\"\xE6\x97\xA5\xE6\x9C\xAC\"\n"
                "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
                "\"Blob\"=hex:01,02,ff\n"
                "\"Short\"=hex(4):01,02\n"
                "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
                "\n[HKEY_CURRENT_USER\\Software\\qvScreenSaver-tests\\File\\Empty]\n");
  struct stat st;
  ASSERT_EQ(stat(hive.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "settings are private";
}

TEST(RegistryFile, LongDataIsWrappedAndReadBack) {
  PrivateHive hive;
  HKEY key = createKey();
  // 300 bytes need several lines of hex, and the values wrap after 255, so the byte at index 256
  // is 0 again.
  std::vector<BYTE> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
  ASSERT_EQ(setBytes(key, TEXT("Long"), REG_BINARY, bytes), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string text = readTextFile(hive.file());
  EXPECT_EQ(firstMalformedLine(text), "");
  std::istringstream lines(text);
  // The limit covers the whole line, including the name, the indent and the trailing backslash.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  std::string expected = "3:";
  for (BYTE b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", b);
    expected += hex;
  }
  EXPECT_EQ(describe(TEXT("Long")), expected);
}

TEST(RegistryFile, ReadsAHandEditedFile) {
  PrivateHive hive;
  mkdir(hive.folder().c_str(), 0700);
  // Gathers what an editor or a person may leave: a UTF-8 mark, CRLF line ends, a comment, other
  // letter case in root, key and type, blanks around name and value, and hex data continued on a
  // second line. hex(7) must come back as type 7 with its bytes unchanged.
  writeTextFile(hive.file(),
                "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                "\r\n"
                "; a comment\r\n"
                "[hkey_current_user\\SOFTWARE\\qvScreenSaver-tests\\file]\r\n"
                "\"A\"=DWORD:0000ABCD\r\n"
                "  \"B\" = \"spaced\"  \r\n"
                "\"C\"=hex:01,02,\\\r\n"
                "  03,04\r\n"
                "\"D\"=hex(7):61,00,00,00,00,00\r\n");
  EXPECT_EQ(describe(TEXT("A")), dword(0xABCD));
  EXPECT_EQ(describe(TEXT("B")), sz("spaced"));
  EXPECT_EQ(describe(TEXT("C")), "3:01020304");
  EXPECT_EQ(describe(TEXT("D")), "7:610000000000");
}

struct Damage {
  // Used as the test's name suffix: unique, with letters, digits and underscores only.
  const char* what;
  std::string text;  // after the header and the section
  std::map<std::string, std::string> expected;  // name (ASCII) -> describe()
  bool damaged = true;  // false: unusual but nothing in it is unreadable
};

// Holds no state; each case builds its hive and file in the test body.
class DamagedFile : public testing::TestWithParam<Damage> {};

// Every damaged file reads as what could be parsed; the next write leaves a well-formed file
// that still holds it, and the damaged one is kept beside it as registry.reg.bad.
TEST_P(DamagedFile, KeepsWhatCouldBeParsed) {
  const Damage& d = GetParam();
  PrivateHive hive;
  mkdir(hive.folder().c_str(), 0700);
  const std::string original = kHeader + kSection + "\n" + d.text;
  writeTextFile(hive.file(), original);
  // Used twice with the same expectations: what was readable must survive the rewrite, and what
  // was missing must not turn up afterwards.
  auto check = [&](const char* when) {
    for (const auto& [name, want] : d.expected) {
      WString wide(name.begin(), name.end());
      EXPECT_EQ(describe(wide.c_str()), want) << when << ": " << name;
    }
  };
  check("before the write");

  HKEY key = createKey();
  ASSERT_NE(key, nullptr);
  DWORD marker = 0x51;
  // This write makes the layer replace the damaged text, and the checks below depend on it.
  ASSERT_EQ(RegSetValueExW(key, TEXT("Marker"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&marker), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(firstMalformedLine(readTextFile(hive.file())), "");
  EXPECT_EQ(describe(TEXT("Marker")), dword(0x51));
  check("after the write");
  // readTextFile gives an empty string for a file that does not exist, so for an undamaged case
  // this expects no kept copy.
  EXPECT_EQ(readTextFile(hive.file() + ".bad"), d.damaged ? original : std::string());
}

// Damage costs as little as possible: a value whose continuation never comes is dropped, but the
// line found in its place is still read. A broken or foreign heading ends the current section, so
// B after the cut heading is missing and not added to the key above. The case with a null byte
// passes its length, 10 + 19 = 29, since the literal would otherwise end at the null. A repeated
// name is no damage: the last one wins, regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    testing::Values(
        Damage{"cut_in_a_string", "\"A\"=dword:00000001\n\"B\"=\"abc", {{"A", dword(1)}, {"B", "missing"}}},
        Damage{"cut_in_a_dword", "\"A\"=\"x\"\n\"B\"=dword:", {{"A", sz("x")}, {"B", "missing"}}},
        Damage{"cut_after_a_continuation", "\"A\"=dword:00000001\n\"B\"=hex:01,02,\\\n", {{"A", dword(1)}, {"B", "missing"}}},
        Damage{"cut_after_a_comma", "\"B\"=hex:01,02,", {{"B", "missing"}}},
        Damage{"continuation_then_a_value", "\"A\"=hex:01,\\\n\"B\"=dword:00000002\n", {{"A", "missing"}, {"B", dword(2)}}},
        Damage{"garbage_line", "\"A\"=dword:00000001\n\x01\xff\xfe garbage\n\"B\"=dword:00000002\n", {{"A", dword(1)}, {"B", dword(2)}}},
        Damage{"bad_utf8", "\"A\"=\"\xC3(\"\n\"B\"=\"ok\"\n", {{"A", "missing"}, {"B", sz("ok")}}},
        Damage{"unknown_escape", "\"A\"=\"a\\qb\"\n\"B\"=\"ok\"\n", {{"A", "missing"}, {"B", sz("ok")}}},
        Damage{"cut_section", "\"A\"=dword:00000001\n[HKEY_CURRENT_USER\\Software\\qvScreenSaver-tests\\File\n\"B\"=dword:00000002\n",
               {{"A", dword(1)}, {"B", "missing"}}},
        Damage{"foreign_section", "[HKEY_LOCAL_MACHINE\\Software]\n\"A\"=dword:00000001\n" + kSection + "\n\"B\"=dword:00000002\n",
               {{"A", "missing"}, {"B", dword(2)}}},
        Damage{"odd_hex_digit", "\"A\"=hex:01,2\n\"B\"=hex:\n", {{"A", "missing"}, {"B", "3:"}}},
        Damage{"text_after_a_value", "\"A\"=dword:00000001 x\n\"B\"=\"a\" \"b\"\n", {{"A", "missing"}, {"B", "missing"}}},
        Damage{"nul_bytes", std::string("\"A\"=\"a\0b\"\n\"B\"=dword:00000002\n", 29), {{"A", "missing"}, {"B", dword(2)}}},
        Damage{"repeated_value", "\"A\"=dword:00000001\n\"a\"=dword:00000002\n", {{"A", dword(2)}}, false}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

TEST(RegistryFile, ValuesBeforeAnySectionAndFilesOfGarbageReadAsMissing) {
  PrivateHive hive;
  mkdir(hive.folder().c_str(), 0700);
  writeTextFile(hive.file(), "\"A\"=dword:00000001\n");
  EXPECT_EQ(describe(TEXT("A")), "missing");

  // A fixed seed gives the same 65536 bytes on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::string garbage(1 << 16, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  writeTextFile(hive.file(), garbage);
  EXPECT_EQ(describe(TEXT("A")), "missing");
  // Even a file with nothing readable must not block later writes; the result has to be well
  // formed and hold the new value.
  HKEY key = createKey();
  ASSERT_EQ(setString(key, TEXT("A"), TEXT("fresh")), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(firstMalformedLine(readTextFile(hive.file())), "");
  EXPECT_EQ(describe(TEXT("A")), sz("fresh"));
}

TEST(RegistryFile, AFolderInPlaceOfTheFileReadsAsEmptyAndRefusesWrites) {
  PrivateHive hive;
  mkdir(hive.folder().c_str(), 0700);
  // A directory under the file's name can be neither read as text nor replaced by a file, so a
  // read finds no key while creating one reports an I/O failure.
  ASSERT_EQ(mkdir(hive.file().c_str(), 0700), 0);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(key, nullptr);
  // The hive's destructor uses unlink, which does not remove a directory, and its own folder could
  // then not be removed either.
  rmdir(hive.file().c_str());
}

// Names the text file cannot hold are refused on Linux (Windows takes them).
TEST(RegistryFile, NamesWithLineBreaksOrLoneSurrogatesAreRefused) {
  PrivateHive hive;
  HKEY key = createKey();
  // 0xD800 is the first half of a surrogate pair with no second half, which has no valid UTF-8
  // form.
  const WCHAR lone[] = {u'a', 0xD800, 0};
  for (const WCHAR* name : {static_cast<const WCHAR*>(TEXT("a\nb")), static_cast<const WCHAR*>(lone)}) {
    EXPECT_EQ(setString(key, name, TEXT("x")), ERROR_INVALID_PARAMETER);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_INVALID_PARAMETER);
    // Opening reports "not found" and not a bad parameter: no such key can ever have been created.
    EXPECT_EQ(RegOpenKeyExW(key, name, 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  }
  // A string value with the same characters is fine: it is written as hex(1).
  const WCHAR loneValue[] = {u'a', 0xD800, u'\r', 0};
  ASSERT_EQ(setString(key, TEXT("v"), loneValue), ERROR_SUCCESS);
  RegCloseKey(key);
  // Low byte first: 'a', 0xD800, the carriage return and the terminator, all kept by the hex form.
  EXPECT_EQ(describe(TEXT("v")), "1:610000d80d000000");
}

// Standard error while a function runs, through a temporary file.
std::string stderrOf(const std::function<void()>& run) {
  // Anything still buffered belongs to the real standard error and must leave before descriptor 2
  // is redirected.
  std::fflush(stderr);
  char path[] = "/tmp/qvstderr-XXXXXX";
  int file = mkstemp(path);
  // Keeps a second descriptor to the real target, as dup2 closes the old 2. It is restored after
  // run returns, so run must come back normally.
  int saved = dup(2);
  dup2(file, 2);
  run();
  // Pushes out what run wrote while 2 still points at the file; after the switch back it would be
  // missing from the result.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::string text = readTextFile(path);
  unlink(path);
  return text;
}

// The line numbers that the messages name, in order.
std::vector<int> reportedLines(const std::string& messages) {
  std::vector<int> numbers;
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find(", line ");
    // The searched text is 7 characters long, so the number begins at + 7, and atoi stops at the
    // first character that is not a digit. Messages without that text are passed over.
    if (at != std::string::npos) numbers.push_back(std::atoi(line.c_str() + at + 7));
  }
  return numbers;
}

// UTF-16 LE with its mark, as the registry editor exports; the text is Latin-1.
std::string utf16Export(const std::string& latin1) {
  std::string out = "\xFF\xFE";
  for (char c : latin1) {
    // Each byte becomes the low half of a 16-bit unit with a zero high half: E0 turns into E0 00,
    // which is U+00E0. This holds for Latin-1 because its codes equal the first 256 of Unicode.
    out += c;
    out += '\0';
  }
  return out;
}

// Unlike Damage, this carries the file from its first byte, so cases can vary the header and the
// encoding.
struct HandEdited {
  const char* what;
  std::string file;  // the whole file
  std::map<std::string, std::string> expected;  // name (ASCII) -> describe()
  std::vector<int> reported;  // the lines told on standard error
};

class HandEditedFile : public testing::TestWithParam<HandEdited> {};

TEST_P(HandEditedFile, ReadsWhatTheRegistryEditorWritesAndTellsEachOtherLineOnce) {
  const HandEdited& c = GetParam();
  PrivateHive hive;
  mkdir(hive.folder().c_str(), 0700);
  writeTextFile(hive.file(), c.file);
  // describe() reads once per expected name, so a case with seven names consults the file seven
  // times. The captured text must still name each bad line a single time.
  std::string messages = stderrOf([&] {
    for (const auto& [name, want] : c.expected) {
      WString wide(name.begin(), name.end());
      EXPECT_EQ(describe(wide.c_str()), want) << name;
    }
  });
  EXPECT_EQ(reportedLines(messages), c.reported) << messages;
  if (!c.reported.empty()) {
    EXPECT_NE(messages.find("settings file " + hive.file()), std::string::npos) << messages;
  }

  // Read again, and after the file was touched with the same text: nothing is told twice.
  std::string again = stderrOf([&] {
    describe(TEXT("A"));
    writeTextFile(hive.file(), c.file);
    describe(TEXT("A"));
  });
  EXPECT_EQ(again, "");
}

const std::string kExportKey = "[HKEY_CURRENT_USER\\Software\\qvScreenSaver-tests\\File]";

INSTANTIATE_TEST_SUITE_P(
    Cases, HandEditedFile,
    testing::Values(
        HandEdited{"dwords_of_one_to_eight_digits",
                   kHeader + kSection + "\n\"A\"=dword:2\n\"B\"=dword:1a2B3\n\"C\"=dword:ffffffff\n"
                       "\"D\"=dword:123456789\n\"E\"=dword:\n\"F\"=dword:12g\n\"G\"=dword:0\n",
                   {{"A", dword(2)}, {"B", dword(0x1a2b3)}, {"C", dword(0xffffffff)}, {"D", "missing"},
                    {"E", "missing"}, {"F", "missing"}, {"G", dword(0)}},
                   {6, 7, 8}},
        HandEdited{"utf16_export_with_its_mark",
                   utf16Export("Windows Registry Editor Version 5.00\r\n\r\n" + kExportKey +
                               "\r\n\"A\"=\"\\\\Immagini\\\\citt\xE0\"\r\n\"B\"=dword:00000001\r\n"
                               "\"C\"=hex(2):25,00,00,00\r\n"),
                   {{"A", sz("\\Immagini\\citt\xE0")}, {"B", dword(1)}, {"C", "2:25000000"}},
                   {}},
        HandEdited{"utf16_export_with_a_lone_surrogate",
                   utf16Export("Windows Registry Editor Version 5.00\r\n\r\n" + kExportKey + "\r\n\"A\"=\"x") +
                       std::string("\x00\xD8", 2) + utf16Export("\"\r\n\"B\"=dword:3\r\n").substr(2),
                   {{"A", "missing"}, {"B", dword(3)}},
                   {4}},
        HandEdited{"regedit4_in_the_ansi_code_page",
                   "REGEDIT4\r\n\r\n" + kExportKey + "\r\n\"A\"=\"citt\xE0\"\r\n\"B\"=dword:00000002\r\n"
                       "\"C\"=\"gi\xC3\xA0 UTF-8\"\r\n",
                   {{"A", sz("citt\xE0")}, {"B", dword(2)}, {"C", sz("gi\xE0 UTF-8")}},
                   {}},
        HandEdited{"every_kind_of_unreadable_line",
                   "\"A\"=dword:1\n" + kHeader + "\n" + kSection + "\nnot a value\n\"B\"=\"cut\n"
                       "[HKEY_LOCAL_MACHINE\\Software]\n\"C\"=dword:1\n" + kSection + "\n\"D\"=hex:01,\\\n  02\n"
                       "\"E\"=hex:01,\\\n\"F\"=dword:4\n",
                   {{"A", "missing"}, {"B", "missing"}, {"C", "missing"}, {"D", "3:0102"}, {"E", "missing"},
                    {"F", dword(4)}},
                   {1, 5, 6, 7, 12}}),
    [](const testing::TestParamInfo<HandEdited>& info) { return std::string(info.param.what); });

// Uses no PrivateHive, because the default location is what is being tested. The variables it
// changes belong to the whole process and have to be put back.
class RegistryLocation : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvloc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = getenv(name);
      // The optional keeps "unset" apart from "set but empty", so TearDown can restore either
      // state exactly.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // Removes the tree with whatever the cases left, such as the .config levels that the test
    // itself does not delete.
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(RegistryLocation, FollowsXdgConfigHomeElseHome) {
  struct Case {
    const char* what;
    const char* xdg;  // null: unset
    const char* expected;  // below root_
  };
  const Case cases[] = {
      {"absolute", "/xdg", "/xdg/qvScreenSaver/registry.reg"},
      {"unset", nullptr, "/home/.config/qvScreenSaver/registry.reg"},
      {"empty", "", "/home/.config/qvScreenSaver/registry.reg"},
      {"relative", "relative/config", "/home/.config/qvScreenSaver/registry.reg"},
  };
  for (const Case& c : cases) {
    // Only an absolute value is moved below root_; the relative one is passed as it stands, since
    // being relative is the point of the case. Null also gives an empty string, but the next lines
    // then unset the variable.
    std::string xdg = c.xdg && c.xdg[0] == '/' ? root_ + c.xdg : (c.xdg ? c.xdg : "");
    if (c.xdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    std::string expected = root_ + c.expected;

    // Reading creates nothing, not even the folder.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << c.what;
    // Cutting at the last slash leaves the folder, which must not exist after a mere read.
    EXPECT_NE(access(expected.substr(0, expected.rfind('/')).c_str(), F_OK), 0) << c.what;

    key = createKey();
    ASSERT_EQ(setString(key, TEXT("where"), TEXT("here")), ERROR_SUCCESS) << c.what;
    RegCloseKey(key);
    // Finding the value in the expected file shows that the variables are followed for each case
    // and that missing parent folders were made.
    EXPECT_NE(readTextFile(expected).find("\"where\"=\"here\""), std::string::npos) << c.what;
    // Three of the four cases share one path. File, lock and folder must go, or the next case
    // would find the folder and fail the check that reading creates nothing.
    unlink(expected.c_str());
    unlink((expected + ".lock").c_str());
    rmdir(expected.substr(0, expected.rfind('/')).c_str());
  }
}

}  // namespace
