/*
 * Formats expected entries and a walked table through the same describeEntry, so a test compares
 * two plain strings and a mismatch shows the entry that differs. The remaining helpers turn wide
 * text into the table's buffers and the files' bytes.
 */
#include "table_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string describeText(LPCWSTR text) {
  if (!text) return "(null)";
  std::string out = "[";
  for (const WCHAR* p = text; *p; ++p) {
    unsigned c = static_cast<unsigned>(*p);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char code[12];
      std::snprintf(code, sizeof code, "\\u%04X", c);
      out += code;
    }
  }
  return out + "]";
}

std::string describeEntry(std::int32_t id, LPCWSTR text) { return std::to_string(id) + "=" + describeText(text) + " "; }

}  // namespace

std::string describeEntries(const std::vector<ExpectedEntry>& entries) {
  std::string out;
  for (const ExpectedEntry& e : entries) out += describeEntry(e.id, e.text);
  return out;
}

std::string describeTable(setOfString& table) {
  std::string out;
  std::int32_t walked = 0;
  // An empty table skips the walk, so getCount must then be 0 too.
  if (table.moveFirst()) {
    do {
      out += describeEntry(table.currentId(), table.currentString());
      ++walked;
    } while (table.moveNext());
  }
  EXPECT_EQ(table.getCount(), walked) << "getCount and the walk disagree";
  return out;
}

LPWSTR newText(const WString& text) {
  // The caller owns the array until something takes it over.
  LPWSTR copy = new WCHAR[text.size() + 1];
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  copy[text.size()] = 0;
  return copy;
}

std::string asciiBytes(const WString& text) {
  std::string bytes;
  for (WCHAR c : text) {
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_LT(static_cast<unsigned>(c), 0x80u) << "ANSI fixtures are ASCII";
    bytes += static_cast<char>(c);
  }
  return bytes;
}

std::vector<unsigned char> utf16FileBytes(const WString& text) {
  std::vector<unsigned char> bytes = {0xFF, 0xFE};
  std::vector<unsigned char> body = utf16leBytes(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}
