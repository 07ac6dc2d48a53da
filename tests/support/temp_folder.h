// A fresh folder under the system's temporary folder, removed with what the test put in it.
#pragma once

#include "wide.h"

#include <string>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing backslash.
  const WString& path() const { return path_; }
  // path() + "\" + name; the name is remembered so that it is removed at the end.
  WString file(const WString& name);
  // Writes the bytes to a file of the folder and returns its path.
  WString write(const WString& name, const void* bytes, size_t count);
  WString write(const WString& name, const std::string& bytes) {
    return write(name, bytes.data(), bytes.size());
  }
  WString write(const WString& name, const std::vector<unsigned char>& bytes) {
    return write(name, bytes.data(), bytes.size());
  }

 private:
  WString path_;
  std::vector<WString> names_;
};

// The whole content of a file, or an empty vector when it cannot be read.
std::vector<unsigned char> readWholeFile(const WString& path);
