// Folder listing: FindFirstFileW, FindNextFileW and FindClose over opendir/readdir. The folder is
// read lazily, one matching entry per call, so listing a large folder costs no more than it reads.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <glib.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

using namespace qvwin::kernel;

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Case folding of one UTF-16 unit; surrogates compare as they are.
char16_t folded(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  gunichar upper = g_unichar_toupper(c);
  return upper <= 0xFFFF ? char16_t(upper) : c;
}

// "*" any run (also none), "?" exactly one unit; iterative, with one point to come back to.
bool matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*" || pattern == u"*.*") return true;
  std::size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || folded(pattern[p]) == folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

FILETIME fileTime(const struct timespec& t) {
  constexpr long long kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
  unsigned long long ticks = static_cast<unsigned long long>(t.tv_sec + kEpochDifference) * 10000000ULL +
                             static_cast<unsigned long long>(t.tv_nsec / 100);
  return {DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

class FindObject : public KernelObject {
 public:
  FindObject(DIR* dir, std::u16string pattern, bool root) : dir(dir), pattern(std::move(pattern)), root(root) {}
  ~FindObject() override { closedir(dir); }

  // The next entry that matches, into data; false at the end of the folder.
  bool next(WIN32_FIND_DATAW& data) {
    std::lock_guard<std::mutex> lock(mutex);
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (root && (name == "." || name == "..")) continue;  // a root has neither on Windows
      const std::u16string wide = wideFromUtf8(entry->d_name, name.size());
      if (wide.size() >= MAX_PATH || !matches(pattern, wide)) continue;
      struct stat st;
      // A link is described by its target; a dangling one by itself. An entry removed since
      // readdir saw it is passed over.
      if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 &&
          fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      data = WIN32_FIND_DATAW{};
      data.dwFileAttributes = win32Attributes(st, name);
      data.ftLastWriteTime = fileTime(st.st_mtim);
      data.ftCreationTime = data.ftLastWriteTime;
      data.ftLastAccessTime = fileTime(st.st_atim);
      if (S_ISREG(st.st_mode)) {
        const auto size = static_cast<unsigned long long>(st.st_size);
        data.nFileSizeHigh = DWORD(size >> 32);
        data.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
      }
      for (std::size_t i = 0; i < wide.size(); ++i) data.cFileName[i] = wide[i];
      return true;
    }
    return false;
  }

 private:
  std::mutex mutex;
  DIR* const dir;
  const std::u16string pattern;
  const bool root;
};

std::shared_ptr<FindObject> findFor(HANDLE handle) {
  auto find = std::dynamic_pointer_cast<FindObject>(objectFor(handle));
  if (!find) SetLastError(ERROR_INVALID_HANDLE);
  return find;
}

}  // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string_view whole(lpFileName);
  std::size_t cut = whole.size();
  while (cut > 0 && !isSeparator(whole[cut - 1])) --cut;
  const std::u16string folder = cut > 0 ? std::u16string(whole.substr(0, cut)) : std::u16string(u".");
  const std::u16string pattern(whole.substr(cut));
  std::string posixFolder;
  if (!posixPathFor(folder.c_str(), posixFolder)) return INVALID_HANDLE_VALUE;
  DIR* dir = opendir(posixFolder.c_str());
  if (!dir) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>(dir, pattern, posixFolder.find_first_not_of('/') == std::string::npos);
  // An empty pattern (a trailing separator) matches nothing, as documented.
  if (pattern.empty() || !find->next(*lpFindFileData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return registerHandle(find);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = findFor(hFindFile);
  if (!find) return FALSE;
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!find->next(*lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

// Only search handles: a file handle is refused.
BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (!findFor(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}
