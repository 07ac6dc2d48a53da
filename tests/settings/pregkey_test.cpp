// The registry value objects and PRegRoot's result codes, on a test key of HKEY_CURRENT_USER.
#include "registry/private_hive.h"
#include "settings/PRegKey.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const WCHAR kKey[] = TEXT("Software\\qvScreenSaver-tests\\PRegKey");

// The size is in bytes and includes a stored terminator, so 8 bytes become 4 characters. Expected
// strings are therefore built with an explicit length that counts the null.
WString bytesAsText(const PRegKey& value) {
  return WString(reinterpret_cast<const WCHAR*>(value.getData()), value.getSize() / sizeof(WCHAR));
}

TEST(PRegKey, ConstructorsFillNameDataTypeAndSize) {
  WCHAR name[] = TEXT("File");
  PRegKeyStr withText(name, TEXT("abc"));
  name[0] = TEXT('X');  // the object keeps its own copy
  EXPECT_EQ(WString(withText.getName()), TEXT("File"));
  EXPECT_EQ(withText.getType(), REG_SZ);
  // Three characters and the terminator, two bytes each.
  EXPECT_EQ(withText.getSize(), 8u);
  EXPECT_EQ(bytesAsText(withText), WString(TEXT("abc\0"), 4));

  PRegKeyStr empty(TEXT("Path"), TEXT(""));
  // An empty text still stores its terminator. That differs from the constructor without a text
  // below, which leaves size 0 and no buffer, ready for a read.
  EXPECT_EQ(empty.getSize(), 2u);

  PRegKeyStr reading(TEXT("Path"));
  EXPECT_EQ(reading.getType(), REG_SZ);
  EXPECT_EQ(reading.getSize(), 0u);
  EXPECT_EQ(reading.getData(), nullptr);

  PRegKeyDWORD number(TEXT("Opacity"), 0x11223344);
  EXPECT_EQ(number.getType(), REG_DWORD);
  ASSERT_EQ(number.getSize(), 4u);
  DWORD value = 0;
  // Copied rather than cast, since a byte buffer need not be aligned for a DWORD.
  std::memcpy(&value, number.getData(), 4);
  EXPECT_EQ(value, 0x11223344u);

  PRegKeyDWORD readingNumber(TEXT("Opacity"));
  EXPECT_EQ(readingNumber.getType(), REG_DWORD);
  EXPECT_EQ(readingNumber.getSize(), 0u);
  EXPECT_EQ(readingNumber.getData(), nullptr);
}

TEST(PRegKey, BuffersAndNamesAreReplacedAndOwned) {
  PRegKeyStr value(TEXT("a"));
  value.allocData(6);
  ASSERT_NE(value.getData(), nullptr);
  EXPECT_EQ(value.getSize(), 6u);
  for (DWORD i = 0; i < 6; ++i) EXPECT_EQ(value.getData()[i], 0);

  const BYTE source[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // copyData takes no length: the object's size of 6 decides, so the last two source bytes are not
  // taken. setData below brings its own length and replaces both content and size, leaving 5, 6,
  // 7.
  value.copyData(source);  // size bytes, into the buffer it has
  EXPECT_EQ(std::memcmp(value.getData(), source, 6), 0);
  value.setData(source + 4, 3);
  EXPECT_EQ(value.getSize(), 3u);
  EXPECT_EQ(value.getData()[0], 5);

  value.setName(TEXT("renamed"));
  EXPECT_EQ(WString(value.getName()), TEXT("renamed"));
  value.setType(REG_BINARY);
  EXPECT_EQ(value.getType(), REG_BINARY);
  value.typeRef() = REG_DWORD;
  value.sizeRef() = 2;
  EXPECT_EQ(value.getType(), REG_DWORD);
  EXPECT_EQ(value.getSize(), 2u);

  // Through the base class, as every operation is virtual.
  PRegKey* base = new PRegKeyDWORD(TEXT("n"), 1);
  EXPECT_EQ(base->getSize(), 4u);
  // Deleting through the base pointer needs a virtual destructor in PRegKey.
  delete base;
}

class PRegRootTest : public testing::Test {
 protected:
  // Deleted before the test as well as after it, so leftovers cannot change a result. hive_ is a
  // member, so it exists before SetUp runs and outlives TearDown.
  void SetUp() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }
  void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }
  PrivateHive hive_;
};

TEST_F(PRegRootTest, ResultCodes) {
  PRegRoot root(HKEY_CURRENT_USER, false);
  PRegKeyStr missingKey(TEXT("File"));
  // The key itself is absent here, which gives keyFailed. Once the write below has created it, an
  // absent value gives readFailed instead.
  EXPECT_EQ(root.readValue(missingKey, kKey), PRegRoot::keyFailed);

  PRegKeyStr written(TEXT("File"), TEXT("qvScreenSaver.txt"));
  EXPECT_EQ(root.writeValue(written, kKey), PRegRoot::done);
  PRegKeyStr missingValue(TEXT("Other"));
  EXPECT_EQ(root.readValue(missingValue, kKey), PRegRoot::readFailed);

  // A size without data cannot be stored.
  PRegKeyStr broken(TEXT("Broken"));
  broken.sizeRef() = 10;
  EXPECT_EQ(root.writeValue(broken, kKey), PRegRoot::storeFailed);

  // A handle that was opened and then closed makes a root under which no key can be opened or
  // created.
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &closed), ERROR_SUCCESS);
  RegCloseKey(closed);
  PRegRoot gone(closed, false);
  EXPECT_EQ(gone.writeValue(written, TEXT("x")), PRegRoot::keyFailed);
}

TEST_F(PRegRootTest, AReadDeliversBytesCountAndTypeWhateverTheObjectWasMadeFor) {
  PRegRoot root(HKEY_CURRENT_USER, false);
  PRegKeyStr written(TEXT("File"), TEXT("qvScreenSaver.txt"));
  ASSERT_EQ(root.writeValue(written, kKey), PRegRoot::done);

  PRegKeyDWORD asNumber(TEXT("File"));
  ASSERT_EQ(root.readValue(asNumber, kKey), PRegRoot::done);
  EXPECT_EQ(asNumber.getType(), REG_SZ) << "the stored type, not the object's";
  // 17 characters and the terminator make 18, at two bytes each. The object began without a
  // buffer, so the read had to size one for it.
  EXPECT_EQ(asNumber.getSize(), 36u);
  EXPECT_EQ(bytesAsText(asNumber), WString(TEXT("qvScreenSaver.txt\0"), 18));
}

TEST_F(PRegRootTest, AnObjectWithABufferIsFilledWhenItFitsAndKeepsItsSizeWhenNot) {
  PRegRoot root(HKEY_CURRENT_USER, false);
  PRegKeyStr written(TEXT("File"), TEXT("abc"));
  ASSERT_EQ(root.writeValue(written, kKey), PRegRoot::done);

  // Its buffer holds 22 bytes and the stored text 8, so the read fits and the size shrinks to 8.
  PRegKeyStr large(TEXT("File"), TEXT("0123456789"));
  ASSERT_EQ(root.readValue(large, kKey), PRegRoot::done);
  EXPECT_EQ(large.getSize(), 8u);
  EXPECT_EQ(bytesAsText(large), WString(TEXT("abc\0"), 4));

  PRegKeyStr longer(TEXT("File"), TEXT("a much longer text than the buffer"));
  ASSERT_EQ(root.writeValue(longer, kKey), PRegRoot::done);
  // The stored text takes 70 bytes and this buffer 4. The read fails rather than enlarging the
  // buffer, and the size must not become 70, or a later use would run past the 4 bytes.
  PRegKeyDWORD small(TEXT("File"), 7);
  EXPECT_EQ(root.readValue(small, kKey), PRegRoot::readFailed);
  EXPECT_EQ(small.getSize(), 4u) << "the size must still describe the 4-byte buffer";
}

TEST_F(PRegRootTest, AnOwnedRootIsClosedAndAPredefinedOneIsNot) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  {
    PRegRoot borrowed(key, false);
    PRegKeyDWORD value(TEXT("n"), 3);
    // An empty subkey name writes into the root key itself, which is why the value is found
    // through key below.
    EXPECT_EQ(borrowed.writeValue(value, TEXT("")), PRegRoot::done);
  }
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, TEXT("n"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS) << "still open";
  { PRegRoot owned(key, true); }
  // The same query that succeeded above now reports an invalid handle, so the owning root closed
  // the key in its destructor.
  EXPECT_EQ(RegQueryValueExW(key, TEXT("n"), nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE) << "closed";
}

}  // namespace
