// The saver's settings on the registry: defaults and write-back, values stored in unusual
// forms, the opacity and depth-order switches and their caches. Both targets, on the saver's
// own key (each Linux case has its own registry file; Wine runs in a temporary prefix).
#include "registry/private_hive.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// A registry value as its raw type and bytes. Comparison covers both, so equal bytes under another
// type do not match.
struct Stored {
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Stored&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s) {
  out << "type " << s.type << ", " << s.data.size() << " bytes:";
  // A BYTE would print as a character, so it is widened to show its number in failure messages.
  for (BYTE b : s.data) out << ' ' << static_cast<int>(b);
  return out;
}

Stored text(const WString& t, bool terminator = true) {
  // The vector starts zeroed and the copy covers the characters alone, so the terminator is
  // already in place: "ab" gives 3 times 2, or 6 bytes. With terminator false the data ends at the
  // last character.
  Stored s{REG_SZ, std::vector<BYTE>((t.size() + (terminator ? 1 : 0)) * sizeof(WCHAR), 0)};
  std::memcpy(s.data.data(), t.data(), t.size() * sizeof(WCHAR));
  return s;
}

Stored number(DWORD n) {
  Stored s{REG_DWORD, std::vector<BYTE>(4)};
  std::memcpy(s.data.data(), &n, 4);
  return s;
}

// Each test starts without the settings key and with unread caches. The hive is a member, so it is
// in place before SetUp touches the registry and goes after TearDown has finished.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    // getOpacityAlpha and isZOrderMode keep what they read for as long as the process runs.
    // Without this reset a test would see the value cached by an earlier one.
    resetSettingsCachesForTesting();
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
  }

  static bool keyExists() {
    HKEY key = nullptr;
    // RegOpenKeyExW does not create the key, so asking leaves the registry as it was.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void store(LPCWSTR name, const Stored& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Two non-null bytes after the data: Windows would take a null there as a terminator.
    std::vector<BYTE> padded = value.data;
    padded.push_back('Z');
    padded.push_back('Z');
    // The size passed is that of the unpadded data, so the two extra bytes are not part of the
    // value: "abcd" without a terminator passes 8 bytes out of a 10-byte vector.
    EXPECT_EQ(RegSetValueExW(key, name, 0, value.type, padded.data(), static_cast<DWORD>(value.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // A missing key and a missing value both give nullopt. Tests that must tell them apart also call
  // keyExists.
  static std::optional<Stored> stored(LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    // 4096 bytes exceed the largest value these tests store, the 300 characters with their
    // terminator in 602 bytes. The vector is then cut to the size the query reports.
    Stored s{0, std::vector<BYTE>(4096)};
    DWORD size = static_cast<DWORD>(s.data.size());
    LONG status = RegQueryValueExW(key, name, nullptr, &s.type, s.data.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    s.data.resize(size);
    return s;
  }

 private:
  PrivateHive hive_;
};

TEST_F(Settings, ReadingTheModeOnAFreshMachineCreatesNothing) {
  // The answer would be 0 with or without a key, so the check that follows is the real one: a read
  // without write-back must not create the key.
  EXPECT_EQ(readRegKeyDWORD(TEXT("GraphicMode"), 0, false), 0);
  EXPECT_FALSE(keyExists());
  WCHAR buffer[MAX_PATH] = TEXT("x");
  readRegKeyStr(TEXT("Path"), buffer, false);
  // Without write-back a missing string empties the buffer, so the caller's "x" does not survive
  // as a default.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_FALSE(keyExists());
}

TEST_F(Settings, WritesStoreStringsWithTheirTerminatorAndNumbersAsFourBytes) {
  writeRegKeyStr(TEXT("Path"), TEXT("\\home\\ann\\saver"));
  writeRegKeyDWORD(TEXT("GraphicMode"), 2);
  EXPECT_EQ(stored(TEXT("Path")), text(TEXT("\\home\\ann\\saver")));
  // 15 characters and the terminator, two bytes each.
  EXPECT_EQ(stored(TEXT("Path"))->data.size(), 32u);
  EXPECT_EQ(stored(TEXT("GraphicMode")), number(2));
  // An empty string replaces the old value with a lone terminator of 2 bytes. It does not delete
  // the value.
  writeRegKeyStr(TEXT("Path"), TEXT(""));
  EXPECT_EQ(stored(TEXT("Path")), text(TEXT("")));
}

// One read with the registry before and after it. A nullopt in before or after means that the
// value does not exist at that moment.
struct DwordCase {
  const char* what;
  std::optional<Stored> before;
  std::int32_t defaultValue;
  bool writeDefault;
  std::int32_t result;
  std::optional<Stored> after;
};

class SettingsDword : public Settings, public testing::WithParamInterface<DwordCase> {};

TEST_P(SettingsDword, ReadsAndFallsBack) {
  const DwordCase& c = GetParam();
  if (c.before) store(TEXT("Value"), *c.before);
  EXPECT_EQ(readRegKeyDWORD(TEXT("Value"), c.defaultValue, c.writeDefault), c.result);
  EXPECT_EQ(stored(TEXT("Value")), c.after);
  // With no value before or after, the read must not have left an empty key behind either.
  if (!c.before && !c.after) {
    EXPECT_FALSE(keyExists());
  }
}

// One byte short of a DWORD, so it cannot be read as a number.
const Stored kThreeBytes{REG_BINARY, {1, 2, 3}};

// The default counts only with write-back: a missing value gives 0 without it, and 5, also stored,
// with it. Fewer than four bytes count as missing. Longer data gives its first four bytes whatever
// its type: "ab" is stored as 61 00 62 00, which reads little-endian as 0x00620061.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDword,
    testing::Values(
        DwordCase{"missing_gives_0_not_the_default", std::nullopt, 5, false, 0, std::nullopt},
        DwordCase{"missing_with_write_back", std::nullopt, 5, true, 5, number(5)},
        DwordCase{"stored", number(30), 5, true, 30, number(30)},
        DwordCase{"stored_minus_one", number(0xFFFFFFFF), 0, false, -1, number(0xFFFFFFFF)},
        DwordCase{"three_bytes_read_as_missing", kThreeBytes, 5, false, 0, kThreeBytes},
        DwordCase{"three_bytes_replaced_on_write_back", kThreeBytes, 5, true, 5, number(5)},
        DwordCase{"empty_dword_read_as_missing", Stored{REG_DWORD, {}}, 0, false, 0, Stored{REG_DWORD, {}}},
        DwordCase{"string_gives_its_first_four_bytes", text(TEXT("ab")), 0, false, 0x00620061, text(TEXT("ab"))},
        DwordCase{"qword_gives_its_low_half", Stored{REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}, 0, false, 0x04030201,
                  Stored{REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}}),
    [](const testing::TestParamInfo<DwordCase>& info) { return std::string(info.param.what); });

struct StringCase {
  const char* what;
  std::optional<Stored> before;
  // The read function uses one buffer both ways: it holds the default on entry and the result on
  // return.
  WString buffer;  // the default
  bool writeDefault;
  WString result;
  std::optional<Stored> after;
};

class SettingsString : public Settings, public testing::WithParamInterface<StringCase> {};

TEST_P(SettingsString, ReadsIntoTheBufferAndNeverPastIt) {
  const StringCase& c = GetParam();
  if (c.before) store(TEXT("File"), *c.before);
  const WCHAR guard = 0xBEEF;
  // readRegKeyStr is given no length and relies on a buffer of MAX_PATH characters. The eight
  // extra elements hold a guard value, so a write past that limit is caught instead of damaging
  // the stack.
  WCHAR buffer[MAX_PATH + 8];
  for (WCHAR& w : buffer) w = guard;
  // Copies the terminator too, since the rest of the buffer holds guard values and not zeros.
  std::memcpy(buffer, c.buffer.c_str(), (c.buffer.size() + 1) * sizeof(WCHAR));

  readRegKeyStr(TEXT("File"), buffer, c.writeDefault);
  EXPECT_EQ(WString(buffer), c.result);
  for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(buffer[i], guard) << "written past the buffer at " << i;
  EXPECT_EQ(stored(TEXT("File")), c.after);
  if (!c.before && !c.after) {
    EXPECT_FALSE(keyExists());
  }
}

const WString k300(300, TEXT('x'));
// The longest text that fits: 259 characters and the terminator fill the 260 of MAX_PATH.
const WString k259(259, TEXT('x'));

// A value that exists counts as found even when it is empty or of another type, so the default
// never replaces it. The default is written only when the value is missing and the default is not
// empty. Cutting, adding a terminator and dropping an odd byte affect the buffer alone: the stored
// bytes stay the same in after.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsString,
    testing::Values(
        // 17 characters and the terminator: 36 bytes.
        StringCase{"missing_file_writes_the_default", std::nullopt, TEXT("qvScreenSaver.txt"), true,
                   TEXT("qvScreenSaver.txt"), text(TEXT("qvScreenSaver.txt"))},
        StringCase{"missing_with_an_empty_default_writes_nothing", std::nullopt, TEXT(""), true, TEXT(""), std::nullopt},
        StringCase{"missing_without_write_back_empties_the_buffer", std::nullopt, TEXT("anything"), false, TEXT(""),
                   std::nullopt},
        StringCase{"stored", text(TEXT("defs.txt")), TEXT("default"), true, TEXT("defs.txt"), text(TEXT("defs.txt"))},
        StringCase{"stored_empty_is_found", text(TEXT("")), TEXT("default"), true, TEXT(""), text(TEXT(""))},
        StringCase{"zero_bytes_is_found_empty", Stored{REG_SZ, {}}, TEXT("default"), true, TEXT(""), Stored{REG_SZ, {}}},
        StringCase{"non_ascii", text(TEXT("Opacit\u00e0 \u65e5\u672c")), TEXT(""), false, TEXT("Opacit\u00e0 \u65e5\u672c"),
                   text(TEXT("Opacit\u00e0 \u65e5\u672c"))},
        StringCase{"259_characters_fit", text(k259), TEXT(""), false, k259, text(k259)},
        StringCase{"300_characters_are_cut_to_259", text(k300), TEXT(""), false, k259, text(k300)},
        StringCase{"260_unterminated_characters_are_cut", text(WString(260, TEXT('y')), false), TEXT(""), false,
                   WString(259, TEXT('y')), text(WString(260, TEXT('y')), false)},
        StringCase{"no_terminator_gets_one", text(TEXT("abcd"), false), TEXT("default"), true, TEXT("abcd"),
                   text(TEXT("abcd"), false)},
        StringCase{"odd_last_byte_is_dropped", Stored{REG_SZ, {'a', 0, 'b', 0, 'c'}}, TEXT(""), false, TEXT("ab"),
                   Stored{REG_SZ, {'a', 0, 'b', 0, 'c'}}},
        StringCase{"ends_at_the_first_null", text(WString(TEXT("ab\0cd"), 5)), TEXT(""), false, TEXT("ab"),
                   text(WString(TEXT("ab\0cd"), 5))},
        // The stored type is not compared: every type reads as its bytes, and none is replaced.
        StringCase{"a_number_reads_as_its_bytes", number(5), TEXT(""), false, WString(1, WCHAR(5)), number(5)},
        StringCase{"a_number_is_not_replaced_by_the_default", number(5), TEXT("qvScreenSaver.txt"), true,
                   WString(1, WCHAR(5)), number(5)},
        StringCase{"an_expandable_string_reads_as_its_text", Stored{REG_EXPAND_SZ, text(TEXT("x")).data}, TEXT("d"), true,
                   TEXT("x"), Stored{REG_EXPAND_SZ, text(TEXT("x")).data}},
        StringCase{"binary_reads_as_its_text", Stored{REG_BINARY, text(TEXT("\\pics")).data}, TEXT("d"), true,
                   TEXT("\\pics"), Stored{REG_BINARY, text(TEXT("\\pics")).data}},
        StringCase{"an_empty_binary_is_found_empty", Stored{REG_BINARY, {}}, TEXT("d"), true, TEXT(""),
                   Stored{REG_BINARY, {}}}),
    [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.what); });

// Checks the size as a plain number, independent of the text() helper that the cases above use for
// their expected bytes.
TEST_F(Settings, TheFileDefaultIsThirtySixBytes) {
  WCHAR buffer[MAX_PATH] = TEXT("qvScreenSaver.txt");
  readRegKeyStr(TEXT("File"), buffer, true);
  ASSERT_TRUE(stored(TEXT("File")).has_value());
  EXPECT_EQ(stored(TEXT("File"))->type, REG_SZ);
  EXPECT_EQ(stored(TEXT("File"))->data.size(), 36u);
  EXPECT_EQ(WString(buffer), TEXT("qvScreenSaver.txt"));
}

struct OpacityCase {
  const char* what;
  std::optional<DWORD> stored;
  std::uint32_t alpha;
};

class SettingsOpacity : public Settings, public testing::WithParamInterface<OpacityCase> {};

TEST_P(SettingsOpacity, BecomesTheTopByteOfThePixel) {
  if (GetParam().stored) store(TEXT("Opacity"), number(*GetParam().stored));
  EXPECT_EQ(getOpacityAlpha(), GetParam().alpha);
}

// Zero is tested on the whole value before the low byte is taken. A stored 0 therefore becomes
// 127, or 0x7F, while 256 is not zero but has a low byte of 0 and gives alpha 0. 300 is 0x12C, so
// 0x2C remains.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsOpacity,
                         testing::Values(OpacityCase{"missing", std::nullopt, 0x7F000000u},
                                         OpacityCase{"zero_means_127", 0, 0x7F000000u},
                                         OpacityCase{"one", 1, 0x01000000u},
                                         OpacityCase{"opaque", 255, 0xFF000000u},
                                         OpacityCase{"only_the_low_byte_counts", 300, 0x2C000000u},
                                         OpacityCase{"256_is_invisible", 256, 0u},
                                         OpacityCase{"all_bits", 0xFFFFFFFFu, 0xFF000000u}),
                         [](const testing::TestParamInfo<OpacityCase>& info) { return std::string(info.param.what); });

struct ZOrderCase {
  const char* what;
  std::optional<DWORD> stored;
  bool on;
};

class SettingsZOrder : public Settings, public testing::WithParamInterface<ZOrderCase> {};

TEST_P(SettingsZOrder, IsOnForAnyValueButZero) {
  // Without a stored value nothing is written, so the missing case runs with no settings key at
  // all.
  if (GetParam().stored) store(TEXT("Z_OrderMode"), number(*GetParam().stored));
  EXPECT_EQ(isZOrderMode(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsZOrder,
                         testing::Values(ZOrderCase{"missing", std::nullopt, false}, ZOrderCase{"off", 0, false},
                                         ZOrderCase{"on", 1, true}, ZOrderCase{"two", 2, true},
                                         ZOrderCase{"minus_one", 0xFFFFFFFFu, true}),
                         [](const testing::TestParamInfo<ZOrderCase>& info) { return std::string(info.param.what); });

TEST_F(Settings, TheCachesAreNotRefreshed) {
  store(TEXT("Opacity"), number(255));
  store(TEXT("Z_OrderMode"), number(1));
  EXPECT_EQ(getOpacityAlpha(), 0xFF000000u);
  EXPECT_TRUE(isZOrderMode());
  // Both values change after the first calls have cached them, and the calls below must still give
  // the old answers.
  store(TEXT("Opacity"), number(10));
  store(TEXT("Z_OrderMode"), number(0));
  EXPECT_EQ(getOpacityAlpha(), 0xFF000000u);
  EXPECT_TRUE(isZOrderMode());
  // 256 caches 0, which is not the "unread" mark either.
  resetSettingsCachesForTesting();
  store(TEXT("Opacity"), number(256));
  EXPECT_EQ(getOpacityAlpha(), 0u);
  store(TEXT("Opacity"), number(255));
  EXPECT_EQ(getOpacityAlpha(), 0u);
}

// The call reports -1 as on but leaves the cache looking unread, so the next call goes back to the
// registry and finds 0. That 0 is a real cached value, so the 1 stored last is not seen.
TEST_F(Settings, ADepthOrderOfMinusOneIsReadAgainAtEveryCall) {
  store(TEXT("Z_OrderMode"), number(0xFFFFFFFF));
  EXPECT_TRUE(isZOrderMode());
  store(TEXT("Z_OrderMode"), number(0));
  EXPECT_FALSE(isZOrderMode()) << "-1 is the unread mark, so the value was read again";
  store(TEXT("Z_OrderMode"), number(1));
  EXPECT_FALSE(isZOrderMode()) << "0 is kept";
}

}  // namespace
