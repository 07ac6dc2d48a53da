// The process entry of a screen saver built on the library: wWinMain on Windows (the program
// links with -municode), main on Linux. Nothing else lives here, so that programs with their
// own entry (the tests) can link the library.
#include "library.h"

#ifdef _WIN32

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  return qvscrnsave::run(instance, qvscrnsave::parseCommandLine(commandLine, nullptr));
}

#else

#include "posix/user/termination.h"

#include <cstdlib>
#include <string>

namespace {

qvscrnsave::Text wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
  qvscrnsave::Text out(std::size_t(n > 0 ? n : 0), WCHAR(0));
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM (XScreenSaver, kill) and SIGINT (a terminal) close the saver like user input.
  qvwin::user::closeWindowsOnTerminationSignals();
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  qvscrnsave::Text line = wide(joined);
  const char* variable = std::getenv("XSCREENSAVER_WINDOW");
  qvscrnsave::Text window = variable ? wide(variable) : qvscrnsave::Text();
  qvscrnsave::CommandLine commandLine =
      qvscrnsave::parseCommandLine(line.c_str(), variable ? window.c_str() : nullptr);
  return qvscrnsave::run(nullptr, commandLine);
}

#endif
