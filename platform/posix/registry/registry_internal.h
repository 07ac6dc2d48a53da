// Inside the registry service: the in-memory tree of HKEY_CURRENT_USER, its .reg text form, and
// the file that holds it. The Reg* functions in registry.cpp are the only users.
#pragma once

#include "../include/qvwin/base.h"

#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvwin::registry {

using Text = std::u16string;

struct Value {
  Text name;  // empty: the key's default value, "@" in the file
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Hashing and comparing names as Windows compares them, so that a lookup by any spelling
// makes no folded copy of the name.
struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const;
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};
template <class T>
using NameIndex = std::unordered_map<Text, T, FoldedHash, FoldedEqual>;

struct Key {
  Text name;
  std::vector<Value> values;  // in the order they were first set
  std::vector<std::unique_ptr<Key>> subkeys;
  // By name in any spelling, so that a file of many values loads in linear time.
  NameIndex<std::size_t> valueIndex;
  NameIndex<Key*> subkeyIndex;

  Key* subkey(std::u16string_view name) const;
  Key& addSubkey(std::u16string_view name);
  // Removes the subkey, which must be a direct child.
  void removeSubkey(const Key* child);
  Value* value(std::u16string_view name);
  const Value* value(std::u16string_view name) const;
  std::unique_ptr<Key> clone() const;
  void setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
  bool removeValue(std::u16string_view name);
};

// Key and value names compare without regard to case, as on Windows: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters fold; other characters compare as they are.
bool sameName(std::u16string_view a, std::u16string_view b);

// Strict UTF-16 <-> UTF-8: false for a lone surrogate or a byte sequence that is not UTF-8.
bool toUtf8(std::u16string_view text, std::string& out);
bool fromUtf8(std::string_view bytes, Text& out);

// The whole hive as a .reg text, UTF-8, "\n" line ends.
std::string formatHive(const Key& root);

// Parses a .reg text into root (which starts empty): UTF-8 (with or without its mark), UTF-16 LE
// after its mark, or REGEDIT4 in the ANSI code page. Lines that do not parse are skipped and
// listed; the rest is kept (the rules are in README.md).
struct BadLine {
  std::size_t number;  // from 1; a value's first line when it continues on others
  const char* reason;
  std::string text;
};
struct ParseResult {
  std::vector<BadLine> badLines;
};
ParseResult parseHive(std::string_view text, Key& root);

// The file behind the hive: the test hook's path, else $XDG_CONFIG_HOME (default ~/.config)
// /qvScreenSaver/registry.reg.
std::string hiveFilePath();

// The hive as the file holds it now; a missing, unreadable or corrupt file gives what could be
// parsed (possibly nothing). The parsed tree is kept while the file stays the same, so a query
// costs one stat.
std::shared_ptr<const Key> loadHive();
// The same, or null when the file could not be read for a passing reason (EIO, EMFILE, ...),
// for which a change answers ERROR_REGISTRY_IO_FAILED.
std::shared_ptr<const Key> readableHive();

// Runs change on a copy of the current hive under the exclusive lock. When change returns
// ERROR_SUCCESS and sets changed, the file is replaced atomically before the lock is released.
// Returns change's result, or an I/O error (ERROR_ACCESS_DENIED, ERROR_DISK_FULL,
// ERROR_REGISTRY_IO_FAILED) when the file could not be written, in which case it is unchanged.
// A reference to the caller's function, which outlives the call: nothing is allocated.
class HiveChange {
 public:
  template <class F>
  HiveChange(F&& change)  // NOLINT: made from a lambda at every call
      : change_(&change), call_([](void* f, Key& root, bool& changed) -> LONG {
          return (*static_cast<std::remove_reference_t<F>*>(f))(root, changed);
        }) {}
  LONG operator()(Key& root, bool& changed) const { return call_(change_, root, changed); }

 private:
  void* change_;
  LONG (*call_)(void*, Key&, bool&);
};
LONG modifyHive(const HiveChange& change);

}  // namespace qvwin::registry
