// The reason noted beside the last message a device wrapper threw.
#include "present/failure.h"

#include <cstdarg>
#include <exception>
#include <new>

namespace {

// wvsprintfW writes at most 1024 characters with the terminator.
struct Noted {
  const char* message = nullptr;
  WCHAR reason[1024] = {};
};
Noted noted;
WCHAR binding[1024] = {};  // empty: the last binding found what it looked for

void copyNarrow(LPWSTR to, int capacity, const char* text) {
  WCHAR wide[1024];
  wsprintfW(wide, TEXT("%hs"), text ? text : "");
  lstrcpynW(to, wide, capacity);
}

}  // namespace

void throwDeviceFailure(const char* message, LPCWSTR reasonFormat, ...) {
  noted.message = message;
  if (binding[0]) {
    lstrcpynW(noted.reason, binding, 1024);
    binding[0] = 0;
  } else {
    va_list arguments;
    va_start(arguments, reasonFormat);
    wvsprintfW(noted.reason, reasonFormat, arguments);
    va_end(arguments);
  }
  throw message;
}

void noteRuntimeBinding(LPCWSTR missing) { lstrcpynW(binding, missing ? missing : TEXT(""), 1024); }

void caughtDeviceFailure(LPWSTR reason, int capacity) {
  if (!reason || capacity <= 0) return;
  try {
    throw;
  } catch (const char* message) {
    if (message && message == noted.message)
      lstrcpynW(reason, noted.reason, capacity);
    else
      copyNarrow(reason, capacity, message);
  } catch (const std::bad_alloc&) {
    lstrcpynW(reason, TEXT("out of memory"), capacity);
  } catch (const std::exception& error) {
    copyNarrow(reason, capacity, error.what());
  } catch (...) {
    lstrcpynW(reason, TEXT("an unknown exception"), capacity);
  }
  // Told once: a later throw of the same message without a note is not given this reason.
  noted.message = nullptr;
}
