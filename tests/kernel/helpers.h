// Small helpers of the platform conformance tests: a handle that closes itself, and a guard
// that puts the current folder back.
#pragma once

#include "support/wide.h"

class FileHandle {
 public:
  explicit FileHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~FileHandle() { reset(); }
  // A copy would close the same handle a second time.
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  // CreateFileW reports failure with INVALID_HANDLE_VALUE while other calls use null, so both
  // count as no handle.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset() {
    if (valid()) CloseHandle(h_);
    // Emptied after closing, so that the destructor does not close the handle again after an
    // explicit reset.
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

inline HANDLE openFile(const WString& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

inline WString currentFolder() {
  WCHAR buffer[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  // With too small a buffer the call returns the size needed and no usable path, so a result of
  // MAX_PATH or more gives an empty string.
  return n > 0 && n < MAX_PATH ? WString(buffer) : WString();
}

class CurrentFolderGuard {
 public:
  CurrentFolderGuard() : saved_(currentFolder()) {}
  ~CurrentFolderGuard() { SetCurrentDirectoryW(saved_.c_str()); }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  WString saved_;
};
