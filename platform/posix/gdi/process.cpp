// GetCurrentProcess, which GetGuiResources needs and the kernel service does not provide.
#include "../include/qvwin/kernel.h"

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); }
