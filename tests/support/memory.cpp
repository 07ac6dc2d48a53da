/*
 * Asks the system for the process's high-water mark and scales it to megabytes.
 */
#include "support/memory.h"

#include "winapi.h"

#ifdef _WIN32
#include <psapi.h>
#else
#include <fstream>
#include <string>
#endif

double peakMegabytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return double(counters.PeakPagefileUsage) / (1024 * 1024);
#else
  // A status entry of 20480 kB returns 20; std::stod skips the blanks before the number and stops
  // at the unit.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // in kB
  return -1;
#endif
}
