// Registry values held in memory (PRegKey and its string and number kinds) and the root key
// that reads and writes them under a key path (PRegRoot).
#pragma once

#include "winapi.h"

// One named value: its name, its bytes, their count and the registry type. The object owns
// copies of both. Every operation is virtual; the two kinds override none of them.
class PRegKey {
 public:
  PRegKey(LPCWSTR name, DWORD type);
  virtual ~PRegKey();
  PRegKey(const PRegKey&) = delete;
  PRegKey& operator=(const PRegKey&) = delete;

  virtual LPCWSTR getName() const;
  // Null when the object holds no buffer.
  virtual const BYTE* getData() const;
  virtual BYTE* getData();
  virtual DWORD getType() const;
  virtual DWORD& typeRef();
  virtual DWORD getSize() const;
  virtual DWORD& sizeRef();
  virtual void setName(LPCWSTR name);
  virtual void setData(const BYTE* bytes, DWORD count);
  // Copies getSize() bytes into the buffer that the object already holds.
  virtual void copyData(const BYTE* bytes);
  virtual void setType(DWORD type);
  // A new buffer of count zero bytes.
  virtual void allocData(DWORD count);

 private:
  LPWSTR name;
  BYTE* data = nullptr;
  DWORD type;
  DWORD size = 0;
};

// A REG_SZ value: with text, its characters and terminator; without, the empty reading form.
class PRegKeyStr : public PRegKey {
 public:
  PRegKeyStr(LPCWSTR name, LPCWSTR text);
  explicit PRegKeyStr(LPCWSTR name);
};

// A REG_DWORD value: with a number, its 4 bytes; without, the empty reading form.
class PRegKeyDWORD : public PRegKey {
 public:
  PRegKeyDWORD(LPCWSTR name, DWORD value);
  explicit PRegKeyDWORD(LPCWSTR name);
};

// A root key to work under; closed at the end only when owned (never a predefined key).
class PRegRoot {
 public:
  static constexpr int done = 0;
  static constexpr int keyFailed = 1;    // the key failed to open, or to be created
  static constexpr int storeFailed = 2;  // the value failed to store
  static constexpr int readFailed = 3;   // the value failed to read

  PRegRoot(HKEY root, bool owns);
  ~PRegRoot();
  PRegRoot(const PRegRoot&) = delete;
  PRegRoot& operator=(const PRegRoot&) = delete;

  // Creates the key and any missing parent, and stores the value.
  int writeValue(PRegKey& value, LPCWSTR keyPath);
  // Never creates the key. An object without a buffer gets one of the stored size; one with a
  // buffer is filled if it is large enough. On success the object holds the stored bytes,
  // their count and type; on failure its size still fits its buffer.
  int readValue(PRegKey& value, LPCWSTR keyPath);

 private:
  HKEY root;
  bool owns;
};
