// What the kernel service offers the other services of the Linux layer: text and path
// conversion between the Win32 form (UTF-16, backslashes) and the POSIX one (UTF-8, slashes),
// the errno translation and kernel-object handles. Everything else goes through the Win32 API.
#pragma once

#include "../include/qvwin/base.h"

#include <memory>
#include <string>
#include <string_view>

struct stat;

namespace qvwin::kernel {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. length < 0: up to the terminator.
std::string utf8FromWide(LPCWSTR text, int length = -1);
// UTF-8 to UTF-16 with the CP_ACP rule: bytes that are not valid UTF-8 are read as Windows-1252.
std::u16string wideFromUtf8(const char* text, std::size_t length);
std::u16string wideFromUtf8(const std::string& text);

// The absolute, normalised Win32 form of a path ("." and ".." resolved against the current
// folder, backslashes, a trailing separator kept). Empty when path is empty.
std::u16string fullWin32Path(LPCWSTR path);

// The POSIX path for a Win32 path, made absolute as fullWin32Path does. On failure returns false
// and sets the last error: ERROR_PATH_NOT_FOUND for an empty path, ERROR_INVALID_NAME when the
// name holds a lone surrogate (no file name could match it).
bool posixPathFor(LPCWSTR path, std::string& out);
// The Win32 form of a POSIX path: slashes become backslashes.
std::u16string win32PathFor(const std::string& posixPath);

// The Win32 error for an errno value. ENOENT maps to ERROR_FILE_NOT_FOUND; use
// notFoundError to tell a missing folder from a missing file.
DWORD errorFromErrno(int err);
// ERROR_FILE_NOT_FOUND when the folder of posixPath exists, else ERROR_PATH_NOT_FOUND.
DWORD notFoundError(const std::string& posixPath);
// errorFromErrno, refined with notFoundError for ENOENT and ENOTDIR.
DWORD errorForPath(int err, const std::string& posixPath);

// The Win32 attributes of a file described by st (stat, which follows links) whose last path
// component is name: what GetFileAttributesW and the folder listing report.
DWORD win32Attributes(const struct stat& st, std::string_view name);

// A kernel object behind a HANDLE; the handle is the object's address. CloseHandle drops the
// table's reference and the object goes when the last user lets go of it.
struct KernelObject {
  virtual ~KernelObject() = default;
};
HANDLE registerHandle(std::shared_ptr<KernelObject> object);
// The object of a live handle, or null (INVALID_HANDLE_VALUE, null, closed or foreign values).
std::shared_ptr<KernelObject> objectFor(HANDLE handle);

}  // namespace qvwin::kernel
