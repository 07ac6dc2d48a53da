// Helpers shared by the string-table tests: expected entries and a readable dump of a table.
#pragma once

#include "strings/setOfString.h"
#include "support/wide.h"

#include <cstdint>
#include <string>
#include <vector>

struct ExpectedEntry {
  std::int32_t id;
  LPCWSTR text;  // null: the entry's text is null
};

// "41=[a.bmp] 42=(null)" with control characters escaped, for comparisons that read well.
std::string describeEntries(const std::vector<ExpectedEntry>& entries);
// The table walked from moveFirst, in the same form.
std::string describeTable(setOfString& table);

// A copy that the table may take: new WCHAR[] with a zero after the text.
LPWSTR newText(const WString& text);
// The characters of an ASCII text as ANSI bytes.
std::string asciiBytes(const WString& text);
// FF FE and the UTF-16 little-endian bytes of text.
std::vector<unsigned char> utf16FileBytes(const WString& text);
