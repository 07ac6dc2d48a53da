// PFile: the saver's own small file object around one Win32 file handle, with the Italian
// error texts it reports to the user in a message box.
#pragma once

#include "winapi.h"

#include <cstdint>

class PFile {
 public:
  // Open modes. The saver itself only reads (readOnly).
  enum Mode : std::int32_t {
    readWrite = 0,  // open an existing file, else create it
    readOnly = 1,   // open an existing file only; others may keep reading and writing it
    create = 2,     // create or empty the file
  };

  // Codes of lastError, indices into the table of error texts.
  enum Error : std::int32_t {
    noError = 0,
    handleNotAllocated = 1,
    notOpen = 2,
    userNumber = 3,
    readError = 4,
    writeError = 5,
    seekError = 6,
    undefinedError = 7,
  };

  PFile(LPCWSTR path, std::int32_t mode);
  ~PFile();
  PFile(const PFile&) = delete;
  PFile& operator=(const PFile&) = delete;

  bool open();
  std::uint64_t getSize() const { return size; }
  std::uint32_t read(void* buffer, std::uint32_t count);

  // Writing, for the string table's writeCurrent. Both report the error texts like read.
  std::uint32_t write(const void* buffer, std::uint32_t count);
  // The line as UTF-16 little-endian; into an empty file the mark FF FE goes first.
  std::uint32_t writeUnicodeText(LPCWSTR text);
  // The line converted to the ANSI code page, up to the conversion's terminating zero.
  std::uint32_t writeAnsiText(LPCWSTR text);

  LPCWSTR getPath() const { return path; }
  std::int32_t getLastError() const { return lastError; }
  std::uint64_t getPosition() const { return position; }
  bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

  static LPCWSTR errorText(std::int32_t code);

 private:
  void reportError(std::int32_t code);
  void advance(std::uint32_t bytes);

  LPWSTR path;
  HANDLE handle;
  std::int32_t mode;
  std::int32_t lastError;
  std::uint64_t position;
  std::uint64_t size;
  std::uint32_t attributes;
};
