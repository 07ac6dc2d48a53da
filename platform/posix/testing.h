// Test-only controls of the Linux layer: behaviour that tests must pin down and that the layer
// decides alone. Never included by the saver itself.
#pragma once

#include "include/qvwin/base.h"

#include <functional>

namespace qvtest {

// Which Windows family GetVersionExW reports (the layer reports the NT family by default).
enum class WindowsFamily { nt, win95, win98Me };
void setReportedWindowsFamily(WindowsFamily family);

// While set, MessageBoxW calls this instead of showing anything and returns its result.
using MessageBoxHook = std::function<int(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)>;
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace qvtest
