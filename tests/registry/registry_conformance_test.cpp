// Registry behaviour the saver relies on, written against the Win32 API: the same cases pass
// on Linux against our layer and under Wine against the real advapi32.
#include "registry/private_hive.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs registry calls against real keys and compares exact status codes, types, sizes and bytes.
// The fixture derives one base key per test from the running test's name, and its helpers build
// paths below that key. Handles from the create and open helpers are recorded, as is each level
// the create helper makes, so that tear-down can close the handles first and then delete the keys
// from the deepest up. Tests that call the API directly close their own handles and must record a
// new subkey themselves. The parameterised suite reuses the same fixture to send many kinds of
// value through one round trip.
const WString kTestRoot = TEXT("Software\\qvScreenSaver-tests\\Conformance");

// Copies each char into one WCHAR without decoding, so it is right for ASCII only. Test names meet
// that, being made of identifiers and the case names below.
WString widen(const char* ascii) {
  WString out;
  while (*ascii) out += static_cast<WCHAR>(*ascii++);
  return out;
}

// Gives the raw bytes that a string value stores. The vector starts zeroed, so the terminator is
// simply the part that memcpy leaves alone: "abc" takes (3 + 1) * 2 = 8 bytes, or 6 without the
// terminator.
std::vector<BYTE> bytesOf(const WString& text, bool terminator = true) {
  std::vector<BYTE> out((text.size() + (terminator ? 1 : 0)) * sizeof(WCHAR), 0);
  std::memcpy(out.data(), text.data(), text.size() * sizeof(WCHAR));
  return out;
}

// Fixture for all cases here. A test that closes a recorded handle must use close() and not
// RegCloseKey, or TearDown would close the same handle value a second time.
class Registry : public testing::Test {
 protected:
  void SetUp() override {
    // In DeletingKeys this gives Software\qvScreenSaver-tests\Conformance\DeletingKeys, so tests
    // that share one registry do not meet in the same key.
    base_ = kTestRoot + TEXT("\\") +
            widen(testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name of a parameterised test looks like ComeBackWithTheirTypeAndEveryByte/plain; the
    // slash becomes an underscore so that the key is named with one plain component.
    for (WCHAR& c : base_)
      if (c == TEXT('/')) c = TEXT('_');  // parameterised names
    // A fresh fixture knows no subkeys yet, so this tries to delete just base_, which an earlier
    // run may have left. Several tests rely on base_ being absent at the start.
    deleteTree();
  }
  void TearDown() override {
    // Handles go before keys, so that no key is deleted while the fixture still holds it open.
    // Statuses are ignored because a test may have deleted the key behind a handle.
    for (HKEY key : open_) RegCloseKey(key);
    deleteTree();
  }

  // An empty sub means the base key itself. It is returned without a trailing backslash, since
  // path forms with extra backslashes are a test subject of their own.
  WString path(const WString& sub) const { return sub.empty() ? base_ : base_ + TEXT("\\") + sub; }

  // Creates base\sub and remembers every level for the clean-up.
  HKEY create(const WString& sub, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    DWORD ignored = 0;
    // A caller that does not ask for the disposition still passes a valid pointer here; the null
    // pointer case has its own test.
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path(sub).c_str(), 0, nullptr, 0, access,
                                  nullptr, &key, disposition ? disposition : &ignored);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a handle. Callers get null on failure.
    EXPECT_EQ(status, ERROR_SUCCESS) << toUtf8(path(sub));
    // Recorded even when the call failed: deleting a key that is not there only yields a status
    // that deleteTree ignores.
    remember(sub);
    if (key) open_.push_back(key);
    return key;
  }
  // Opens an existing key and hands the handle to the fixture for closing. Nothing is remembered
  // for deletion, since opening creates no key.
  HKEY open(const WString& sub, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path(sub).c_str(), 0, access, &key), ERROR_SUCCESS)
        << toUtf8(path(sub));
    if (key) open_.push_back(key);
    return key;
  }
  void close(HKEY key) {
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Taking the handle off the list leaves it to no one else to close. A later open may be given
    // the same handle value, so a stale entry could close the wrong key.
    std::erase(open_, key);
  }
  void remember(const WString& sub) {
    // Stores every prefix that ends before a backslash or at the end: One\Two\Three adds One,
    // One\Two and One\Two\Three, parents first. An empty sub adds one empty entry, which
    // deleteTree skips.
    for (size_t at = 0; at <= sub.size(); ++at)
      if (at == sub.size() || sub[at] == TEXT('\\')) knownSubkeys_.push_back(sub.substr(0, at));
  }
  // Tells whether a key exists without leaving a trace: the handle is closed here and not
  // recorded, and opening never creates.
  LONG openStatus(const WString& sub) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, path(sub).c_str(), 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status;
  }

  // Path of the test's own key below HKEY_CURRENT_USER, set in SetUp and unchanged afterwards.
  WString base_;

 private:
  void deleteTree() {
    // Runs backwards because a key with subkeys cannot be deleted. Repeated entries are useful:
    // after creating A\B and A\C the list is A, A\B, A, A\C, so A fails while B remains and
    // succeeds on its second turn.
    for (auto it = knownSubkeys_.rbegin(); it != knownSubkeys_.rend(); ++it)
      if (!it->empty()) RegDeleteKeyW(HKEY_CURRENT_USER, path(*it).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, base_.c_str());
  }

  // Built with the fixture, before SetUp makes its first registry call, and destroyed after
  // TearDown has made its last. On Linux this keeps all calls of one test in its private file.
  PrivateHive hive_;
  // Handles the fixture still has to close; close() removes its entry.
  std::vector<HKEY> open_;
  // Paths relative to base_, with duplicates allowed and each parent entered before its child.
  // deleteTree depends on that order.
  std::vector<WString> knownSubkeys_;
};

// ---- keys --------------------------------------------------------------------------------

TEST_F(Registry, CreateMakesEveryMissingLevelAndReportsTheDisposition) {
  DWORD disposition = 0;
  HKEY first = create(TEXT("One\\Two\\Three"), KEY_ALL_ACCESS, &disposition);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The disposition speaks for the last level alone, so the levels in between are checked by
  // opening them.
  EXPECT_EQ(openStatus(TEXT("One")), ERROR_SUCCESS);
  EXPECT_EQ(openStatus(TEXT("One\\Two")), ERROR_SUCCESS);

  create(TEXT("One\\Two\\Three"), KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Names do not depend on case.
  create(TEXT("ONE\\two\\tHrEe"), KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // One\Two exists by now, but the last component does not, and this is what makes the answer
  // "created".
  create(TEXT("One\\Two\\Four"), KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
}

TEST_F(Registry, CreateWithoutDispositionStillCreates) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path(TEXT("Quiet")).c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The key was made without create(), so it has to be recorded by hand or TearDown would miss it.
  remember(TEXT("Quiet"));
  RegCloseKey(key);
  EXPECT_EQ(openStatus(TEXT("Quiet")), ERROR_SUCCESS);
}

TEST_F(Registry, OpeningAMissingKeyFailsAndCreatesNothing) {
  HKEY key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(1));
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path(TEXT("Absent\\Deeper")).c_str(), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // The failed open named two missing levels; the upper one must not have been made on the way.
  EXPECT_EQ(openStatus(TEXT("Absent")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(openStatus(TEXT("")), ERROR_FILE_NOT_FOUND);
  // Querying through the parent never creates the key either.
  HKEY parent = nullptr;
  // base_ must stay absent in this test, so its parent is used. The parent may be missing as well,
  // hence a create and not an open.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestRoot.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  DWORD size = 0;
  // Skips the root and the backslash after it, which leaves the last component of base_. Asking
  // for a value by that name must not be mistaken for opening the subkey.
  const WString name = base_.substr(kTestRoot.size() + 1);
  EXPECT_EQ(RegQueryValueExW(parent, name.c_str(), nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
  EXPECT_EQ(openStatus(TEXT("")), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AnEmptySubkeyNameGivesANewHandleToTheSameKey) {
  HKEY key = create(TEXT(""));
  DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, TEXT("n"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);

  // Null and an empty string are both tried. Reading back the 7 shows that the new handle reaches
  // the same key, and closing it must leave the handle it came from usable, as the create call
  // below needs.
  for (LPCWSTR empty : {static_cast<LPCWSTR>(nullptr), TEXT("")}) {
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key, empty, 0, KEY_READ, &again), ERROR_SUCCESS);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, key);
    DWORD got = 0, size = sizeof got;
    EXPECT_EQ(RegQueryValueExW(again, TEXT("n"), nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 7u);
    RegCloseKey(again);
  }
  // Wine leaves the disposition alone here, so only the result is compared.
  DWORD disposition = 0;
  HKEY same = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key, TEXT(""), 0, nullptr, 0, KEY_READ, nullptr, &same, &disposition), ERROR_SUCCESS);
  RegCloseKey(same);
}

// A leading backslash is refused, while a trailing or doubled one is dropped. The accepted forms
// must report an existing key, which proves that they led to Parent\Child and did not make a key
// with an empty component.
TEST_F(Registry, SubkeyPathForms) {
  HKEY key = create(TEXT("Parent\\Child"));
  ASSERT_NE(key, nullptr);
  struct Case {
    const char* what;
    WString sub;
    LONG createStatus;
  };
  const Case cases[] = {
      {"leading backslash", TEXT("\\Parent"), ERROR_BAD_PATHNAME},
      {"trailing backslash", TEXT("Parent\\Child\\"), ERROR_SUCCESS},
      {"doubled backslash", TEXT("Parent\\\\Child"), ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    HKEY base = open(TEXT(""));
    HKEY result = nullptr;
    // Zero is neither of the two disposition codes, so a call that leaves it untouched fails the
    // comparison below.
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(base, c.sub.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &result, &disposition),
              c.createStatus)
        << c.what;
    if (c.createStatus == ERROR_SUCCESS) {
      EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << c.what;
    }
    if (result) RegCloseKey(result);
  }
}

TEST_F(Registry, DeletingKeys) {
  create(TEXT("Tree\\Leaf"));
  // Taken before the deletion, because the last part needs a handle that outlives its key.
  HKEY leaf = open(TEXT("Tree\\Leaf"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, path(TEXT("Tree")).c_str()), ERROR_ACCESS_DENIED)
      << "a key with subkeys stays";
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, path(TEXT("Tree\\Missing")).c_str()), ERROR_FILE_NOT_FOUND);
  HKEY tree = open(TEXT("Tree"));
  EXPECT_EQ(RegDeleteKeyW(tree, TEXT("Leaf")), ERROR_SUCCESS);
  EXPECT_EQ(openStatus(TEXT("Tree\\Leaf")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(openStatus(TEXT("Tree")), ERROR_SUCCESS);

  // A handle to a deleted key answers, but finds nothing there.
  DWORD number = 1;
  // The write must fail and must not bring the key back; the last line of the test checks the
  // latter through the path.
  EXPECT_EQ(RegSetValueExW(leaf, TEXT("x"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
            ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(leaf, TEXT("x"), nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(openStatus(TEXT("Tree\\Leaf")), ERROR_FILE_NOT_FOUND) << "not created again";
}

// ---- values ------------------------------------------------------------------------------

struct StoredValue {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  DWORD type;
  // The exact bytes to store, of any length including none; they need not suit the type.
  std::vector<BYTE> data;
};

// Adds a parameter to the fixture, so each stored value gets a base key of its own.
class RegistryValues : public Registry, public testing::WithParamInterface<StoredValue> {};

TEST_P(RegistryValues, ComeBackWithTheirTypeAndEveryByte) {
  const StoredValue& v = GetParam();
  HKEY key = create(TEXT(""));
  ASSERT_EQ(RegSetValueExW(key, TEXT("Value"), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
            ERROR_SUCCESS);
  // The writing handle goes first, so what is read below comes through a separate handle and not
  // from state tied to the writer.
  close(key);

  HKEY reader = open(TEXT(""), KEY_READ);
  // 0xDEAD is none of the types tested, so an output that was never written shows up as a
  // mismatch.
  DWORD type = 0xDEAD, size = 0;
  ASSERT_EQ(RegQueryValueExW(reader, TEXT("Value"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, v.type);
  EXPECT_EQ(size, v.data.size());

  // Eight bytes more than needed: the call must lower capacity to the stored size. That size is
  // asserted before the resize, so the final comparison covers just the bytes returned.
  std::vector<BYTE> got(v.data.size() + 8, 0xAB);
  DWORD capacity = static_cast<DWORD>(got.size());
  type = 0xDEAD;
  ASSERT_EQ(RegQueryValueExW(reader, TEXT("Value"), nullptr, &type, got.data(), &capacity), ERROR_SUCCESS);
  EXPECT_EQ(type, v.type);
  ASSERT_EQ(capacity, v.data.size());
  got.resize(capacity);
  EXPECT_EQ(got, v.data);
}

// A pattern that exposes lost, moved or swapped bytes: 3, 10, 17 and so on, wrapping from 255 at
// index 36 to 6 at index 37. As 7 is odd, any 256 bytes in a row hold every byte value once.
std::vector<BYTE> counting(size_t n) {
  std::vector<BYTE> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(i * 7 + 3);
  return out;
}

// Each case stresses storage as text. Strings with nulls inside are given an explicit length,
// since a pointer alone would end at the first null: "a\0b\0" with length 4 plus the added
// terminator makes 10 bytes. Three bytes of REG_SZ end in half a character, and two bytes of
// REG_DWORD are too few for a number, yet both must return unchanged.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegistryValues,
    testing::Values(
        StoredValue{"plain", REG_SZ, bytesOf(TEXT("qvScreenSaver.txt"))},
        StoredValue{"empty_string", REG_SZ, bytesOf(TEXT(""))},
        StoredValue{"quotes_and_backslashes", REG_SZ, bytesOf(TEXT("C:\\a \"b\" \\\\c\\"))},
        StoredValue{"line_breaks_and_tab", REG_SZ, bytesOf(TEXT("one\r\ntwo\nthree\tfour"))},
        StoredValue{"non_ascii", REG_SZ, bytesOf(TEXT("Opacit\u00e0 \u65e5\u672c \U0001F600 \u00ff"))},
        StoredValue{"brackets_and_equals", REG_SZ, bytesOf(TEXT("[HKEY_CURRENT_USER\\x]\"=dword:1"))},
        StoredValue{"odd_size", REG_SZ, {'a', 0, 'b'}},
        StoredValue{"zero_bytes", REG_SZ, {}},
        StoredValue{"embedded_nulls", REG_SZ, bytesOf(WString(TEXT("ab\0cd"), 5))},
        StoredValue{"dword", REG_DWORD, {0x1e, 0, 0, 0x80}},
        StoredValue{"short_dword", REG_DWORD, {1, 2}},
        StoredValue{"binary", REG_BINARY, counting(200)},
        StoredValue{"empty_binary", REG_BINARY, {}},
        StoredValue{"multi_sz", REG_MULTI_SZ, bytesOf(WString(TEXT("a\0b\0"), 4))},
        StoredValue{"expand_sz", REG_EXPAND_SZ, bytesOf(TEXT("%HOME%\\x"))},
        StoredValue{"qword", REG_QWORD, counting(8)},
        StoredValue{"none", REG_NONE, counting(3)},
        StoredValue{"large", REG_BINARY, counting(100000)}),
    [](const testing::TestParamInfo<StoredValue>& info) { return std::string(info.param.what); });

TEST_F(Registry, AStringWithoutTerminatorIsKeptAsGiven) {
  HKEY key = create(TEXT(""));
  // The character after the given bytes is not a null: Windows takes a null that follows the
  // data as the missing terminator, which our layer never reads.
  const WCHAR text[] = TEXT("abcd");
  // Six bytes cover "abc" only, so the next character in memory is the d. The size read back must
  // still be 6 and not 8.
  ASSERT_EQ(RegSetValueExW(key, TEXT("s"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 6), ERROR_SUCCESS);
  WCHAR got[8] = {};
  DWORD size = sizeof got;
  ASSERT_EQ(RegQueryValueExW(key, TEXT("s"), nullptr, nullptr, reinterpret_cast<BYTE*>(got), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(WString(got, 3), TEXT("abc"));
}

TEST_F(Registry, StringSizesCountTheTerminator) {
  HKEY key = create(TEXT(""));
  const WCHAR text[] = TEXT("abc");
  ASSERT_EQ(RegSetValueExW(key, TEXT("s"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key, TEXT("s"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // Three characters and the terminator at two bytes each.
  EXPECT_EQ(size, 8u);
}

TEST_F(Registry, AShortBufferGetsMoreDataAndTheNeededSize) {
  HKEY key = create(TEXT(""));
  const WCHAR text[] = TEXT("qvScreenSaver.txt");
  ASSERT_EQ(RegSetValueExW(key, TEXT("File"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);

  // The value has 17 characters and a terminator, so it needs 36 bytes, and 35 is one short. A
  // capacity of 0 with a real buffer is an error too, unlike the null buffer of a pure size query.
  for (DWORD capacity : {0u, 1u, 35u}) {
    std::vector<BYTE> buffer(40, 0xAB);
    DWORD size = capacity, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, TEXT("File"), nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA)
        << capacity;
    EXPECT_EQ(size, 36u) << capacity;
    EXPECT_EQ(type, REG_SZ) << capacity;
    // The buffer is filled with 0xAB, so the first byte beyond the stated capacity reveals a write
    // that ran over.
    EXPECT_EQ(buffer[capacity], 0xAB) << "nothing written past the buffer";
  }
  std::vector<BYTE> exact(36);
  DWORD size = 36;
  EXPECT_EQ(RegQueryValueExW(key, TEXT("File"), nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 36u);
  EXPECT_EQ(std::memcmp(exact.data(), text, 36), 0);
}

TEST_F(Registry, MissingValues) {
  HKEY key = create(TEXT(""));
  DWORD size = 99, type = 99;
  BYTE buffer[8];
  // The same answer is expected for a size query, for a read into a buffer and with no outputs at
  // all, so the lookup is decided before the arguments matter.
  EXPECT_EQ(RegQueryValueExW(key, TEXT("Nothing"), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, TEXT("Nothing"), nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, TEXT("Nothing"), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, TEXT("Nothing")), ERROR_FILE_NOT_FOUND);
  // No default value unless one is set.
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY key = create(TEXT(""));
  DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueExW(key, TEXT("GraphicMode"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, TEXT("GRAPHICMODE"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(key, TEXT("graphicmode"), nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  // A third spelling finds 2, so the second write replaced the first value and did not add another
  // beside it.
  EXPECT_EQ(got, 2u);
}

TEST_F(Registry, TheDefaultValueHasTwoNames) {
  HKEY key = create(TEXT(""));
  const WCHAR text[] = TEXT("default");
  // Set through null, read and deleted through the empty name, then looked up through null again:
  // each step uses the other spelling, so the two cannot be separate values.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, TEXT(""), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegDeleteValueW(key, TEXT("")), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, SettingAgainReplacesTypeAndData) {
  HKEY key = create(TEXT(""));
  DWORD number = 5;
  ASSERT_EQ(RegSetValueExW(key, TEXT("v"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  const WCHAR text[] = TEXT("longer text");
  // Goes from 4 bytes to 24 under the same name. Both type and size must follow, with nothing left
  // of the number.
  ASSERT_EQ(RegSetValueExW(key, TEXT("v"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key, TEXT("v"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegDeleteValueW(key, TEXT("v")), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, TEXT("v"), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EveryHandleSeesEveryChangeAtOnce) {
  HKEY writer = create(TEXT(""));
  // Opened before the first write, so a handle that kept a snapshot from opening time would return
  // stale numbers in the loop.
  HKEY reader = open(TEXT(""), KEY_READ);
  for (DWORD i = 0; i < 5; ++i) {
    ASSERT_EQ(RegSetValueExW(writer, TEXT("n"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4), ERROR_SUCCESS);
    DWORD got = 99, size = 4;
    ASSERT_EQ(RegQueryValueExW(reader, TEXT("n"), nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, i);
  }
  close(writer);
  DWORD got = 99, size = 4;
  EXPECT_EQ(RegQueryValueExW(reader, TEXT("n"), nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS)
      << "closing one handle leaves the others";
}

TEST_F(Registry, AccessRightsAreChecked) {
  create(TEXT(""));
  HKEY readOnly = open(TEXT(""), KEY_READ);
  DWORD number = 1, size = 4;
  EXPECT_EQ(RegSetValueExW(readOnly, TEXT("x"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_ACCESS_DENIED);
  // The value does not exist yet, and still the answer is access denied and not "not found":
  // rights are checked before the lookup.
  EXPECT_EQ(RegDeleteValueW(readOnly, TEXT("x")), ERROR_ACCESS_DENIED);

  HKEY writeOnly = open(TEXT(""), KEY_WRITE);
  ASSERT_EQ(RegSetValueExW(writeOnly, TEXT("x"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(writeOnly, TEXT("x"), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExW(readOnly, TEXT("x"), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
}

TEST_F(Registry, InvalidHandles) {
  HKEY key = create(TEXT(""));
  HKEY closed = open(TEXT(""));
  // No handle is opened between this close and the loop, as a new one could be given the same
  // value and make closed valid again.
  close(closed);
  DWORD number = 1, size = 4;
  for (HKEY bad : {static_cast<HKEY>(nullptr), closed}) {
    EXPECT_EQ(RegQueryValueExW(bad, TEXT("x"), nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(bad, TEXT("x"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueW(bad, TEXT("x")), ERROR_INVALID_HANDLE);
    HKEY result = nullptr;
    EXPECT_EQ(RegOpenKeyExW(bad, TEXT("x"), 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExW(bad, TEXT("x"), 0, nullptr, 0, KEY_READ, nullptr, &result, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(RegSetValueExW(key, TEXT("x"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS)
      << "the live handle still works";
}

TEST_F(Registry, ClosingThePredefinedRootIsHarmless) {
  // The root is not a handle the caller owns, so closing it succeeds and the calls after it must
  // still work through it.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  create(TEXT(""));
  EXPECT_EQ(openStatus(TEXT("")), ERROR_SUCCESS);
}

TEST_F(Registry, SizeQueryArguments) {
  HKEY key = create(TEXT(""));
  DWORD number = 0x1234;
  ASSERT_EQ(RegSetValueExW(key, TEXT("n"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  DWORD type = 0;
  // With no buffer the size pointer is optional, and the type alone can be asked for.
  EXPECT_EQ(RegQueryValueExW(key, TEXT("n"), nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  BYTE buffer[4];
  // A buffer without a size is refused, because the call cannot know how much fits. The third
  // argument is reserved and must be null, as the last check shows.
  EXPECT_EQ(RegQueryValueExW(key, TEXT("n"), nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  DWORD reserved = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, TEXT("n"), &reserved, nullptr, buffer, &size), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, NullDataStoresAnEmptyValue) {
  HKEY key = create(TEXT(""));
  ASSERT_EQ(RegSetValueExW(key, TEXT("e"), 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  DWORD size = 99, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, TEXT("e"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(type, REG_BINARY);
  // Null data is accepted only with length 0. Here just failure is required, not a certain code,
  // and the next line checks that no value was left behind.
  EXPECT_NE(RegSetValueExW(key, TEXT("f"), 0, REG_BINARY, nullptr, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, TEXT("f"), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

}  // namespace
