// Files and folders: CreateFileW with its dispositions and share modes, reading, writing,
// seeking, and the folder and attribute functions.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace qvwin::kernel;

namespace {

constexpr DWORD kDataAccess = GENERIC_READ | GENERIC_WRITE;

struct FileKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FileKey& other) const { return device == other.device && inode == other.inode; }
};

struct FileKeyHash {
  std::size_t operator()(const FileKey& k) const { return std::hash<ino_t>()(k.inode) * 31 + std::hash<dev_t>()(k.device); }
};

FileKey keyOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The share modes of the files this process has open, by device and inode. Windows applies
// them to every process; POSIX has no such locks, so other processes are not covered.
struct OpenEntry {
  const void* owner;
  DWORD access;
  DWORD share;
};
std::mutex shareMutex;
std::unordered_map<FileKey, std::vector<OpenEntry>, FileKeyHash>& openFiles() {
  static auto* map = new std::unordered_map<FileKey, std::vector<OpenEntry>, FileKeyHash>;
  return *map;
}

// The documented compatibility rule: each side's access must be allowed by the other side's
// share mode. An open without read or write access takes no part in it.
bool conflicts(const FileKey& key, DWORD access, DWORD share) {
  if (!(access & kDataAccess)) return false;
  auto it = openFiles().find(key);
  if (it == openFiles().end()) return false;
  for (const OpenEntry& e : it->second) {
    if ((access & GENERIC_READ) && !(e.share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(e.share & FILE_SHARE_WRITE)) return true;
    if ((e.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((e.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// Deleting is an open for DELETE access: every open of the file must share delete.
bool deleteConflicts(const FileKey& key) {
  auto it = openFiles().find(key);
  if (it == openFiles().end()) return false;
  for (const OpenEntry& e : it->second) {
    if (!(e.share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

class FileObject : public KernelObject {
 public:
  FileObject(int fd, DWORD access, bool directory) : fd(fd), access(access), directory(directory) {}
  ~FileObject() override {
    if (shared) {
      std::lock_guard<std::mutex> lock(shareMutex);
      auto it = openFiles().find(key);
      if (it != openFiles().end()) {
        std::vector<OpenEntry>& entries = it->second;
        for (auto e = entries.begin(); e != entries.end(); ++e) {
          if (e->owner == this) {
            entries.erase(e);
            break;
          }
        }
        if (entries.empty()) openFiles().erase(it);
      }
    }
    close(fd);
  }
  // Called with shareMutex held.
  void share(const FileKey& k, DWORD shareMode) {
    if (!(access & kDataAccess)) return;
    key = k;
    shared = true;
    openFiles()[k].push_back({this, access, shareMode});
  }

  const int fd;
  const DWORD access;
  const bool directory;

 private:
  FileKey key{};
  bool shared = false;
};

std::shared_ptr<FileObject> fileFor(HANDLE handle) {
  auto file = std::dynamic_pointer_cast<FileObject>(objectFor(handle));
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Read-only as Windows means it: the owner may not write. Checked by us, not by open(), so that
// it holds for root too.
bool isReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Opens path as asked; creates when create is set (failing with EEXIST if it exists).
int openPosix(const std::string& path, DWORD access, bool create, mode_t mode) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // no blocking on a FIFO
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  if (create) flags |= O_CREAT | O_EXCL;
  int fd = open(path.c_str(), flags, mode);
  // A query-only open needs no read permission on Windows.
  if (fd < 0 && errno == EACCES && !(access & kDataAccess) && !create)
    return open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool truncateOpen(int fd, DWORD access) {
  if (access & GENERIC_WRITE) return ftruncate(fd, 0) == 0;
  // CREATE_ALWAYS empties the file whatever access the handle asked for.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int writer = open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (writer < 0) return false;
  close(writer);
  return true;
}

}  // namespace

// Security attributes and the template file are ignored: there are no child processes to
// inherit handles, and the template's attributes have no POSIX counterpart.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName || !*lpFileName) return fail(ERROR_PATH_NOT_FOUND);
  DWORD disposition = dwCreationDisposition;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  // The documentation requires GENERIC_WRITE with TRUNCATE_EXISTING.
  if (disposition == TRUNCATE_EXISTING && !(dwDesiredAccess & GENERIC_WRITE)) return fail(ERROR_INVALID_PARAMETER);
  std::string path;
  if (!posixPathFor(lpFileName, path)) return INVALID_HANDLE_VALUE;

  const bool mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = -1;
  bool created = false;
  bool directory = false;
  // A file may appear or vanish between the checks and the open; try again a few times.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(errorForPath(errno, path));
    if (exists && disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
    if (exists && S_ISDIR(st.st_mode)) {
      // Folders open only for a query, with FILE_FLAG_BACKUP_SEMANTICS.
      if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
          (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
        return fail(ERROR_ACCESS_DENIED);
      fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return fail(errorForPath(errno, path));
      directory = true;
      break;
    }
    // FIFOs, sockets and devices hold no file content: reading one could block or never end.
    if (exists && !S_ISREG(st.st_mode) && (dwDesiredAccess & kDataAccess)) return fail(ERROR_ACCESS_DENIED);
    if (exists && isReadOnly(st) && ((dwDesiredAccess & GENERIC_WRITE) || truncates)) return fail(ERROR_ACCESS_DENIED);
    if (!exists && !mayCreate) return fail(notFoundError(path));
    fd = openPosix(path, dwDesiredAccess, !exists, mode);
    if (fd >= 0) {
      created = !exists;
      break;
    }
    bool raced = exists ? errno == ENOENT : errno == EEXIST;
    if (!raced) return fail(errorForPath(errno, path));
  }
  if (fd < 0) return fail(ERROR_GEN_FAILURE);

  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return fail(errorFromErrno(err));
  }
  // Replaced by a FIFO or a device between the check and the open.
  if (!directory && !S_ISREG(st.st_mode) && (dwDesiredAccess & kDataAccess)) {
    close(fd);
    return fail(ERROR_ACCESS_DENIED);
  }
  auto file = std::make_shared<FileObject>(fd, directory ? (dwDesiredAccess & ~GENERIC_WRITE) : dwDesiredAccess, directory);
  {
    std::lock_guard<std::mutex> lock(shareMutex);
    if (conflicts(keyOf(st), dwDesiredAccess, dwShareMode)) {
      if (created) unlink(path.c_str());
      return fail(ERROR_SHARING_VIOLATION);
    }
    // Emptied only once the share check has passed, so a refused open changes nothing.
    if (!created && !directory && truncates && !truncateOpen(fd, dwDesiredAccess))
      return fail(errorForPath(errno, path));
    file->share(keyOf(st), dwShareMode);
  }
  HANDLE handle = registerHandle(file);
  bool existed = !created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

namespace {

// What ReadFile and WriteFile check before they move any byte; null with the last error set.
std::shared_ptr<FileObject> fileForTransfer(HANDLE handle, LPOVERLAPPED overlapped, DWORD access,
                                            const void* buffer, DWORD count) {
  auto file = fileFor(handle);
  if (!file) return nullptr;
  DWORD error = ERROR_SUCCESS;
  if (overlapped)
    error = ERROR_INVALID_PARAMETER;
  else if (file->directory)
    error = ERROR_INVALID_FUNCTION;
  else if (!(file->access & access))
    error = ERROR_ACCESS_DENIED;
  else if (!buffer && count)
    error = ERROR_INVALID_USER_BUFFER;
  if (error == ERROR_SUCCESS) return file;
  SetLastError(error);
  return nullptr;
}

}  // namespace

// Overlapped I/O is not supported: a non-null OVERLAPPED is ERROR_INVALID_PARAMETER.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = fileForTransfer(hFile, lpOverlapped, GENERIC_READ, lpBuffer, nNumberOfBytesToRead);
  if (!file) return FALSE;
  auto* out = static_cast<unsigned char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd, out + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errorFromErrno(errno));
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with what was read
    done += DWORD(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = fileForTransfer(hFile, lpOverlapped, GENERIC_WRITE, lpBuffer, nNumberOfBytesToWrite);
  if (!file) return FALSE;
  auto* in = static_cast<const unsigned char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd, in + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errorFromErrno(errno));
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FALSE;
    }
    done += DWORD(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = fileFor(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (!lpFileSize || fstat(file->fd, &st) != 0) {
    SetLastError(lpFileSize ? errorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  auto file = fileFor(hFile);
  if (!file) return FALSE;
  long long origin;
  struct stat st;
  switch (dwMoveMethod) {
    case FILE_BEGIN: origin = 0; break;
    case FILE_CURRENT: origin = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: origin = fstat(file->fd, &st) == 0 ? st.st_size : -1; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  if (origin < 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  long long target;
  if (__builtin_add_overflow(origin, liDistanceToMove.QuadPart, &target) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (lseek(file->fd, off_t(target), SEEK_SET) < 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = fileFor(hFile);
  if (!file) return FALSE;
  if (!(file->access & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(file->fd) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// A read-only file is not deleted (ERROR_ACCESS_DENIED), as on Windows; nor a file that this
// process holds open without FILE_SHARE_DELETE.
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string path;
  if (!posixPathFor(lpFileName, path)) return FALSE;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastError(errorForPath(errno, path));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || isReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(shareMutex);
  if (!S_ISLNK(st.st_mode) && deleteConflicts(keyOf(st))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetLastError(errorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  std::string path;
  if (!posixPathFor(lpPathName, path)) return FALSE;
  if (mkdir(path.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

// The current folder cannot be removed, as on Windows, where the process holds it open.
BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  if (!posixPathFor(lpPathName, path)) return FALSE;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastError(errorForPath(errno, path));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  std::u16string full = fullWin32Path(lpPathName);
  if (full.size() > 1 && full.back() == u'\\') full.pop_back();
  WCHAR current[4096];
  DWORD length = GetCurrentDirectoryW(4096, current);
  std::lock_guard<std::mutex> lock(shareMutex);
  if ((length > 0 && length < 4096 && full == current) || deleteConflicts(keyOf(st))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (rmdir(path.c_str()) != 0) {
    SetLastError(errno == EEXIST || errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : errorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

namespace qvwin::kernel {

DWORD win32Attributes(const struct stat& st, std::string_view name) {
  DWORD attributes;
  if (S_ISDIR(st.st_mode))
    attributes = FILE_ATTRIBUTE_DIRECTORY;
  else if (S_ISREG(st.st_mode))
    attributes = FILE_ATTRIBUTE_ARCHIVE | (isReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
  else
    attributes = FILE_ATTRIBUTE_DEVICE;  // holds no content that CreateFileW would read
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

}  // namespace qvwin::kernel

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path;
  if (!posixPathFor(lpFileName, path)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(errorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string_view name(path);
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  name.remove_prefix(name.rfind('/') + 1);
  return win32Attributes(st, name);
}
