// Fuzzes the screen-saver command line: the input is the line (bytes as Latin-1 characters)
// and, after a line break, the XSCREENSAVER_WINDOW variable. An invalid line must say why and
// a valid one must not; a valid result written back as the documented switches must parse to
// the same result.
#include "harness.h"
#include "scrnsave/library.h"

#include <string>

using qvscrnsave::CommandLine;
using qvscrnsave::Mode;
using qvscrnsave::Text;

namespace {

Text number(HWND window) {
  WCHAR buffer[16];
  wsprintfW(buffer, TEXT("%lu"), static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
  return buffer;
}

// The documented spelling of a result, or empty when it has none.
Text written(const CommandLine& c) {
  Text line;
  switch (c.mode) {
    case Mode::fullScreen:
      line = TEXT("/s");
      break;
    case Mode::preview:
      if (!c.window) return Text();  // the root window: spelt -root, which the variable changes
      line = TEXT("/p ") + number(c.window);
      break;
    case Mode::configure:
      line = c.window ? TEXT("/c:") + number(c.window) : Text(TEXT("/c"));
      break;
    case Mode::changePassword:
      line = c.window ? TEXT("/a ") + number(c.window) : Text(TEXT("/a"));
      break;
    default:
      return Text();
  }
#ifndef _WIN32
  if (c.showFrameRate) line += TEXT(" -fps");
#endif
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Text line, variable;
  bool hasVariable = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && !hasVariable) {
      hasVariable = true;
      continue;
    }
    const WCHAR c = data[i] ? WCHAR(data[i]) : WCHAR(' ');  // a null would end the text
    (hasVariable ? variable : line) += c;
  }
  const CommandLine parsed =
      qvscrnsave::parseCommandLine(line.c_str(), hasVariable ? variable.c_str() : nullptr);
  if ((parsed.mode == Mode::invalid) != !parsed.error.empty())
    qvfuzz::fail("an invalid line without a reason, or a valid one with an error");
  if (parsed.mode == Mode::invalid && parsed.showFrameRate)
    qvfuzz::fail("an invalid line with the frame rate");
  if (parsed.mode == Mode::fullScreen && parsed.window) qvfuzz::fail("a full screen with a window");
  const Text again = written(parsed);
  if (!again.empty()) {
    const CommandLine reparsed = qvscrnsave::parseCommandLine(again.c_str(), nullptr);
    if (reparsed.mode != parsed.mode || reparsed.window != parsed.window ||
        reparsed.showFrameRate != parsed.showFrameRate)
      qvfuzz::fail("the written switches parse to something else");
  }
  return 0;
}
