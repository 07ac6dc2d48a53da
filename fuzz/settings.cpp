// Fuzzes the settings accessors over stored values of any type and size: the input stores one
// value under the saver's key (name, type, bytes), then reads it back through the accessors,
// whose documented results are checked: a string cut to MAX_PATH - 1 characters and ended, a
// number from the first 4 bytes, a default stored in place of what they cannot read, the alpha
// of the opacity.
#include "harness.h"
#include "posix/testing.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"

#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using qvfuzz::fail;

const WCHAR* const kNames[] = {TEXT("Path"), TEXT("File"), TEXT("GraphicMode"), TEXT("Opacity"),
                               TEXT("Z_OrderMode")};
const DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD,
                        REG_NONE, REG_DWORD_BIG_ENDIAN};

struct Value {
  bool found = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

Value stored(LPCWSTR name) {
  Value v;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return v;
  v.data.resize(4096);
  DWORD size = DWORD(v.data.size());
  v.found = RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS;
  v.data.resize(v.found ? size : 0);
  RegCloseKey(key);
  return v;
}

void store(LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    fail("cannot create the settings key");
  if (RegSetValueExW(key, name, 0, type, data.empty() ? nullptr : data.data(), DWORD(data.size())) !=
      ERROR_SUCCESS)
    fail("cannot store a value");
  RegCloseKey(key);
}

void checkString(LPCWSTR name, const Value& before, bool writeDefault) {
  // Exactly MAX_PATH characters, so that the sanitizers see a write past them.
  auto buffer = std::make_unique<WCHAR[]>(MAX_PATH);
  lstrcpynW(buffer.get(), TEXT("C:\\default"), MAX_PATH);
  readRegKeyStr(name, buffer.get(), writeDefault);
  const int length = lstrlenW(buffer.get());
  if (length >= MAX_PATH) fail("a string read past MAX_PATH - 1");
  // A stored value of any type reads as its UTF-16 text.
  if (before.found) {
    std::size_t characters = before.data.size() / sizeof(WCHAR), n = 0;
    for (; n < characters && n < MAX_PATH - 1; ++n) {
      WCHAR c;
      std::memcpy(&c, before.data.data() + n * sizeof(WCHAR), sizeof c);
      if (c == 0) break;
      if (buffer[n] != c) fail("a string read back changed");
    }
    if (std::size_t(length) != n) fail("a string read back with another length");
    return;
  }
  if (!writeDefault) {
    if (length != 0) fail("an unreadable string without a default is not empty");
    return;
  }
  if (lstrcmpW(buffer.get(), TEXT("C:\\default")) != 0) fail("the default string was not kept");
  const Value after = stored(name);
  if (!after.found || after.type != REG_SZ ||
      after.data.size() != sizeof(TEXT("C:\\default")) ||
      std::memcmp(after.data.data(), TEXT("C:\\default"), after.data.size()) != 0)
    fail("the default string was not stored");
}

void checkNumber(LPCWSTR name, const Value& before, bool writeDefault, std::int32_t fallback) {
  const std::int32_t got = readRegKeyDWORD(name, fallback, writeDefault);
  if (before.found && before.data.size() >= 4) {
    std::int32_t expected;
    std::memcpy(&expected, before.data.data(), 4);
    if (got != expected) fail("a number read back changed");
    return;
  }
  if (got != (writeDefault ? fallback : 0)) fail("a missing number did not give its default");
  if (!writeDefault) return;
  const Value after = stored(name);
  std::int32_t kept = 0;
  if (after.found) std::memcpy(&kept, after.data.data(), std::min<std::size_t>(4, after.data.size()));
  if (!after.found || after.type != REG_DWORD || after.data.size() != 4 || kept != fallback)
    fail("the default number was not stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = [] {
    std::string path = qvfuzz::scratchFolder() + "/registry.reg";
    qvtest::setRegistryFile(path);
    return path;
  }();
  unlink(file.c_str());
  unlink((file + ".bad").c_str());
  qvfuzz::Bytes in(data, size);
  // Up to three values, then every accessor over the name of the first.
  std::size_t first = 0;
  for (int i = 0; i < 3 && !in.empty(); ++i) {
    const std::uint8_t choice = in.byte();
    const std::size_t name = choice % std::size(kNames);
    if (i == 0) first = name;
    const DWORD type = kTypes[(choice >> 3) % std::size(kTypes)];
    std::size_t length = in.byte();
    if (length >= 250) length = 520 + (length - 250) * 3;  // strings past MAX_PATH characters
    const auto bytes = in.take(length);
    store(kNames[name], type, std::vector<BYTE>(bytes.begin(), bytes.end()));
  }
  const std::uint8_t mode = in.byte();
  const std::int32_t fallback = std::int32_t(in.u32());
  LPCWSTR name = kNames[first];
  const Value before = stored(name);
  if (mode & 1) checkString(name, before, mode & 2);
  else checkNumber(name, before, mode & 2, fallback);

  resetSettingsCachesForTesting();
  const Value opacity = stored(TEXT("Opacity"));
  const std::uint32_t alpha = getOpacityAlpha();
  std::uint32_t number = 0;
  if (opacity.found && opacity.data.size() >= 4) std::memcpy(&number, opacity.data.data(), 4);
  // 0, missing or short: 127; otherwise the low 8 bits, so 256 gives 0.
  if (alpha != (number == 0 ? 127u << 24 : number << 24)) fail("a wrong opacity alpha");
  const Value zOrder = stored(TEXT("Z_OrderMode"));
  std::int32_t z = 0;
  if (zOrder.found && zOrder.data.size() >= 4) std::memcpy(&z, zOrder.data.data(), 4);
  if (isZOrderMode() != (z != 0)) fail("a wrong z-order mode");
  return 0;
}
