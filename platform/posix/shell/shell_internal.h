// Item lists of our shell: one item holding a Win32-form path (UTF-16, terminator included),
// then the terminating zero-sized item. Allocated by the shell allocator.
#pragma once

#include "../include/qvwin/shell.h"

#include <string>

namespace qvwin::shell {

void* allocate(SIZE_T bytes);
void release(void* block);
// Null when the path does not fit in one item.
LPITEMIDLIST makeItemList(const std::u16string& win32Path);

}  // namespace qvwin::shell
