/*
 * Converts wide text to UTF-8, measuring first and filling second, and to bytes with the low one
 * first: 0x20AC gives AC 20.
 */
#include "wide.h"

std::string toUtf8(const WCHAR* text) {
  std::string out;
  if (!text) return "(null)";
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return "(unconvertible)";
  out.resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  // The length for -1 counts the terminating zero.
  out.pop_back();
  return out;
}

std::vector<unsigned char> utf16leBytes(const WString& text) {
  std::vector<unsigned char> bytes;
  for (WCHAR c : text) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  }
  return bytes;
}
