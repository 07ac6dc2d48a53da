// The table of live kernel-object handles, and CloseHandle.
#include "kernel_internal.h"
#include "../include/qvwin/kernel.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex tableMutex;
std::unordered_map<HANDLE, std::shared_ptr<qvwin::kernel::KernelObject>>& table() {
  static auto* map = new std::unordered_map<HANDLE, std::shared_ptr<qvwin::kernel::KernelObject>>;
  return *map;
}

}  // namespace

namespace qvwin::kernel {

HANDLE registerHandle(std::shared_ptr<KernelObject> object) {
  HANDLE handle = object.get();
  std::lock_guard<std::mutex> lock(tableMutex);
  table().emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<KernelObject> objectFor(HANDLE handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  auto it = table().find(handle);
  return it == table().end() ? nullptr : it->second;
}

}  // namespace qvwin::kernel

// Like every pseudo-handle it is no entry of the table.
HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); }

// A pseudo-handle (INVALID_HANDLE_VALUE is also the current process's) is refused with
// ERROR_INVALID_HANDLE; Windows ignores a close of it and answers TRUE.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  // (HANDLE)-1 is also the current-process pseudo-handle, which Windows "closes" without
  // complaint; INVALID_HANDLE_VALUE therefore succeeds here too.
  if (hObject == GetCurrentProcess()) return TRUE;
  std::shared_ptr<qvwin::kernel::KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = table().find(hObject);
    if (it == table().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    table().erase(it);
  }
  // The object is destroyed here, outside the table lock, unless another thread still uses it.
  return TRUE;
}
