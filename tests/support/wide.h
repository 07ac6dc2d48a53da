// Wide-text helpers for assertions that read the same on both targets.
#pragma once

#include "winapi.h"

#include <string>
#include <vector>

using WString = std::basic_string<WCHAR>;

// UTF-8 for failure messages; assertions compare WString values directly.
std::string toUtf8(const WCHAR* text);
inline std::string toUtf8(const WString& text) { return toUtf8(text.c_str()); }

// Bytes of a UTF-16 little-endian text, without terminator.
std::vector<unsigned char> utf16leBytes(const WString& text);
