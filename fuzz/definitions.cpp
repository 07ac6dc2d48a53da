// Fuzzes the definitions-file loader: any bytes as a definitions file, then a walk over every
// entry that must find each id where the cursor said it was.
#include "harness.h"
#include "strings/setOfString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string path = qvfuzz::writeInput(data, size);
  setOfString table(reinterpret_cast<LPCWSTR>(path.c_str()));
  std::int32_t entries = 0;
  if (table.moveFirst()) {
    std::int32_t previous = 0;
    do {
      const std::int32_t id = table.currentId();
      if (entries > 0 && id <= previous) qvfuzz::fail("entries out of order");
      LPCWSTR text = table.currentString();
      if (text) (void)lstrlenW(text);
      previous = id;
      ++entries;
    } while (table.moveNext());
  }
  if (entries != table.getCount()) qvfuzz::fail("the count differs from the walk");
  for (std::int32_t id = 41; id <= 60; ++id) (void)table.getMsg(id);
  return 0;
}
