// The Reg* functions on HKEY_CURRENT_USER: open handles, key paths and access rights, with
// every query answered from the file as it is now and every change made under its lock.
#include "registry_internal.h"

#include "../include/qvwin/registry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace qvwin::registry {
namespace {

// A handle names its key by path: a key deleted and made again is reached again.
struct OpenKey {
  std::vector<Text> path;
  REGSAM access = 0;
};

std::mutex tableMutex;
// Shared, so that a call takes its handle's key without copying the path.
std::unordered_map<std::uintptr_t, std::shared_ptr<const OpenKey>> openKeys;
// Never reused, so a closed handle stays invalid; far below the predefined keys.
std::uintptr_t nextHandle = 0x10000;

// Null for a handle that is not open.
std::shared_ptr<const OpenKey> lookup(HKEY handle) {
  static const auto root = std::make_shared<const OpenKey>(OpenKey{{}, KEY_ALL_ACCESS});
  if (handle == HKEY_CURRENT_USER) return root;
  std::lock_guard<std::mutex> guard(tableMutex);
  auto it = openKeys.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == openKeys.end() ? nullptr : it->second;
}

HKEY addHandle(OpenKey key) {
  std::lock_guard<std::mutex> guard(tableMutex);
  std::uintptr_t id = nextHandle;
  nextHandle += 4;
  openKeys.emplace(id, std::make_shared<const OpenKey>(std::move(key)));
  return reinterpret_cast<HKEY>(id);
}

Key* find(Key& root, const std::vector<Text>& path) {
  Key* key = &root;
  for (const Text& name : path) {
    key = key->subkey(name);
    if (!key) return nullptr;
  }
  return key;
}

const Key* find(const Key& root, const std::vector<Text>& path) {
  return find(const_cast<Key&>(root), path);  // the lookup itself changes nothing
}

std::size_t length(LPCWSTR text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Names must survive the text file: valid UTF-16 (the file is UTF-8) and no line breaks or
// other control characters except tab. Windows takes such names; this layer does not.
bool storable(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 && c != u'\t') return false;
    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate without its high one
    if (c >= 0xD800 && c <= 0xDBFF && (++i == name.size() || name[i] < 0xDC00 || name[i] > 0xDFFF)) return false;
  }
  return true;
}

// "a\b\c" relative to a key. A leading backslash is refused as on Windows; empty names
// (doubled or trailing backslashes) are skipped, as Wine does; a name of more than 255
// characters is refused, as documented.
LONG splitSubKey(LPCWSTR subKey, std::vector<Text>& parts) {
  parts.clear();
  std::u16string_view rest(subKey ? subKey : u"", length(subKey));
  if (rest.empty()) return ERROR_SUCCESS;
  if (rest[0] == u'\\') return ERROR_BAD_PATHNAME;
  while (true) {
    std::size_t slash = rest.find(u'\\');
    std::u16string_view part = rest.substr(0, slash);
    if (part.size() > 255) return ERROR_INVALID_PARAMETER;
    if (!storable(part)) return ERROR_INVALID_PARAMETER;
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::u16string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(slash + 1);
  }
}

std::vector<Text> joined(const std::vector<Text>& base, const std::vector<Text>& more) {
  std::vector<Text> path = base;
  path.insert(path.end(), more.begin(), more.end());
  return path;
}

}  // namespace
}  // namespace qvwin::registry

using namespace qvwin::registry;

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*Reserved*/,
                               LPWSTR /*lpClass*/, DWORD dwOptions, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                               PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& base = *found;
  if (dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  std::vector<Text> parts;  // a null name is taken as an empty one, as Wine does
  if (LONG status = splitSubKey(lpSubKey, parts); status != ERROR_SUCCESS) return status;

  DWORD disposition = REG_OPENED_EXISTING_KEY;
  std::vector<Text> path = joined(base.path, parts);
  // A key that exists already is opened without taking the writers' lock.
  if (find(*loadHive(), path)) {
    *phkResult = addHandle(OpenKey{path, samDesired});
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
  }
  LONG status = modifyHive([&](Key& root, bool& changed) -> LONG {
    Key* key = find(root, base.path);
    if (!key) return ERROR_KEY_DELETED;
    for (const Text& name : parts) {
      Key* child = key->subkey(name);
      if (!child) {
        if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        child = &key->addSubkey(name);
        disposition = REG_CREATED_NEW_KEY;
        changed = true;
      }
      key = child;
    }
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  *phkResult = addHandle(OpenKey{path, samDesired});
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                             PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& base = *found;
  std::vector<Text> parts;
  if (LONG status = splitSubKey(lpSubKey, parts); status != ERROR_SUCCESS) {
    // Such a name can never have been stored, so no key of that name exists.
    return status == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : status;
  }
  std::shared_ptr<const Key> root = loadHive();
  const Key* key = find(*root, base.path);
  if (!key) return ERROR_KEY_DELETED;
  for (const Text& name : parts) {
    key = key->subkey(name);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  *phkResult = addHandle(OpenKey{joined(base.path, parts), samDesired});
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved,
                                LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& handle = *found;
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const Key> root = loadHive();
  const Key* key = find(*root, handle.path);
  if (!key) return ERROR_KEY_DELETED;
  const Value* value = key->value(std::u16string_view(lpValueName ? lpValueName : u"", length(lpValueName)));
  if (!value) return ERROR_FILE_NOT_FOUND;
  DWORD size = static_cast<DWORD>(value->data.size());
  if (lpType) *lpType = value->type;
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, value->data.data(), size);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& handle = *found;
  if (!lpData && cbData) return ERROR_NOACCESS;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string_view name(lpValueName ? lpValueName : u"", length(lpValueName));
  if (!storable(name)) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> data(lpData, lpData + (lpData ? cbData : 0));
  return modifyHive([&](Key& root, bool& changed) -> LONG {
    Key* key = find(root, handle.path);
    if (!key) return ERROR_KEY_DELETED;
    const Value* old = key->value(name);
    if (old && old->type == dwType && old->data == data) return ERROR_SUCCESS;
    key->setValue(name, dwType, std::move(data));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& handle = *found;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string_view name(lpValueName ? lpValueName : u"", length(lpValueName));
  // What is not there now is answered without the writers' lock, as a query would be.
  if (std::shared_ptr<const Key> now = readableHive()) {
    const Key* key = find(*now, handle.path);
    if (!key) return ERROR_KEY_DELETED;
    if (!key->value(name)) return ERROR_FILE_NOT_FOUND;
  }
  return modifyHive([&](Key& root, bool& changed) -> LONG {
    Key* key = find(root, handle.path);
    if (!key) return ERROR_KEY_DELETED;
    if (!key->removeValue(name)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  const std::shared_ptr<const OpenKey> found = lookup(hKey);
  if (!found) return ERROR_INVALID_HANDLE;
  const OpenKey& base = *found;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<Text> parts;
  if (LONG status = splitSubKey(lpSubKey, parts); status != ERROR_SUCCESS)
    return status == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : status;
  std::vector<Text> path = joined(base.path, parts);
  // The root of the hive cannot be deleted.
  if (path.empty()) return ERROR_ACCESS_DENIED;
  if (std::shared_ptr<const Key> now = readableHive()) {
    if (!find(*now, base.path)) return ERROR_KEY_DELETED;
    if (!find(*now, path)) return ERROR_FILE_NOT_FOUND;
  }
  return modifyHive([&](Key& root, bool& changed) -> LONG {
    if (!find(root, base.path)) return ERROR_KEY_DELETED;
    Key* key = find(root, path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    std::vector<Text> parentPath(path.begin(), path.end() - 1);
    find(root, parentPath)->removeSubkey(key);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(tableMutex);
  return openKeys.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS
                                                                : ERROR_INVALID_HANDLE;
}
