// Linux only: a second process for the registry tests, writing through the Win32 API into the
// file it is given. "counter NAME COUNT" stores 0 to COUNT-1 in NAME, checking before each
// write that the last one is still there (the exit code counts those lost); "forever" keeps
// rewriting two values, and "flip KEY NAME" one value of KEY with a short and a long text,
// until killed (both say "r" on standard output after the first round).
#include "winapi.h"
#include "posix/testing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using WString = std::basic_string<WCHAR>;

const WCHAR kKey[] = TEXT("Software\\qvScreenSaver-tests\\Processes");

WString widen(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

bool store(const WString& name, DWORD type, const void* data, DWORD size,
           const WCHAR* keyPath = kKey) {
  // As the saver does it: open, one write, close.
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG status = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool fetch(const WString& name, DWORD& number) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = sizeof number, type = 0;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD && size == 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  qvtest::setRegistryFile(argv[1]);
  std::string mode = argv[2];
  if (mode == "counter" && argc == 5) {
    // Nobody else writes this value, so before each write it must still hold the last number
    // written: anything else is an update lost to the other writer.
    WString name = widen(argv[3]);
    DWORD count = static_cast<DWORD>(std::atoi(argv[4]));
    int lost = 0;
    for (DWORD i = 0; i < count; ++i) {
      DWORD stored = 0;
      bool found = fetch(name, stored);
      if (i > 0 && (!found || stored != i - 1)) ++lost;
      if (!store(name, REG_DWORD, &i, 4)) return 100;
    }
    return lost > 99 ? 99 : lost;
  }
  if (mode == "flip" && argc == 5) {
    // Alternates a short and a long text in one value, so that a reader's size query and
    // data query can see different lengths.
    WString key = widen(argv[3]), name = widen(argv[4]);
    const WString texts[2] = {TEXT("a"), WString(200, TEXT('b'))};
    for (int i = 0;; ++i) {
      const WString& text = texts[i % 2];
      if (!store(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)), key.c_str()))
        return 1;
      if (i == 0) {
        std::fputs("r", stdout);
        std::fflush(stdout);
      }
    }
  }
  if (mode == "forever") {
    std::vector<BYTE> big;
    for (DWORD i = 0;; ++i) {
      big.assign((i * 977) % 6000, static_cast<BYTE>(i));
      if (!store(TEXT("Counter"), REG_DWORD, &i, 4) ||
          !store(TEXT("Big"), REG_BINARY, big.data(), static_cast<DWORD>(big.size())))
        return 1;
      if (i == 0) {
        std::fputs("r", stdout);
        std::fflush(stdout);
      }
    }
  }
  return 2;
}
