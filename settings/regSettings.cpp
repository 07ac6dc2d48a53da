// The settings accessors over PRegRoot, and the two process-wide caches.
#include "settings/regSettings.h"

#include "settings/PRegKey.h"
#include "settings/settings_testing.h"

#include <cstring>

const WCHAR settingsKeyPath[] = TEXT("Software\\Zelkor_Programs\\qvScreenSaver");

namespace {
// -1 until first use.
std::int32_t opacityCache = -1;
std::int32_t zOrderCache = -1;
}  // namespace

void writeRegKeyStr(LPCWSTR name, LPCWSTR text) {
  PRegKeyStr value(name, text);
  PRegRoot root(HKEY_CURRENT_USER, false);
  root.writeValue(value, settingsKeyPath);
}

void readRegKeyStr(LPCWSTR name, LPWSTR buffer, bool writeDefault) {
  if (!buffer) return;
  PRegKeyStr value(name);
  PRegRoot root(HKEY_CURRENT_USER, false);
  // The stored type is not compared: a string stored as REG_EXPAND_SZ, REG_MULTI_SZ or binary
  // reads as its UTF-16 text, and is never replaced by the default. A string of MAX_PATH or
  // more characters is cut; one without a terminator gets one; an odd last byte is not part of
  // any character.
  if (root.readValue(value, settingsKeyPath) == PRegRoot::done) {
    DWORD characters = value.getSize() / sizeof(WCHAR);
    DWORD n = 0;
    for (; n < characters && n < MAX_PATH - 1; ++n) {
      WCHAR c;
      std::memcpy(&c, value.getData() + n * sizeof(WCHAR), sizeof c);
      if (c == 0) break;
      buffer[n] = c;
    }
    buffer[n] = 0;
    return;
  }
  if (writeDefault && buffer[0] != 0) {
    writeRegKeyStr(name, buffer);
    return;
  }
  buffer[0] = 0;
}

void writeRegKeyDWORD(LPCWSTR name, DWORD number) {
  PRegKeyDWORD value(name, number);
  PRegRoot root(HKEY_CURRENT_USER, false);
  root.writeValue(value, settingsKeyPath);
}

std::int32_t readRegKeyDWORD(LPCWSTR name, std::int32_t defaultValue, bool writeDefault) {
  PRegKeyDWORD value(name);
  PRegRoot root(HKEY_CURRENT_USER, false);
  // The stored type is not examined; fewer than 4 bytes read as missing.
  if (root.readValue(value, settingsKeyPath) == PRegRoot::done && value.getSize() >= 4) {
    std::int32_t number;
    std::memcpy(&number, value.getData(), sizeof number);
    return number;
  }
  if (writeDefault) {
    writeRegKeyDWORD(name, static_cast<DWORD>(defaultValue));
    return defaultValue;
  }
  return 0;
}

std::uint32_t getOpacityAlpha() {
  if (opacityCache != -1) return static_cast<std::uint32_t>(opacityCache);
  std::uint32_t v = static_cast<std::uint32_t>(readRegKeyDWORD(TEXT("Opacity"), 0, false));
  if (v == 0) v = 127;
  opacityCache = static_cast<std::int32_t>(v << 24);
  return static_cast<std::uint32_t>(opacityCache);
}

bool isZOrderMode() {
  if (zOrderCache == -1) zOrderCache = readRegKeyDWORD(TEXT("Z_OrderMode"), 0, false);
  return zOrderCache != 0;
}

void resetSettingsCachesForTesting() {
  opacityCache = -1;
  zOrderCache = -1;
}
