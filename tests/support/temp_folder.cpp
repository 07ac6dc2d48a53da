/*
 * Creates a uniquely named folder and remembers the names handed out by file(), which the
 * destructor deletes before the folder itself. RemoveDirectoryW takes only an empty folder, so a
 * file that the code under test creates must be announced through file() as well.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {
std::atomic<unsigned> folderCounter{0};
}

TempFolder::TempFolder() {
  WCHAR base[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, base);
  if (length == 0 || length >= MAX_PATH) ADD_FAILURE() << "GetTempPathW failed";
  // GetTempPathW ends with a backslash.
  // Test programs run in parallel and may draw the same name: take the next one then.
  for (int attempt = 0;; ++attempt) {
    WCHAR name[64];
    // The counter advances on each attempt, so a retry gets a new name even within the same tick.
    wsprintfW(name, TEXT("qvtest-%u-%u-%u"), GetTickCount(), static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) & 0xFFFFF), folderCounter++);
    path_ = WString(base) + name;
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    // Only a name already taken is worth another try; attempts 0 to 100 make 101 at most.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) {
      ADD_FAILURE() << "cannot create " << toUtf8(path_);
      break;
    }
  }
}

TempFolder::~TempFolder() {
  for (const WString& name : names_) DeleteFileW((path_ + TEXT("\\") + name).c_str());
  RemoveDirectoryW(path_.c_str());
}

WString TempFolder::file(const WString& name) {
  names_.push_back(name);
  return path_ + TEXT("\\") + name;
}

WString TempFolder::write(const WString& name, const void* bytes, size_t count) {
  // Registered before it is created, so cleanup covers a partly written file.
  WString full = file(name);
  HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create " << toUtf8(full);
    return full;
  }
  DWORD written = 0;
  // A count of zero skips the write and leaves an empty file.
  if (count > 0 && (!WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr) || written != count))
    ADD_FAILURE() << "cannot write " << toUtf8(full);
  CloseHandle(h);
  return full;
}

std::vector<unsigned char> readWholeFile(const WString& path) {
  std::vector<unsigned char> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    // Keeps only the bytes really read; a failed read leaves none.
    bytes.resize(got);
  }
  CloseHandle(h);
  return bytes;
}
