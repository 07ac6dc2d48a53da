// Gives a test its own registry. Linux: the layer is pointed at a file in a fresh temporary
// folder, so parallel test processes never share one. Windows: nothing to do (each run under
// Wine has its own temporary prefix).
#pragma once

#include "winapi.h"

#include <string>

#ifndef _WIN32
#include "posix/testing.h"

#include <cstdlib>
#include <unistd.h>
#endif

class PrivateHive {
 public:
  PrivateHive() {
#ifndef _WIN32
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qvreg-XXXXXX";
    if (mkdtemp(pattern.data())) folder_ = pattern;
    qvtest::setRegistryFile(file());
#endif
  }
  ~PrivateHive() {
#ifndef _WIN32
    qvtest::setRegistryFile(std::string());
    for (const char* suffix : {"", ".lock", ".tmp", ".bad"}) unlink((file() + suffix).c_str());
    rmdir(folder_.c_str());
#endif
  }
  PrivateHive(const PrivateHive&) = delete;
  PrivateHive& operator=(const PrivateHive&) = delete;

  // The POSIX folder and file (Linux only).
  const std::string& folder() const { return folder_; }
  std::string file() const { return folder_ + "/registry.reg"; }

 private:
  std::string folder_;
};
