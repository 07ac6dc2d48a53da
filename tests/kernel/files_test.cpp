// Conformance of the file functions: CreateFileW dispositions and errors, share modes, reading
// and writing at the end of a file, seeking, folders and attributes.
#include "helpers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the file calls on real files and folders and compares their results, their last errors and
// what is left on disk. Most tests write the five bytes of kHello to a file, open it through
// openFile and keep the handle in a FileHandle, which closes it on reset or at the end of its
// scope. When a handle closes matters: while it is open, its share mode can refuse a later open or
// delete of the same file. Where an error is checked, the last error is set to a known value first
// and read right after the call.
const std::string kHello = "hello";

// What the path leads to before the open. With missingFolder the parent is absent, which gives
// ERROR_PATH_NOT_FOUND and not ERROR_FILE_NOT_FOUND; with folder the path itself is a directory.
enum class Target { missingFile, existingFile, missingFolder, folder };

const char* targetName(Target t) {
  switch (t) {
    case Target::missingFile: return "missing file";
    case Target::existingFile: return "existing file";
    case Target::missingFolder: return "file in a missing folder";
    case Target::folder: return "folder";
  }
  // Reached only by a value outside the enum, since each case returns.
  return "?";
}

const char* dispositionName(DWORD d) {
  switch (d) {
    case CREATE_NEW: return "CREATE_NEW";
    case CREATE_ALWAYS: return "CREATE_ALWAYS";
    case OPEN_EXISTING: return "OPEN_EXISTING";
    case OPEN_ALWAYS: return "OPEN_ALWAYS";
    case TRUNCATE_EXISTING: return "TRUNCATE_EXISTING";
  }
  // A DWORD can hold more than the five dispositions; any other number is shown as "?".
  return "?";
}

// GoogleTest builds a new fixture for each test, so every test starts with its own TempFolder and
// with counter at 0.
class FileTest : public testing::Test {
 protected:
  TempFolder folder;
  int counter = 0;

  // Gives file0.txt, file1.txt and so on, without a repeat inside one test. The longest int takes
  // 11 characters, so with "file", ".txt" and the terminator at most 20 of the 32 places are used.
  WString nextName() {
    WCHAR name[32];
    wsprintfW(name, TEXT("file%d.txt"), counter++);
    return name;
  }
  // Only makes the path and creates nothing, which is what the missing-file cases need. To get an
  // existing file, tests pass a name to folder.write.
  WString freshName() { return folder.file(nextName()); }
};

TEST_F(FileTest, DispositionsGiveTheDocumentedResultsAndErrors) {
  struct Case {
    DWORD disposition;
    Target target;
    bool opens;
    DWORD error;             // the last error after the call
    long long sizeAfter;     // -1: the file must not exist afterwards
  };
  // The existing file holds the 5 bytes of kHello, so a sizeAfter of 5 means untouched and 0 means
  // emptied or newly made. CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still
  // report ERROR_ALREADY_EXISTS. For Target::folder the -1 is only a filler, as the loop skips the
  // size check there.
  const Case cases[] = {
      {CREATE_NEW, Target::missingFile, true, ERROR_SUCCESS, 0},
      {CREATE_NEW, Target::existingFile, false, ERROR_FILE_EXISTS, 5},
      {CREATE_NEW, Target::missingFolder, false, ERROR_PATH_NOT_FOUND, -1},
      {CREATE_NEW, Target::folder, false, ERROR_FILE_EXISTS, -1},
      {CREATE_ALWAYS, Target::missingFile, true, ERROR_SUCCESS, 0},
      {CREATE_ALWAYS, Target::existingFile, true, ERROR_ALREADY_EXISTS, 0},
      {CREATE_ALWAYS, Target::missingFolder, false, ERROR_PATH_NOT_FOUND, -1},
      {CREATE_ALWAYS, Target::folder, false, ERROR_ACCESS_DENIED, -1},
      {OPEN_EXISTING, Target::missingFile, false, ERROR_FILE_NOT_FOUND, -1},
      {OPEN_EXISTING, Target::existingFile, true, ERROR_SUCCESS, 5},
      {OPEN_EXISTING, Target::missingFolder, false, ERROR_PATH_NOT_FOUND, -1},
      {OPEN_EXISTING, Target::folder, false, ERROR_ACCESS_DENIED, -1},
      {OPEN_ALWAYS, Target::missingFile, true, ERROR_SUCCESS, 0},
      {OPEN_ALWAYS, Target::existingFile, true, ERROR_ALREADY_EXISTS, 5},
      {OPEN_ALWAYS, Target::missingFolder, false, ERROR_PATH_NOT_FOUND, -1},
      {OPEN_ALWAYS, Target::folder, false, ERROR_ACCESS_DENIED, -1},
      {TRUNCATE_EXISTING, Target::missingFile, false, ERROR_FILE_NOT_FOUND, -1},
      {TRUNCATE_EXISTING, Target::existingFile, true, ERROR_SUCCESS, 0},
      {TRUNCATE_EXISTING, Target::missingFolder, false, ERROR_PATH_NOT_FOUND, -1},
      {TRUNCATE_EXISTING, Target::folder, false, ERROR_ACCESS_DENIED, -1},
  };
  // One folder serves all the rows with Target::folder. None of them may open it, so it is still
  // there and empty for RemoveDirectoryW at the end.
  WString sub = folder.path() + TEXT("\\sub");
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(dispositionName(c.disposition)) + " on a " + targetName(c.target));
    WString path;
    switch (c.target) {
      // A new name for each row, because a successful open creates the file and the next row would
      // then find it existing.
      case Target::missingFile: path = freshName(); break;
      case Target::existingFile: path = folder.write(nextName(), kHello); break;
      case Target::missingFolder: path = folder.path() + TEXT("\\nowhere\\x.txt"); break;
      case Target::folder: path = sub; break;
    }
    // A value that no row expects. With 0 here, the ERROR_SUCCESS of a CREATE_ALWAYS that makes a
    // new file would pass even if the call never set it.
    SetLastError(0xDEADBEEF);
    FileHandle h(openFile(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
    // Taken before any other call can change it, the checks and the closing of the handle
    // included.
    DWORD error = GetLastError();
    EXPECT_EQ(c.opens, h.valid());
    // The last error is documented for failures and for CREATE_ALWAYS and OPEN_ALWAYS.
    if (!c.opens || c.disposition == CREATE_ALWAYS || c.disposition == OPEN_ALWAYS) {
      EXPECT_EQ(c.error, error);
    }
    // The handle was opened with share mode 0, so the file must be closed before readWholeFile can
    // open it.
    h.reset();
    if (c.target == Target::folder) continue;
    if (c.sizeAfter < 0) {
      // A refused open must not leave an empty file behind.
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    } else {
      EXPECT_EQ(size_t(c.sizeAfter), readWholeFile(path).size());
    }
  }
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
}

TEST_F(FileTest, BadArgumentsAreRefused) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  // The dispositions run from 1 to 5, so these are the nearest invalid values on either side.
  for (DWORD disposition : {DWORD(0), DWORD(6)}) {
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, openFile(path, GENERIC_READ, 0, disposition));
    EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  }
  SetLastError(0);
  // An empty name counts as a missing path, not as a missing file.
  EXPECT_EQ(INVALID_HANDLE_VALUE, openFile(TEXT(""), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ(DWORD{ERROR_PATH_NOT_FOUND}, GetLastError());
#ifndef _WIN32
  // The documentation requires GENERIC_WRITE with TRUNCATE_EXISTING; Wine does not check it.
  SetLastError(0);
  EXPECT_EQ(INVALID_HANDLE_VALUE, openFile(path, GENERIC_READ, 0, TRUNCATE_EXISTING));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  // The refusal has to come before the truncation, so all five bytes are still there.
  EXPECT_EQ(kHello.size(), readWholeFile(path).size());
#endif
}

TEST_F(FileTest, CreateAlwaysEmptiesTheFileEvenForReading) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  FileHandle h(openFile(path, GENERIC_READ, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  LARGE_INTEGER size;
  // A start value that cannot be a size, so the 0 below must come from the call.
  size.QuadPart = -1;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  EXPECT_EQ(0, size.QuadPart);
}

TEST_F(FileTest, ShareModesFollowTheCompatibilityRules) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  // Each open must allow in its share mode what the other one does, in both directions. In {W, SR,
  // R, SR} the first allows the second to read, but the second does not allow the first to write,
  // so it is refused; the row before it adds SW to the second share mode and opens.
  const Case cases[] = {
      {R, SR, R, SR, true},
      {R, SR, R, 0, false},             // the second does not share reading with the first
      {R, SR, W, SR | SW, false},       // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR | SW, true},
      {W, SR, R, SR, false},            // the second does not let the first keep writing
      {R | W, SR | SW, R | W, SR | SW, true},
      {R, 0, 0, 0, true},               // an open without read or write access takes no part
      {0, 0, R | W, 0, true},
      {R, SR | FILE_SHARE_DELETE, R, SR, true},
  };
  // All rows use this one file. The handles of a row close at the end of its pass through the
  // loop, so no share mode carries over to the next.
  WString path = folder.write(TEXT("shared.txt"), kHello);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << std::hex << c.firstAccess << "/" << c.firstShare << ", second "
                                    << c.secondAccess << "/" << c.secondShare);
    FileHandle first(openFile(path, c.firstAccess, c.firstShare, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    SetLastError(0);
    FileHandle second(openFile(path, c.secondAccess, c.secondShare, OPEN_EXISTING));
    EXPECT_EQ(c.secondOpens, second.valid());
    if (!c.secondOpens) {
      EXPECT_EQ(DWORD{ERROR_SHARING_VIOLATION}, GetLastError());
      // Repeating the same open after closing the first handle shows that this handle alone was in
      // the way, and that closing it frees the file.
      first.reset();
      FileHandle retry(openFile(path, c.secondAccess, c.secondShare, OPEN_EXISTING));
      EXPECT_TRUE(retry.valid()) << "the file stays locked after its handle was closed";
    }
  }
}

TEST_F(FileTest, ARefusedOpenLeavesTheFileAlone) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  // The reader shares reading only, which refuses the writers below. Their own FILE_SHARE_READ
  // does allow the reader, so the conflict has just this one cause.
  FileHandle reader(openFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  // Both dispositions empty a file when they succeed, so a check of the share mode that came after
  // the truncation would show as a lost content below.
  for (DWORD disposition : {DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, openFile(path, GENERIC_WRITE, FILE_SHARE_READ, disposition));
    EXPECT_EQ(DWORD{ERROR_SHARING_VIOLATION}, GetLastError());
  }
  reader.reset();
  EXPECT_EQ(kHello.size(), readWholeFile(path).size());
}

TEST_F(FileTest, DeletingAnOpenFileNeedsShareDelete) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  {
    // This handle has to close before the next block, or the delete there would be refused because
    // of it.
    FileHandle h(openFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(DWORD{ERROR_SHARING_VIOLATION}, GetLastError());
  }
  {
    FileHandle h(openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
    // The delete succeeds while the handle is still open. The name is looked up only after the
    // block, because Windows may keep it until the last handle is closed.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST_F(FileTest, ReadAndWriteCountBytesAndReadingAtTheEndSucceedsWithNone) {
  WString path = freshName();
  FileHandle h(openFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(h.valid());
  // A count that no call here returns, so the 5 below must have been written by WriteFile.
  DWORD count = 99;
  EXPECT_TRUE(WriteFile(h.get(), kHello.data(), DWORD(kHello.size()), &count, nullptr));
  EXPECT_EQ(5u, count);
  // At the end already: success, nothing read.
  char buffer[16];
  count = 99;
  // The write left the position at 5, the end of the file. The read returns TRUE with a count of
  // 0, which is how a caller recognises the end.
  EXPECT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(0u, count);

  LARGE_INTEGER to, at;
  to.QuadPart = 2;
  ASSERT_TRUE(SetFilePointerEx(h.get(), to, &at, FILE_BEGIN));
  EXPECT_EQ(2, at.QuadPart);
  // Asks for 16 bytes from position 2 of 5 and gets the 3 that remain; a short read is a success.
  EXPECT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(3u, count);
  EXPECT_EQ("llo", std::string(buffer, count));
  EXPECT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(0u, count);

  to.QuadPart = -2;
  // Two before the end of 5 is 3, and the step of 1 from there gives 4. The position returned
  // counts from the start of the file, whatever the method.
  ASSERT_TRUE(SetFilePointerEx(h.get(), to, &at, FILE_END));
  EXPECT_EQ(3, at.QuadPart);
  to.QuadPart = 1;
  ASSERT_TRUE(SetFilePointerEx(h.get(), to, &at, FILE_CURRENT));
  EXPECT_EQ(4, at.QuadPart);

  // A zero-byte write changes nothing; one past the end extends the file.
  EXPECT_TRUE(WriteFile(h.get(), kHello.data(), 0, &count, nullptr));
  EXPECT_EQ(0u, count);
  to.QuadPart = 10;
  ASSERT_TRUE(SetFilePointerEx(h.get(), to, nullptr, FILE_BEGIN));
  // The byte lands at offset 10, which makes the size 11 and leaves offsets 5 to 9 as a gap that
  // was never written.
  EXPECT_TRUE(WriteFile(h.get(), "x", 1, &count, nullptr));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  EXPECT_EQ(11, size.QuadPart);
  EXPECT_TRUE(FlushFileBuffers(h.get()));
}

TEST_F(FileTest, SeekingRejectsNegativePositionsAndUnknownMethods) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  FileHandle h(openFile(path, GENERIC_READ, 0, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  LARGE_INTEGER to;
  to.QuadPart = -1;
  SetLastError(0);
  EXPECT_FALSE(SetFilePointerEx(h.get(), to, nullptr, FILE_BEGIN));
  EXPECT_EQ(DWORD{ERROR_NEGATIVE_SEEK}, GetLastError());
  // The file has 5 bytes, so 6 before its end is position -1, negative again although the method
  // is a valid one.
  to.QuadPart = -6;
  EXPECT_FALSE(SetFilePointerEx(h.get(), to, nullptr, FILE_END));
  to.QuadPart = 0;
  SetLastError(0);
  // The known methods are 0 to 2, so 3 is the first unknown one. The distance of 0 is valid and
  // leaves the method as the only reason to fail.
  EXPECT_FALSE(SetFilePointerEx(h.get(), to, nullptr, 3));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
}

TEST_F(FileTest, HandlesAllowOnlyTheAccessTheyWereOpenedFor) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  char buffer[8];
  DWORD count = 99;
  {
    // The share mode allows both reading and writing, so what is refused below depends on the
    // access of the handle itself.
    FileHandle reader(openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    SetLastError(0);
    EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &count, nullptr));
    EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, GetLastError());
    // The failed write also sets the count to 0; it was 99 before.
    EXPECT_EQ(0u, count);
    SetLastError(0);
    // Flushing needs write access, even though this handle has nothing to flush.
    EXPECT_FALSE(FlushFileBuffers(reader.get()));
    EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, GetLastError());
  }
  {
    FileHandle writer(openFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    SetLastError(0);
    EXPECT_FALSE(ReadFile(writer.get(), buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, GetLastError());
  }
  EXPECT_EQ(kHello.size(), readWholeFile(path).size());
}

TEST_F(FileTest, InvalidHandlesAreReportedAsSuch) {
  WString path = folder.write(TEXT("a.txt"), kHello);
  // Kept as a plain HANDLE because the test closes it and then uses the stale value. A FileHandle
  // would close it a second time.
  HANDLE h = openFile(path, GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_TRUE(CloseHandle(h));
  char buffer[4];
  DWORD count;
  LARGE_INTEGER size;
  // The handle is a parameter, so the loop can try each call with both null and the closed handle.
  // No file may be opened between the close and the loop: the new handle could get the same value,
  // and h would be valid again.
  const std::function<BOOL(HANDLE)> calls[] = {
      [](HANDLE x) { return CloseHandle(x); },
      [&](HANDLE x) { return ReadFile(x, buffer, sizeof buffer, &count, nullptr); },
      [&](HANDLE x) { return GetFileSizeEx(x, &size); },
  };
  for (HANDLE bad : {HANDLE(nullptr), h}) {
    for (const auto& call : calls) {
      SetLastError(0);
      EXPECT_FALSE(call(bad));
      EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
    }
  }
  SetLastError(0);
  // Tested outside the loop, because the CloseHandle among its calls would succeed for this value.
  EXPECT_FALSE(GetFileSizeEx(INVALID_HANDLE_VALUE, &size));
  EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
  // INVALID_HANDLE_VALUE is also the current-process pseudo-handle, whose "close" succeeds.
  EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

TEST_F(FileTest, FolderOperationsGiveTheDocumentedErrors) {
  WString dir = folder.path() + TEXT("\\dir");
  WString file = folder.write(TEXT("plain.txt"), kHello);
  // Here only the last part of the path is absent, while missingFolder lacks its parent as well.
  // That difference decides between ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND in the cases
  // below.
  WString missing = folder.path() + TEXT("\\missing");
  WString missingFolder = folder.path() + TEXT("\\missing\\x");
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  // Makes dir non-empty, which the ERROR_DIR_NOT_EMPTY case relies on.
  WString inner = folder.write(TEXT("dir\\inner.txt"), kHello);

  struct Case {
    const char* what;
    // Holds the call back until the loop has cleared the last error and set the trace.
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"create an existing folder", [&] { return CreateDirectoryW(dir.c_str(), nullptr); }, ERROR_ALREADY_EXISTS},
      {"create in a missing folder", [&] { return CreateDirectoryW(missingFolder.c_str(), nullptr); }, ERROR_PATH_NOT_FOUND},
      {"delete a folder as a file", [&] { return DeleteFileW(dir.c_str()); }, ERROR_ACCESS_DENIED},
      {"delete a missing file", [&] { return DeleteFileW(missing.c_str()); }, ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [&] { return DeleteFileW(missingFolder.c_str()); }, ERROR_PATH_NOT_FOUND},
      {"remove a folder that holds a file", [&] { return RemoveDirectoryW(dir.c_str()); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file as a folder", [&] { return RemoveDirectoryW(file.c_str()); }, ERROR_DIRECTORY},
      {"remove a missing folder", [&] { return RemoveDirectoryW(missing.c_str()); }, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(c.error, GetLastError());
  }
  // The file has to go first, since a folder that still holds an entry cannot be removed.
  EXPECT_TRUE(DeleteFileW(inner.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(dir.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir.c_str()));
}

TEST_F(FileTest, AttributesTellFilesFromFoldersAndMissingPaths) {
  WString file = folder.write(TEXT("a.txt"), kHello);
  DWORD attributes = GetFileAttributesW(file.c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
  attributes = GetFileAttributesW(folder.path().c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without this check a missing path would pass the
  // test for the directory bit.
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);

  struct Case {
    WString path;
    DWORD error;
  };
  const Case cases[] = {
      {folder.path() + TEXT("\\missing.txt"), ERROR_FILE_NOT_FOUND},
      {folder.path() + TEXT("\\missing\\a.txt"), ERROR_PATH_NOT_FOUND},
      {TEXT(""), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.path));
    SetLastError(0);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.path.c_str()));
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST_F(FileTest, FoldersOpenOnlyWithBackupSemantics) {
  FileHandle plain(openFile(folder.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(plain.valid());
  // The same open with the flag added, so the flag alone makes the difference.
  FileHandle backup(openFile(folder.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  ASSERT_TRUE(backup.valid());
  char buffer[4];
  DWORD count;
  SetLastError(0);
  // The handle is valid and has read access, but a folder has no bytes to read; hence
  // ERROR_INVALID_FUNCTION and not an error about the handle or the access.
  EXPECT_FALSE(ReadFile(backup.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(DWORD{ERROR_INVALID_FUNCTION}, GetLastError());
}

TEST_F(FileTest, BothSeparatorsAndUnicodeNamesReachTheSameFile) {
  // A space, a Latin-1 letter, quotation marks and a Chinese character in one name, so a path that
  // passes through a narrower character set would not find the file.
  WString name = TEXT("Opacit\u00E0 \u00AB\u4E00\u00BB.txt");
  WString backslashed = folder.write(name, kHello);
  WString slashed = folder.path() + TEXT("/") + name;
  FileHandle h(openFile(slashed, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  // The same file: its share mode refuses a writer through the other spelling.
  FileHandle writer(openFile(backslashed, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(writer.valid());
  char buffer[8];
  DWORD count = 0;
  EXPECT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(kHello, std::string(buffer, count));
}

}  // namespace
