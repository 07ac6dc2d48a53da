// The file object: one handle opened by name, 64-bit size and position, Italian error texts.
#include "PFile.h"

#include "paths.h"

namespace {

// Wraps one file handle: the constructor just stores the path and mode, open() gets the handle,
// and read and write move position and size through advance() without asking the system again. The
// text writers convert and then go through write(). Failures come back as 0 or false, and reading
// or writing while nothing is open also shows a message box. These texts are indexed by error
// code, so their order must follow the codes.
const WCHAR* const errorTexts[] = {
    TEXT("Nessun Errore"),        TEXT("Gestore non allocato"),     TEXT("File non aperto"),
    TEXT("Errore numero di user"), TEXT("Errore in lettura"),        TEXT("Errore in scrittura"),
    TEXT("Errore di posizionamento"), TEXT("Errore indefinito"),
};

}  // namespace

PFile::PFile(LPCWSTR path_, std::int32_t mode_)
    : path(dupString(path_)),
      handle(INVALID_HANDLE_VALUE),
      mode(mode_),
      lastError(noError),
      position(0),
      size(0),
      attributes(FILE_ATTRIBUTE_NORMAL) {}

PFile::~PFile() {
  delete[] path;
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

LPCWSTR PFile::errorText(std::int32_t code) {
  // Eight texts serve codes 0 to 7; -1 or 8 falls back to undefinedError, which must itself be a
  // valid index.
  if (code < 0 || code >= static_cast<std::int32_t>(sizeof(errorTexts) / sizeof(errorTexts[0])))
    code = undefinedError;
  return errorTexts[code];
}

void PFile::reportError(std::int32_t code) {
  lastError = code;
  MessageBoxW(nullptr, path, errorText(code), MB_OK | MB_ICONEXCLAMATION);
}

bool PFile::open() {
  // Refused before anything is closed, so a handle already held stays open.
  if (isReservedFileName(path, true)) return false;
  // Opening again must not leak the handle that is already held.
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  position = 0;
  switch (mode) {
    case readWrite:
      // The existing file is tried first to keep its contents; CREATE_ALWAYS would empty it.
      handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           attributes, nullptr);
      if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             attributes, nullptr);
      break;
    case readOnly:
      // Sharing for writing lets a file be read while another program has it open for writing.
      handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           attributes, nullptr);
      break;
    case create:
      handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           attributes, nullptr);
      // The second try asks for less: write access alone, to a file that already exists.
      if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, attributes,
                             nullptr);
      break;
    default:
      // An unknown mode opens nothing rather than guessing at an access.
      break;
  }
  if (handle != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER fileSize;
    if (GetFileSizeEx(handle, &fileSize)) size = static_cast<std::uint64_t>(fileSize.QuadPart);
  }
  return handle != INVALID_HANDLE_VALUE;
}

// Size only grows: 20 bytes at position 10 of 100 leave it at 100, while 20 written at 90 make it
// 110.
void PFile::advance(std::uint32_t bytes) {
  position += bytes;
  if (position > size) size = position;
}

std::uint32_t PFile::read(void* buffer, std::uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) {
    reportError(notOpen);
    return 0;
  }
  DWORD got = 0;
  // A failed read returns 0, just as the end of the file does, and leaves lastError alone.
  if (!ReadFile(handle, buffer, count, &got, nullptr)) return 0;
  advance(got);
  return got;
}

std::uint32_t PFile::write(const void* buffer, std::uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) {
    reportError(notOpen);
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(handle, buffer, count, &written, nullptr)) return 0;
  advance(written);
  return written;
}

std::uint32_t PFile::writeUnicodeText(LPCWSTR text) {
  static_assert(sizeof(WCHAR) == 2, "the file holds UTF-16");
  // The mark goes only into an empty file; writing it makes size 2, so later texts get none. It is
  // not in the result: "ab" returns 4 though 6 bytes went out.
  if (size == 0 && handle != INVALID_HANDLE_VALUE) {
    static const unsigned char byteOrderMark[2] = {0xFF, 0xFE};
    if (write(byteOrderMark, 2) != 2) return 0;
  }
  // Both targets are little-endian, so the characters go out as they are held.
  return write(text, static_cast<std::uint32_t>(lstrlenW(text)) * 2u);
}

std::uint32_t PFile::writeAnsiText(LPCWSTR text) {
  int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator, so 1 means an empty text and 0 a failed conversion. "abc"
  // needs 4 bytes and writes 3.
  if (needed <= 1) return 0;
  char* bytes = new char[static_cast<size_t>(needed)];
  int converted = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, needed, nullptr, nullptr);
  std::uint32_t written = converted > 1 ? write(bytes, static_cast<std::uint32_t>(converted - 1)) : 0;
  delete[] bytes;
  return written;
}
