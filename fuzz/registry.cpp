// Fuzzes the registry file parser: any text parses into a tree, and the text written from that
// tree parses back into a tree that is written the same way.
#include "harness.h"
#include "posix/registry/registry_internal.h"

#include <string_view>

using namespace qvwin::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Key first;
  parseHive(std::string_view(reinterpret_cast<const char*>(data), size), first);
  const std::string written = formatHive(first);
  Key second;
  if (!parseHive(written, second).badLines.empty()) qvfuzz::fail("written text has bad lines");
  if (formatHive(second) != written) qvfuzz::fail("the written text does not round-trip");
  return 0;
}
