// The registry value objects and the root key that stores and loads them.
#include "settings/PRegKey.h"

#include "files/paths.h"

#include <cstring>

PRegKey::PRegKey(LPCWSTR name, DWORD type) : name(dupString(name)), type(type) {}

PRegKey::~PRegKey() {
  delete[] name;
  delete[] data;
}

LPCWSTR PRegKey::getName() const { return name; }
const BYTE* PRegKey::getData() const { return data; }
BYTE* PRegKey::getData() { return data; }
DWORD PRegKey::getType() const { return type; }
DWORD& PRegKey::typeRef() { return type; }
DWORD PRegKey::getSize() const { return size; }
DWORD& PRegKey::sizeRef() { return size; }

void PRegKey::setName(LPCWSTR newName) {
  LPWSTR copy = dupString(newName);
  delete[] name;
  name = copy;
}

void PRegKey::setData(const BYTE* bytes, DWORD count) {
  BYTE* copy = new BYTE[count];
  if (count) std::memcpy(copy, bytes, count);
  delete[] data;
  data = copy;
  size = count;
}

void PRegKey::copyData(const BYTE* bytes) {
  if (data && size) std::memcpy(data, bytes, size);
}

void PRegKey::setType(DWORD newType) { type = newType; }

void PRegKey::allocData(DWORD count) {
  BYTE* fresh = new BYTE[count]();
  delete[] data;
  data = fresh;
  size = count;
}

PRegKeyStr::PRegKeyStr(LPCWSTR name, LPCWSTR text) : PRegKey(name, REG_SZ) {
  int length = text ? lstrlenW(text) : 0;
  static const WCHAR empty[1] = {0};
  setData(reinterpret_cast<const BYTE*>(text ? text : empty),
          static_cast<DWORD>((length + 1) * sizeof(WCHAR)));
}

PRegKeyStr::PRegKeyStr(LPCWSTR name) : PRegKey(name, REG_SZ) {}

PRegKeyDWORD::PRegKeyDWORD(LPCWSTR name, DWORD value) : PRegKey(name, REG_DWORD) {
  setData(reinterpret_cast<const BYTE*>(&value), sizeof value);
}

PRegKeyDWORD::PRegKeyDWORD(LPCWSTR name) : PRegKey(name, REG_DWORD) {}

PRegRoot::PRegRoot(HKEY root, bool owns) : root(root), owns(owns) {}

PRegRoot::~PRegRoot() {
  if (owns && root) RegCloseKey(root);
}

int PRegRoot::writeValue(PRegKey& value, LPCWSTR keyPath) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    return keyFailed;
  int result = RegSetValueExW(key, value.getName(), 0, value.getType(), value.getData(),
                              value.getSize()) == ERROR_SUCCESS
                   ? done
                   : storeFailed;
  RegCloseKey(key);
  return result;
}

int PRegRoot::readValue(PRegKey& value, LPCWSTR keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return keyFailed;
  const bool sizeFirst = value.getData() == nullptr;
  int result = readFailed;
  // Another process may lengthen the value between the size query and the data query; a
  // failure there would make a caller write its default over a value that exists, so the
  // two queries are repeated a few times.
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD type = 0;
    if (sizeFirst) {
      DWORD count = 0;
      if (RegQueryValueExW(key, value.getName(), nullptr, &type, nullptr, &count) !=
          ERROR_SUCCESS)
        break;
      value.allocData(count);
    }
    const DWORD capacity = value.getSize();
    LONG status =
        RegQueryValueExW(key, value.getName(), nullptr, &type, value.getData(), &value.sizeRef());
    if (status == ERROR_SUCCESS) {
      value.typeRef() = type;
      result = done;
      break;
    }
    // On ERROR_MORE_DATA the call reports the size it needs: the object must not claim more
    // bytes than its buffer holds.
    value.sizeRef() = capacity;
    if (status != ERROR_MORE_DATA || !sizeFirst) break;
  }
  RegCloseKey(key);
  return result;
}
