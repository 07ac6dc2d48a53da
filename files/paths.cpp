// Path helpers on MAX_PATH buffers and the Windows-family test.
#include "paths.h"

static_assert(sizeof(OSVERSIONINFOW) == 276, "GetVersionExW is given the plain structure");

LPWSTR dupString(LPCWSTR text) {
  int length = text ? lstrlenW(text) : 0;
  LPWSTR copy = new WCHAR[length + 1];
  for (int i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

void getModuleFolder(DWORD capacity, LPWSTR buffer) {
  if (capacity == 0 || !buffer) return;
  buffer[0] = 0;
  DWORD length = GetModuleFileNameW(nullptr, buffer, capacity);
  if (length >= capacity) {
    // A truncated program path names some other folder: better no default folder than a wrong one.
    buffer[0] = 0;
    return;
  }
  GetLongPathNameW(buffer, buffer, capacity);
  buffer[capacity - 1] = 0;
  for (int i = lstrlenW(buffer) - 1; i >= 1; --i) {
    if (buffer[i] == TEXT('\\')) {
      buffer[i] = 0;
      break;
    }
  }
}

int joinPath(LPWSTR folder, LPCWSTR name) {
  int folderLength = lstrlenW(folder);
  int nameLength = lstrlenW(name);
  bool needsSeparator = folderLength > 0 && folder[folderLength - 1] != TEXT('\\');
  int joinedLength = folderLength + (needsSeparator ? 1 : 0) + nameLength;
  // Refuse rather than truncate: a cut name could open some other, existing file. The folder is
  // left as it was, so a caller that cuts it back to its old length still holds its base folder.
  if (joinedLength > MAX_PATH - 1) return -1;
  if (needsSeparator) folder[folderLength++] = TEXT('\\');
  for (int i = 0; i <= nameLength; ++i) folder[folderLength + i] = name[i];
  return joinedLength;
}

namespace {

// The last path component: what the standard split takes the base name and extension from.
int lastComponentLength(LPCWSTR path) {
  int start = 0;
  int length = lstrlenW(path);
  if (length >= 2 && path[1] == TEXT(':')) start = 2;
  for (int i = start; i < length; ++i)
    if (path[i] == TEXT('\\') || path[i] == TEXT('/')) start = i + 1;
  return length - start;
}

bool isDeviceName(LPCWSTR baseName) {
  static const WCHAR* const numberedPatterns[] = {TEXT("COMx"), TEXT("LPTx")};
  static const WCHAR* const plainNames[] = {TEXT("PRN"), TEXT("CON")};
  for (LPCWSTR pattern : numberedPatterns) {
    WCHAR name[5];
    lstrcpynW(name, pattern, 5);
    for (WCHAR digit = TEXT('1'); digit <= TEXT('9'); ++digit) {
      name[3] = digit;
      if (lstrcmpiW(name, baseName) == 0) return true;
    }
  }
  for (LPCWSTR plain : plainNames)
    if (lstrcmpiW(plain, baseName) == 0) return true;
  return false;
}

}  // namespace

bool isReservedFileName(LPCWSTR path, bool showMessage) {
  if (!path) return false;
  // The split holds 255 characters of base name; a longer component cannot be a device name
  // (nor a name any Windows file system accepts), so it is not split at all.
  if (lastComponentLength(path) > _MAX_FNAME - 1) return false;
  WCHAR baseName[_MAX_FNAME];
  baseName[0] = 0;
  _wsplitpath(path, nullptr, nullptr, baseName, nullptr);
  if (!isDeviceName(baseName)) return false;
  if (showMessage) {
    WCHAR message[_MAX_FNAME + 64];
    wsprintfW(message, TEXT("The filename [%s] is reserved for peripherals!"), baseName);
    MessageBoxW(nullptr, message, TEXT("Error in filename"), MB_OK | MB_ICONEXCLAMATION);
  }
  return true;
}

SystemClass systemClassOf(const OSVERSIONINFOW* version) {
  if (!version) return SystemClass::win95;
  switch (version->dwPlatformId) {
    case VER_PLATFORM_WIN32_NT:
      return SystemClass::nt;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (version->dwMajorVersion > 4 || (version->dwMajorVersion == 4 && version->dwMinorVersion > 0))
        return SystemClass::win98Me;
      return SystemClass::win95;
    default:
      return SystemClass::win95;
  }
}

namespace {

SystemClass systemClass = SystemClass::unknown;

SystemClass currentSystemClass() {
  if (systemClass == SystemClass::unknown) {
    systemClass = SystemClass::win95;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    systemClass = systemClassOf(GetVersionExW(&version) ? &version : nullptr);
  }
  return systemClass;
}

}  // namespace

bool isWin95() { return currentSystemClass() == SystemClass::win95; }
bool isWin98Me() { return currentSystemClass() == SystemClass::win98Me; }
