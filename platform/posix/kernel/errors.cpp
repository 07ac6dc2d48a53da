// The thread's last-error value and the translation of errno values into Win32 errors.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <cerrno>
#include <sys/stat.h>

namespace {
// One value per thread, so a failure in one thread does not overwrite the error another is about
// to read.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

namespace qvwin::kernel {

// ENOENT is taken as a missing file here; callers that have the path use errorForPath, which can
// also report a missing folder.
DWORD errorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Checks whether the parent is a folder: for "a/b/" it looks at "a", and gives
// ERROR_FILE_NOT_FOUND if that exists, otherwise ERROR_PATH_NOT_FOUND.
DWORD notFoundError(const std::string& posixPath) {
  std::string::size_type end = posixPath.size();
  while (end > 1 && posixPath[end - 1] == '/') --end;  // "a/b/" names b, not a file in b
  // Searching from end - 1 skips the trailing slashes, which are still in the string.
  std::string::size_type slash = posixPath.rfind('/', end - 1);
  // A bare name has the current folder as parent, and "/x" has the root, where substr would give
  // an empty path.
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : posixPath.substr(0, slash));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Pass errno as saved by the failed call, because notFoundError calls stat, which may change it.
DWORD errorForPath(int err, const std::string& posixPath) {
  return err == ENOENT ? notFoundError(posixPath) : errorFromErrno(err);
}

}  // namespace qvwin::kernel
