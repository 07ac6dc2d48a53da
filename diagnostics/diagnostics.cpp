// The diagnostic lines: formatted once, written through the platform's debug output.
#include "diagnostics/diagnostics.h"

#include <cstdarg>

namespace {

#ifdef _WIN32
bool enabled = true;  // OutputDebugStringW shows nothing unless someone listens
#else
bool enabled = false;
#endif

}  // namespace

void enableDiagnostics(bool on) { enabled = on; }

bool diagnosticsEnabled() { return enabled; }

void diagnostic(LPCWSTR format, ...) {
  if (!enabled || !format) return;
  // wvsprintfW writes at most 1024 characters and the terminator; two more for the end of line.
  WCHAR line[1024 + 3];
  va_list arguments;
  va_start(arguments, format);
  int length = wvsprintfW(line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  line[length] = TEXT('\n');
  line[length + 1] = 0;
  OutputDebugStringW(line);
}
