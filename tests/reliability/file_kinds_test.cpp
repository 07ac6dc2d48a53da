// Content that is not a regular file: folders on both platforms, and on Linux FIFOs (with and
// without a writer) and devices, which our CreateFileW refuses to open for reading. The loaders
// then give nothing, at once: a read that waited would hold the test to its time-out.
#include <gtest/gtest.h>

#include "imaging/PBitmap.h"
#include "strings/setOfString.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/wide.h"
#endif

namespace {

// Each loader, and the open underneath, on one path that is not a regular file.
void expectRefused(const WString& path, const char* what) {
  SCOPED_TRACE(what);
  SetLastError(0);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  setOfString table(path.c_str());
  EXPECT_EQ(0, table.getCount());
  PBitmap image(path.c_str());
  EXPECT_EQ(nullptr, image.handle);
}

TEST(FileKinds, AFolderIsNeitherADefinitionsFileNorAnImage) {
  TempFolder folder;
  const WString sub = folder.file(TEXT("pictures.bmp"));
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  expectRefused(sub, "folder");
  RemoveDirectoryW(sub.c_str());
}

#ifndef _WIN32
std::string posixPath(const WString& path) {
  std::string out = toUtf8(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

TEST(FileKinds, FifosAndDevicesAreRefusedAtOnce) {
  TempFolder folder;
  const WString fifo = folder.file(TEXT("fifo.txt"));
  const WString held = folder.file(TEXT("held.bmp"));
  const WString device = folder.file(TEXT("zero.bmp"));
  ASSERT_EQ(0, mkfifo(posixPath(fifo).c_str(), 0600));
  ASSERT_EQ(0, mkfifo(posixPath(held).c_str(), 0600));
  ASSERT_EQ(0, symlink("/dev/zero", posixPath(device).c_str()));
  // A writer that never writes: a read of this FIFO would wait for ever.
  const int writer = open(posixPath(held).c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  expectRefused(fifo, "FIFO without a writer");
  expectRefused(held, "FIFO held open by a writer");
  expectRefused(device, "character device");
  // Only reading content is refused: the attributes of such a path still answer.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(fifo.c_str()));
  close(writer);
  for (const WString& name : {fifo, held, device}) unlink(posixPath(name).c_str());
}
#endif

}  // namespace
