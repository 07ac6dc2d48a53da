// Conformance of the folder listing: FindFirstFileW, FindNextFileW and FindClose, their patterns,
// the data of each entry and the documented errors.
#include "helpers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every entry that a pattern lists, "." and ".." left out, by name; error is the last error of
// the call that ended the listing (ERROR_NO_MORE_FILES after a complete one).
struct Listing {
  // The map sorts by name, so the tests can compare with a fixed list although a folder may list
  // its entries in any order.
  std::map<WString, WIN32_FIND_DATAW> entries;
  DWORD error = 0;
  // Tells where error comes from: FindFirstFileW if false, the last FindNextFileW if true.
  bool found = false;  // FindFirstFileW gave a handle
};

// Runs a whole search and closes it. FindFirstFileW already fills data with the first entry, so
// the loop handles an entry before it asks for the next.
Listing list(const WString& pattern) {
  Listing result;
  WIN32_FIND_DATAW data{};
  SetLastError(0xDEAD);
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    result.error = GetLastError();
    return result;
  }
  result.found = true;
  do {
    const WString name(data.cFileName);
    if (name != TEXT(".") && name != TEXT("..")) {
      // Checked before the assignment, which would silently replace a first entry of the same
      // name.
      EXPECT_EQ(0u, result.entries.count(name)) << "listed twice: " << toUtf8(name);
      result.entries[name] = data;
    }
    // Set again before each FindNextFileW, so that the error kept after the loop was set by the
    // call that ended it.
    SetLastError(0xDEAD);
  } while (FindNextFileW(find, &data));
  // Saved before FindClose, which could change the last error.
  result.error = GetLastError();
  EXPECT_TRUE(FindClose(find));
  return result;
}

std::vector<WString> namesOf(const Listing& listing) {
  std::vector<WString> names;
  for (const auto& entry : listing.entries) names.push_back(entry.first);
  return names;
}

class FindTest : public testing::Test {
 protected:
  // Three files of 5, 1234 and 0 bytes and an empty folder; the tests below rely on these names
  // and sizes.
  void SetUp() override {
    folder.write(TEXT("a.txt"), std::string("hello"));
    folder.write(TEXT("b.bmp"), std::string(1234, 'x'));
    folder.write(TEXT("Photo 1.JPG"), std::string());
    sub = folder.file(TEXT("sub"));
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  }
  // Runs before the members are destroyed, so sub is already gone when folder is cleaned up.
  void TearDown() override { RemoveDirectoryW(sub.c_str()); }

  TempFolder folder;
  WString sub;
};

TEST_F(FindTest, AStarListsEveryEntryOnceWithItsAttributesAndSize) {
  for (const WCHAR* separator : {TEXT("\\"), TEXT("/")}) {
    SCOPED_TRACE(toUtf8(separator));
    const Listing all = list(folder.path() + separator + TEXT("*"));
    ASSERT_TRUE(all.found);
    EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), all.error);
    // The order is that of the map, by character code: "P" (0x50) comes before "a" (0x61).
    EXPECT_EQ((std::vector<WString>{TEXT("Photo 1.JPG"), TEXT("a.txt"), TEXT("b.bmp"), TEXT("sub")}), namesOf(all));
    for (const auto& [name, data] : all.entries) {
      SCOPED_TRACE(toUtf8(name));
      // A listed entry must carry the same attributes as a query for that path alone.
      EXPECT_EQ(GetFileAttributesW((folder.path() + TEXT("\\") + name).c_str()), data.dwFileAttributes);
      EXPECT_EQ(0u, data.nFileSizeHigh);
    }
    EXPECT_NE(0u, all.entries.at(TEXT("sub")).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(0u, all.entries.at(TEXT("a.txt")).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(5u, all.entries.at(TEXT("a.txt")).nFileSizeLow);
    EXPECT_EQ(1234u, all.entries.at(TEXT("b.bmp")).nFileSizeLow);
    EXPECT_EQ(0u, all.entries.at(TEXT("Photo 1.JPG")).nFileSizeLow);
    EXPECT_NE(0u, all.entries.at(TEXT("a.txt")).ftLastWriteTime.dwHighDateTime);  // a date after 1601
  }
}

TEST_F(FindTest, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const WCHAR* pattern;
    std::vector<WString> names;
  };
  // "*.*" also lists sub, which has no dot. In "p*1*" the "p" matches "P", the first star takes
  // "hoto " and the second takes ".JPG". The names are spelled as stored, not as in the pattern.
  const Case cases[] = {
      {TEXT("*.*"), {TEXT("Photo 1.JPG"), TEXT("a.txt"), TEXT("b.bmp"), TEXT("sub")}},
      {TEXT("*.txt"), {TEXT("a.txt")}},
      {TEXT("*.jpg"), {TEXT("Photo 1.JPG")}},
      {TEXT("?.BMP"), {TEXT("b.bmp")}},
      {TEXT("A.TXT"), {TEXT("a.txt")}},
      {TEXT("p*1*"), {TEXT("Photo 1.JPG")}},
      {TEXT("sub"), {TEXT("sub")}},  // a folder named without a wildcard: its own entry
  };
  for (const Case& c : cases) {
    const Listing found = list(folder.path() + TEXT("\\") + c.pattern);
    EXPECT_TRUE(found.found) << toUtf8(c.pattern);
    EXPECT_EQ(c.names, namesOf(found)) << toUtf8(c.pattern);
  }
}

TEST_F(FindTest, ARelativePatternListsTheCurrentFolder) {
  // A local of the test, so it is destroyed before TearDown and before the fixture's folder.
  CurrentFolderGuard guard;
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  EXPECT_EQ(std::vector<WString>{TEXT("a.txt")}, namesOf(list(TEXT("*.txt"))));
}

TEST_F(FindTest, FailuresGiveTheDocumentedErrors) {
  struct Case {
    WString pattern;
    DWORD error;
  };
  // If the folder exists but nothing in it matches, the file is what is missing, with or without a
  // wildcard. If the folder itself is absent, the path is, with either separator.
  const Case cases[] = {
      {folder.path() + TEXT("\\nothing*"), ERROR_FILE_NOT_FOUND},
      {folder.path() + TEXT("\\missing.txt"), ERROR_FILE_NOT_FOUND},
      {folder.path() + TEXT("\\missing\\*"), ERROR_PATH_NOT_FOUND},
      {folder.path() + TEXT("/missing/*"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const Listing found = list(c.pattern);
    EXPECT_FALSE(found.found) << toUtf8(c.pattern);
    EXPECT_EQ(c.error, found.error) << toUtf8(c.pattern);
  }
  // "An attempt to open a search with a trailing backslash always fails."
  EXPECT_FALSE(list(folder.path() + TEXT("\\")).found);
}

TEST_F(FindTest, OnlyALiveSearchHandleIsAccepted) {
  WIN32_FIND_DATAW data{};
  SetLastError(0);
  EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());

  // Only a.txt matches, so the first FindNextFileW already meets the end.
  HANDLE find = FindFirstFileW((folder.path() + TEXT("\\*.txt")).c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_EQ(WString(TEXT("a.txt")), WString(data.cFileName));
  SetLastError(0);
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), GetLastError());
  EXPECT_FALSE(FindNextFileW(find, &data));  // still at the end
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), GetLastError());
  // Reaching the end does not close the search; the handle is still valid and has to be closed.
  EXPECT_TRUE(FindClose(find));
}

#ifndef _WIN32
std::string posixPath(const WString& path) {
  // Replacing after the conversion cannot damage a character, since every byte of a multi-byte
  // UTF-8 sequence is 0x80 or above and never a backslash.
  std::string out = toUtf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Our layer's own rule: what has no content to read is a device, listed or asked alone.
TEST_F(FindTest, FifosAreDevices) {
  const WString fifo = folder.file(TEXT("pipe.bmp"));
  ASSERT_EQ(0, mkfifo(posixPath(fifo).c_str(), 0600));
  // Without a wildcard the pattern lists the FIFO's own entry. Its .bmp ending must not make it
  // look like a plain file.
  const Listing all = list(folder.path() + TEXT("\\pipe.bmp"));
  ASSERT_TRUE(all.found);
  // Compared as a whole, so no other attribute may be set beside the device one.
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DEVICE), all.entries.at(TEXT("pipe.bmp")).dwFileAttributes);
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DEVICE), GetFileAttributesW(fifo.c_str()));
  unlink(posixPath(fifo).c_str());
}

// Our layer's own rule, not a Windows one: a dot file is what Linux hides.
TEST_F(FindTest, DotFilesAreHidden) {
  folder.write(TEXT(".hidden.bmp"), std::string("BM"));
  const WString dotFolder = folder.file(TEXT(".cache"));
  ASSERT_TRUE(CreateDirectoryW(dotFolder.c_str(), nullptr));
  const Listing all = list(folder.path() + TEXT("\\*"));
  // Removed before the checks, so a failing ASSERT, which leaves the test at once, does not leave
  // the folder behind.
  RemoveDirectoryW(dotFolder.c_str());
  ASSERT_EQ(1u, all.entries.count(TEXT(".hidden.bmp")));
  // Hidden is added to the usual attribute and does not replace it: archive for the file,
  // directory for the folder.
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN), all.entries.at(TEXT(".hidden.bmp")).dwFileAttributes);
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN), all.entries.at(TEXT(".cache")).dwFileAttributes);
  EXPECT_EQ(0u, all.entries.at(TEXT("a.txt")).dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}
#endif

}  // namespace
