// The numbered string table: texts keyed by a signed 32-bit id, loaded from the definitions file
// ("41,a.bmp" lines) or from a buffer, kept in an AVL index with a lock of its own.
#pragma once

#include "winapi.h"

#include "P_Tree.h"

#include <cstdint>

class PFile;

// Base of every item kept in a tree; the tree destroys items through this destructor.
class genericSet {
 public:
  virtual ~genericSet() = default;
};

// One entry. Its destructor leaves text alone: the table frees it (Set4Msg::freeItem).
class setString : public genericSet {
 public:
  setString(std::int32_t entryId, LPWSTR entryText) : id(entryId), text(entryText) {}

  std::int32_t id;
  LPWSTR text;  // may be null; owned by the table once stored
};

// The index of a table: entries ordered by id, and the lock that the table holds around it.
class Set4Msg : public P_Avl {
 public:
  Set4Msg();
  ~Set4Msg() override;

  // -1, 0 or +1 by the signed ids of two setString entries.
  std::int32_t compare(const genericSet* a, const genericSet* b) override;
  // Frees the entry's text (delete[]) and then the entry.
  void freeItem(P_Node* node) override;

  CRITICAL_SECTION lock;
};

// The interface of a numbered string table. Texts are UTF-16; every text that the table takes
// (adopted buffers, texts given to updateString) must come from new WCHAR[] and is freed with
// delete[]. Texts it returns are borrowed: valid until their entry's text is replaced or freed.
class codeSetOfString {
 public:
  virtual ~codeSetOfString() = default;

  // Loads the lines of the first count characters of text (a negative count loads nothing).
  // adopt false: text is left alone. adopt true: the table takes text, which must come from
  // new WCHAR[] and hold a zero character after the count characters, and frees it.
  virtual void addFromBuffer(std::int32_t count, LPWSTR text, bool adopt) = 0;
  // Converts count bytes of the ANSI code page (0: up to the first zero byte; negative or a
  // null bytes: nothing) and loads them. freeSource: bytes came from new char[] and are freed.
  virtual void addFromAnsiBuffer(std::int32_t count, LPSTR bytes, bool freeSource) = 0;
  // Loads a definitions file. A null path, a file that cannot be opened and an empty file add
  // nothing; a device name (con.txt) also shows the file object's message. At most INT_MAX
  // bytes are read, the limit of the platform's text test and conversion.
  virtual void addFromFile(LPCWSTR path) = 0;
  // Null when there is no entry with id or its text is null. Moves the cursor as a lookup.
  virtual LPCWSTR getString(std::int32_t id) = 0;
  // Never null: getString, or "Msg<id>" in fallbackText (overwritten by the next fallback).
  virtual LPCWSTR getMsg(std::int32_t id) = 0;
  virtual std::int32_t getCount() = 0;
  // Found, text null: the entry is removed. Found, another text: the entry takes text. Missing:
  // an entry is added when insertIfMissing is set. freeOld: the replaced or removed entry's text
  // is freed; otherwise it stays the caller's. On an allocation failure text is not taken.
  virtual void updateString(std::int32_t id, LPWSTR text, bool insertIfMissing, bool freeOld) = 0;
  virtual bool moveFirst() = 0;
  virtual bool moveLast() = 0;
  // At the last (first) entry these return false and leave the cursor there.
  virtual bool moveNext() = 0;
  virtual bool movePrev() = 0;
  // 0 / null when the table is empty.
  virtual std::int32_t currentId() = 0;
  virtual LPCWSTR currentString() = 0;
  // Writes the cursor's entry as one line "id,escaped text" CR LF (UTF-16 with the mark FF FE
  // into an empty file, or the ANSI code page); true when the file object wrote it.
  virtual bool writeCurrent(PFile& file, bool unicode) = 0;
  virtual void clear() = 0;
};

class setOfString : public codeSetOfString {
 public:
  // Loads path as addFromFile does; null loads nothing.
  explicit setOfString(LPCWSTR path = nullptr);
  ~setOfString() override;
  setOfString(const setOfString&) = delete;
  setOfString& operator=(const setOfString&) = delete;

  void addFromBuffer(std::int32_t count, LPWSTR text, bool adopt) override;
  void addFromAnsiBuffer(std::int32_t count, LPSTR bytes, bool freeSource) override;
  void addFromFile(LPCWSTR path) override;
  LPCWSTR getString(std::int32_t id) override;
  LPCWSTR getMsg(std::int32_t id) override;
  std::int32_t getCount() override;
  void updateString(std::int32_t id, LPWSTR text, bool insertIfMissing, bool freeOld) override;
  bool moveFirst() override;
  bool moveLast() override;
  bool moveNext() override;
  bool movePrev() override;
  std::int32_t currentId() override;
  LPCWSTR currentString() override;
  bool writeCurrent(PFile& file, bool unicode) override;
  void clear() override;

 private:
  Set4Msg* tree;
};

// Shared by every table, guarded by no lock: "Msg" and the longest id need 15 characters.
extern WCHAR fallbackText[18];
