// Paths in Win32 form on a POSIX file system: the one conversion between the two forms, the
// current folder, the temporary folder, the program's own file and _wsplitpath.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The current folder is kept in Win32 form, as Windows keeps it, so that ".." is resolved by
// name the same way on both platforms (not through symbolic links).
std::mutex currentMutex;
std::u16string currentFolder;

std::u16string currentDirectory() {
  std::lock_guard<std::mutex> lock(currentMutex);
  if (currentFolder.empty()) {
    char* cwd = getcwd(nullptr, 0);
    currentFolder = cwd ? qvwin::kernel::win32PathFor(cwd) : std::u16string(u"\\");
    std::free(cwd);
  }
  return currentFolder;
}

void addComponents(std::u16string_view path, std::vector<std::u16string_view>& parts) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::u16string_view part = path.substr(i, end - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
}

bool hasLoneSurrogate(LPCWSTR s) {
  for (; *s; ++s) {
    if (*s >= 0xD800 && *s <= 0xDBFF) {
      if (s[1] < 0xDC00 || s[1] > 0xDFFF) return true;
      ++s;
    } else if (*s >= 0xDC00 && *s <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Copies text and its terminator when it fits in capacity characters; otherwise returns the
// capacity needed, terminator included, as the path functions document.
DWORD copyOut(const std::u16string& text, LPWSTR buffer, DWORD capacity) {
  if (capacity < text.size() + 1) return DWORD(text.size() + 1);
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return DWORD(text.size());
}

}  // namespace

namespace qvwin::kernel {

std::u16string fullWin32Path(LPCWSTR path) {
  if (!path || !*path) return {};
  std::u16string_view input(path);
  std::u16string base = isSeparator(input[0]) ? std::u16string() : currentDirectory();
  std::vector<std::u16string_view> parts;
  addComponents(base, parts);
  addComponents(input, parts);
  std::u16string full;
  for (std::u16string_view part : parts) {
    full += u'\\';
    full += part;
  }
  if (full.empty() || isSeparator(input.back())) full += u'\\';
  return full;
}

bool posixPathFor(LPCWSTR path, std::string& out) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (hasLoneSurrogate(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  out = utf8FromWide(fullWin32Path(path).c_str());
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return true;
}

std::u16string win32PathFor(const std::string& posixPath) {
  std::u16string out = wideFromUtf8(posixPath);
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

}  // namespace qvwin::kernel

using namespace qvwin::kernel;

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string full = fullWin32Path(lpFileName);
  DWORD result = copyOut(full, lpBuffer, nBufferLength);
  if (result == full.size() && lpFilePart) {
    // No file part when the path names a folder by its trailing separator.
    std::size_t slash = full.rfind(u'\\');
    *lpFilePart = slash + 1 == full.size() ? nullptr : lpBuffer + slash + 1;
  }
  return result;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return copyOut(currentDirectory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string posix;
  if (!posixPathFor(lpPathName, posix)) return FALSE;
  struct stat st;
  if (stat(posix.c_str(), &st) != 0) {
    SetLastError(errorForPath(errno, posix));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(posix.c_str()) != 0) {
    SetLastError(errorForPath(errno, posix));
    return FALSE;
  }
  std::u16string full = fullWin32Path(lpPathName);
  if (full.size() > 1 && full.back() == u'\\') full.pop_back();
  std::lock_guard<std::mutex> lock(currentMutex);
  currentFolder = full;
  return TRUE;
}

// TMPDIR when set, else /tmp; like Windows, the folder is not checked.
DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::u16string folder = win32PathFor(tmpdir && *tmpdir ? tmpdir : "/tmp");
  folder = fullWin32Path(folder.c_str());
  if (folder.back() != u'\\') folder += u'\\';
  return copyOut(folder, lpBuffer, nBufferLength);
}

// Only the program itself is a module here; any other handle is ERROR_MOD_NOT_FOUND. A short
// buffer gets the truncated, terminated path, nSize and ERROR_INSUFFICIENT_BUFFER (the
// behaviour since Vista).
namespace {
// The program is the one module there is; its handle only has to be unique and not null.
char programModule;
}  // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(&programModule);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (hModule && hModule != GetModuleHandleW(nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  static const std::u16string program = [] {
    std::string target(256, '\0');
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
      if (n < 0) return std::u16string();
      if (std::size_t(n) < target.size()) {
        target.resize(std::size_t(n));
        return win32PathFor(target);
      }
      target.resize(target.size() * 2);
    }
  }();
  if (program.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!lpFilename) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (program.size() + 1 > nSize) {
    std::memcpy(lpFilename, program.data(), (nSize - 1) * sizeof(WCHAR));
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, program.c_str(), (program.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return DWORD(program.size());
}

// There are no short (8.3) names on Linux: the path is checked and copied as given. A missing
// path is ERROR_FILE_NOT_FOUND, whichever part of it is missing.
DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  if (!lpszShortPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string posix;
  if (!posixPathFor(lpszShortPath, posix)) return 0;
  struct stat st;
  if (stat(posix.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : errorFromErrno(errno));
    return 0;
  }
  std::size_t length = std::size_t(lstrlenW(lpszShortPath));
  if (cchBuffer < length + 1) return DWORD(length + 1);
  if (!lpszLongPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Source and target may be the same buffer.
  std::memmove(lpszLongPath, lpszShortPath, (length + 1) * sizeof(WCHAR));
  return DWORD(length);
}

namespace {

// Copies [begin, end) into a part of at most capacity characters with its terminator, cutting
// what does not fit.
void copyPart(WCHAR* out, std::size_t capacity, const WCHAR* begin, const WCHAR* end) {
  if (!out) return;
  std::size_t n = std::size_t(end - begin);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, begin, n * sizeof(WCHAR));
  out[n] = 0;
}

}  // namespace

// msvcrt's split: a drive when the second character is a colon, the folder up to the last
// separator of either kind, the extension from the last dot of the name.
void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
  if (!path) path = u"";
  const WCHAR* p = path;
  if (p[0] && p[1] == u':') {
    copyPart(drive, _MAX_DRIVE, p, p + 2);
    p += 2;
  } else {
    copyPart(drive, _MAX_DRIVE, p, p);
  }
  const WCHAR* end = p + lstrlenW(p);
  const WCHAR* name = p;
  for (const WCHAR* q = p; q < end; ++q) {
    if (isSeparator(*q)) name = q + 1;
  }
  const WCHAR* dot = end;
  for (const WCHAR* q = name; q < end; ++q) {
    if (*q == u'.') dot = q;
  }
  copyPart(dir, _MAX_DIR, p, name);
  copyPart(fname, _MAX_FNAME, name, dot);
  copyPart(ext, _MAX_EXT, dot, end);
}
