// Conformance of the path functions: full paths against the current folder, the size results of
// short buffers, GetLongPathNameW in place, the program's own file, the temporary folder and
// _wsplitpath. Expectations are computed from the running system, never from drive letters.
#include "helpers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const WCHAR kSep = TEXT('\\');

// Cuts at the last separator and drops it: "\tmp\a" gives "\tmp". A path without a separator comes
// back whole, because substr then takes everything.
WString parentOf(const WString& path) { return path.substr(0, path.rfind(kSep)); }
// The root of the file system that holds path ("\" here, "C:\" on Windows).
WString rootOf(const WString& path) { return path.substr(0, path.find(kSep) + 1); }

// What one GetFullPathNameW call gave. hasFilePart records whether the file part pointer was set,
// which an empty filePart string alone would not show.
struct FullPath {
  DWORD result;
  WString path;
  bool hasFilePart;
  WString filePart;
};

FullPath fullPathOf(const WString& name) {
  WCHAR buffer[MAX_PATH];
  // Starts as a non-null pointer, so a null afterwards proves that the call cleared it.
  LPWSTR filePart = buffer;
  DWORD result = GetFullPathNameW(name.c_str(), MAX_PATH, buffer, &filePart);
  // A result of MAX_PATH or more is a size needed, not a length, and the buffer then holds no path
  // to copy.
  FullPath out{result, result && result < MAX_PATH ? WString(buffer) : WString(), filePart != nullptr, WString()};
  // The pointer leads into the local buffer, so the text is copied before the function returns.
  if (filePart && result && result < MAX_PATH) out.filePart = filePart;
  return out;
}

// The guard notes the current folder when the fixture is built, so each test may change it without
// affecting the next.
class PathTest : public testing::Test {
 protected:
  TempFolder folder;
  // Declared after the folder so that the current folder is restored before it is removed.
  CurrentFolderGuard guard;
};

TEST_F(PathTest, CurrentFolderIsWhatWasSet) {
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  EXPECT_EQ(folder.path(), currentFolder());
  // With a trailing separator and a "." the folder is the same.
  ASSERT_TRUE(SetCurrentDirectoryW((folder.path() + TEXT("\\.\\")).c_str()));
  EXPECT_EQ(folder.path(), currentFolder());
  // Relative to the current folder just set, so this moves up one level.
  ASSERT_TRUE(SetCurrentDirectoryW(TEXT("..")));
  EXPECT_EQ(parentOf(folder.path()), currentFolder());
}

TEST_F(PathTest, CurrentFolderSizeResults) {
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  // The two kinds of result differ by one: a call that fits returns the length without the
  // terminator, a call that does not returns the size with it.
  DWORD length = DWORD(folder.path().size());
  EXPECT_EQ(length + 1, GetCurrentDirectoryW(0, nullptr));
  WCHAR small[4];
  EXPECT_EQ(length + 1, GetCurrentDirectoryW(4, small));
  WString exact(length + 1, TEXT('#'));
  // Exactly enough room for the path and its terminator, the smallest buffer that succeeds.
  EXPECT_EQ(length, GetCurrentDirectoryW(length + 1, exact.data()));
  // Going through c_str() drops the terminator that is stored as the last character of exact;
  // comparing the strings directly would fail.
  EXPECT_EQ(folder.path(), WString(exact.c_str()));
}

TEST_F(PathTest, SettingTheCurrentFolderFailsAsDocumented) {
  WString file = folder.write(TEXT("a.txt"), std::string("x"));
  struct Case {
    WString path;
    DWORD error;
  };
  // The error tells which part is wrong: the path names a file, its last part is missing, or a
  // folder before the last part is missing.
  const Case cases[] = {
      {file, ERROR_DIRECTORY},
      {folder.path() + TEXT("\\missing"), ERROR_FILE_NOT_FOUND},
      {folder.path() + TEXT("\\missing\\deeper"), ERROR_PATH_NOT_FOUND},
  };
  WString before = currentFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.path));
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(c.path.c_str()));
    EXPECT_EQ(c.error, GetLastError());
    // A failed call must leave the current folder as it was.
    EXPECT_EQ(before, currentFolder());
  }
}

TEST_F(PathTest, FullPathsResolveDotsAgainstTheCurrentFolder) {
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  const WString cwd = folder.path();
  const WString parent = parentOf(cwd);
  const WString root = rootOf(cwd);
  // "." resolves to the current folder without a trailing separator, so the folder's own name
  // becomes the file part.
  const WString cwdName = cwd.substr(cwd.rfind(kSep) + 1);
  struct Case {
    WString input;
    WString expected;
    bool hasFilePart;
    WString filePart;
  };
  // The names need not exist, since the work is on the text alone. In the first case "." is
  // dropped and ".." cancels "b", leaving "a\c.txt". Forward slashes become backslashes and
  // doubled ones collapse. A trailing separator is kept and means there is no file part, and ".."
  // cannot climb above the root, so "\..\..\z" is "z" in the root.
  const Case cases[] = {
      {TEXT("a\\.\\b\\..\\c.txt"), cwd + TEXT("\\a\\c.txt"), true, TEXT("c.txt")},
      {TEXT("a/./b/"), cwd + TEXT("\\a\\b\\"), false, TEXT("")},
      {TEXT("a//b"), cwd + TEXT("\\a\\b"), true, TEXT("b")},
      {TEXT("sub\\"), cwd + TEXT("\\sub\\"), false, TEXT("")},
      {TEXT("."), cwd, true, cwdName},
      {TEXT(".\\"), cwd + TEXT("\\"), false, TEXT("")},
      {TEXT(".."), parent, true, parent.substr(parent.rfind(kSep) + 1)},
      {TEXT("..\\x.bmp"), parent + TEXT("\\x.bmp"), true, TEXT("x.bmp")},
      {TEXT("a\\b\\.."), cwd + TEXT("\\a"), true, TEXT("a")},
      {cwd + TEXT("\\x\\..\\y"), cwd + TEXT("\\y"), true, TEXT("y")},
      {TEXT("\\"), root, false, TEXT("")},
      {TEXT("\\..\\..\\z"), root + TEXT("z"), true, TEXT("z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.input));
    FullPath got = fullPathOf(c.input);
    EXPECT_EQ(DWORD(c.expected.size()), got.result);
    EXPECT_EQ(c.expected, got.path);
    EXPECT_EQ(c.hasFilePart, got.hasFilePart);
    // Without a file part the pointer is null and there is no text to compare.
    if (c.hasFilePart) {
      EXPECT_EQ(c.filePart, got.filePart);
    }
  }
}

TEST_F(PathTest, FullPathSizeResults) {
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  const WString expected = folder.path() + TEXT("\\name.txt");
  // Includes the terminator, so needed is the smallest size that works and needed - 1 the largest
  // that does not.
  const DWORD needed = DWORD(expected.size() + 1);
  EXPECT_EQ(needed, GetFullPathNameW(TEXT("name.txt"), 0, nullptr, nullptr));
  // The extra room keeps the check below inside the string: index needed - 1 is the first
  // character beyond the short size passed next.
  WString buffer(needed + 1, TEXT('#'));
  EXPECT_EQ(needed, GetFullPathNameW(TEXT("name.txt"), needed - 1, buffer.data(), nullptr));
  EXPECT_EQ(TEXT('#'), buffer[needed - 1]) << "a short buffer was written past its end";
  EXPECT_EQ(needed - 1, GetFullPathNameW(TEXT("name.txt"), needed, buffer.data(), nullptr));
  EXPECT_EQ(expected, WString(buffer.c_str()));
  // An empty name is an error, not another way to write the current folder.
  EXPECT_EQ(0u, GetFullPathNameW(TEXT(""), MAX_PATH, buffer.data(), nullptr));
}

TEST_F(PathTest, LongPathNameCopiesAnExistingPathInPlace) {
  WString file = folder.write(TEXT("long name.txt"), std::string("x"));
  WCHAR other[MAX_PATH];
  // The result through a separate buffer is the reference for the call in place below.
  DWORD length = GetLongPathNameW(file.c_str(), other, MAX_PATH);
  ASSERT_GT(length, 0u);
  WCHAR same[MAX_PATH];
  lstrcpyW(same, file.c_str());
  // Source and destination are the same buffer, so the path must not be damaged while it is still
  // being read.
  EXPECT_EQ(length, GetLongPathNameW(same, same, MAX_PATH));
  EXPECT_EQ(WString(other), WString(same));
  // The size needed, terminator included, for no or too small a buffer.
  EXPECT_EQ(length + 1, GetLongPathNameW(file.c_str(), nullptr, 0));
  EXPECT_EQ(length + 1, GetLongPathNameW(file.c_str(), other, 3));
  // A relative name stays relative.
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  // "long name.txt" has 13 characters; the current folder is not put in front.
  EXPECT_EQ(13u, GetLongPathNameW(TEXT("long name.txt"), other, MAX_PATH));
  EXPECT_EQ(WString(TEXT("long name.txt")), WString(other));
}

TEST_F(PathTest, LongPathNameOfAMissingPathIsFileNotFound) {
  // Unlike SetCurrentDirectoryW above, a missing folder in the middle also gives
  // ERROR_FILE_NOT_FOUND, not ERROR_PATH_NOT_FOUND.
  const WString missing[] = {folder.path() + TEXT("\\missing.txt"), folder.path() + TEXT("\\missing\\a.txt")};
  for (const WString& path : missing) {
    SCOPED_TRACE(toUtf8(path));
    WCHAR buffer[MAX_PATH];
    SetLastError(0);
    EXPECT_EQ(0u, GetLongPathNameW(path.c_str(), buffer, MAX_PATH));
    EXPECT_EQ(DWORD{ERROR_FILE_NOT_FOUND}, GetLastError());
  }
}

TEST(ModuleFileName, NamesTheRunningProgram) {
  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  // A truncated path would return the full buffer size, so a smaller result means the path is
  // whole.
  ASSERT_LT(length, DWORD(MAX_PATH));
  EXPECT_EQ(DWORD(lstrlenW(path)), length);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
  // Takes the name without folder and extension, so the check holds with or without ".exe". It
  // does depend on the program being built as kernel_tests.
  WCHAR fname[_MAX_FNAME];
  _wsplitpath(path, nullptr, nullptr, fname, nullptr);
  EXPECT_EQ(WString(TEXT("kernel_tests")), WString(fname));
  // Win32 form: absolute, with backslashes.
  WCHAR full[MAX_PATH];
  EXPECT_EQ(length, GetFullPathNameW(path, MAX_PATH, full, nullptr));
  EXPECT_EQ(WString(path), WString(full));
}

TEST(ModuleFileName, TheProgramsModuleHandleNamesTheSameFile) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(nullptr, program);
  WCHAR byHandle[MAX_PATH], byNull[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(program, byHandle, MAX_PATH), 0u);
  ASSERT_GT(GetModuleFileNameW(nullptr, byNull, MAX_PATH), 0u);
  EXPECT_EQ(WString(byNull), WString(byHandle));
  SetLastError(0);
  // The call finds modules that are already loaded and does not load any.
  EXPECT_EQ(nullptr, GetModuleHandleW(TEXT("no-such-module-here.dll")));
  EXPECT_EQ(DWORD{ERROR_MOD_NOT_FOUND}, GetLastError());
}

TEST(ModuleFileName, AShortBufferGetsATruncatedPath) {
  WCHAR whole[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, whole, MAX_PATH);
  // Makes 1, 4 and length all too short for the path; length itself lacks room for the terminator.
  ASSERT_GT(length, 4u);
  for (DWORD size : {DWORD(1), DWORD(4), length}) {
    SCOPED_TRACE(size);
    WString buffer(MAX_PATH, TEXT('#'));
    SetLastError(0);
    // The return value is the size passed in, not the size needed as with the other path
    // functions, so a caller learns of the cut from the last error.
    EXPECT_EQ(size, GetModuleFileNameW(nullptr, buffer.data(), size));
    EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
    // The terminator takes one of the places: a size of 4 keeps three characters, a size of 1
    // none.
    EXPECT_EQ(WString(whole, size - 1), buffer.substr(0, size - 1));
    EXPECT_EQ(TEXT('#'), buffer[size]);
#ifndef _WIN32
    // Terminated, as since Vista; Wine keeps the older unterminated form.
    EXPECT_EQ(TEXT('\0'), buffer[size - 1]);
#endif
  }
  SetLastError(0);
  EXPECT_EQ(0u, GetModuleFileNameW(nullptr, whole, 0));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  // One more than the length is the first size that holds the whole path.
  EXPECT_EQ(length, GetModuleFileNameW(nullptr, whole, length + 1));
}

TEST(TempPath, EndsWithASeparatorAndReportsItsSize) {
  WCHAR path[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, path);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, DWORD(MAX_PATH));
  EXPECT_EQ(DWORD(lstrlenW(path)), length);
  // A caller can append a file name directly.
  EXPECT_EQ(kSep, path[length - 1]);
  EXPECT_EQ(length + 1, GetTempPathW(0, nullptr));
  WCHAR small[2];
  EXPECT_EQ(length + 1, GetTempPathW(2, small));
  DWORD attributes = GetFileAttributesW(path);
  // Checked first because INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory
  // test below.
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
}

#ifndef _WIN32
// Linux only: the temporary folder comes from TMPDIR.
TEST(TempPath, HonoursTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text that saved points to. Afterwards saved
  // only tells whether the variable was set.
  std::string restore = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/qv-test", 1);
  WCHAR path[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, path);
  EXPECT_EQ(WString(TEXT("\\var\\tmp\\qv-test\\")), WString(path));
  // The value has 16 characters and the separator added at the end makes 17.
  EXPECT_EQ(17u, length);
  unsetenv("TMPDIR");
  GetTempPathW(MAX_PATH, path);
  EXPECT_EQ(WString(TEXT("\\tmp\\")), WString(path));
  // If the variable was not set at the start, the unsetenv above has already put things back.
  if (saved) setenv("TMPDIR", restore.c_str(), 1);
}
#endif

TEST(SplitPath, SplitsAsTheRuntimeDoes) {
  struct Case {
    const WCHAR* path;
    const WCHAR* drive;
    const WCHAR* dir;
    const WCHAR* fname;
    const WCHAR* ext;
  };
  // In each row the four parts joined give the path again. A drive is any first character followed
  // by a colon, even "1:". The folder runs to the last slash of either kind, and the extension
  // starts at the last dot after it: the dot in "\dir.d/name" belongs to the folder, while ".."
  // splits into "." and ".". A server path has no drive.
  const Case cases[] = {
      {TEXT("C:\\a\\b.txt"), TEXT("C:"), TEXT("\\a\\"), TEXT("b"), TEXT(".txt")},
      {TEXT("\\home\\ann\\pics\\a.bmp"), TEXT(""), TEXT("\\home\\ann\\pics\\"), TEXT("a"), TEXT(".bmp")},
      {TEXT("/x/y.z"), TEXT(""), TEXT("/x/"), TEXT("y"), TEXT(".z")},
      {TEXT("\\dir.d/name"), TEXT(""), TEXT("\\dir.d/"), TEXT("name"), TEXT("")},
      {TEXT("a.b.c"), TEXT(""), TEXT(""), TEXT("a.b"), TEXT(".c")},
      {TEXT("a.b\\c"), TEXT(""), TEXT("a.b\\"), TEXT("c"), TEXT("")},
      {TEXT(".bashrc"), TEXT(""), TEXT(""), TEXT(""), TEXT(".bashrc")},
      {TEXT("a."), TEXT(""), TEXT(""), TEXT("a"), TEXT(".")},
      {TEXT("."), TEXT(""), TEXT(""), TEXT(""), TEXT(".")},
      {TEXT(".."), TEXT(""), TEXT(""), TEXT("."), TEXT(".")},
      {TEXT("a\\.."), TEXT(""), TEXT("a\\"), TEXT("."), TEXT(".")},
      {TEXT("dir\\"), TEXT(""), TEXT("dir\\"), TEXT(""), TEXT("")},
      {TEXT("x:"), TEXT("x:"), TEXT(""), TEXT(""), TEXT("")},
      {TEXT("C:file.ext"), TEXT("C:"), TEXT(""), TEXT("file"), TEXT(".ext")},
      {TEXT("1:\\z"), TEXT("1:"), TEXT("\\"), TEXT("z"), TEXT("")},
      {TEXT("\\\\server\\share\\f.e"), TEXT(""), TEXT("\\\\server\\share\\"), TEXT("f"), TEXT(".e")},
      {TEXT(""), TEXT(""), TEXT(""), TEXT(""), TEXT("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.path));
    // _wsplitpath is given no sizes, so the buffers use the runtime's own maximum for each part.
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, fname, ext);
    EXPECT_EQ(WString(c.drive), WString(drive));
    EXPECT_EQ(WString(c.dir), WString(dir));
    EXPECT_EQ(WString(c.fname), WString(fname));
    EXPECT_EQ(WString(c.ext), WString(ext));
    // Any part may be left out.
    WCHAR onlyExt[_MAX_EXT];
    _wsplitpath(c.path, nullptr, nullptr, nullptr, onlyExt);
    EXPECT_EQ(WString(c.ext), WString(onlyExt));
  }
}

}  // namespace
