// For the life of the object, our layer streams cold solid fills and big copies past the cache
// from `bytes` up, instead of from half the machine's last-level cache, so that a test's big
// fills and copies take the streaming path on any machine. Nothing on Windows.
#pragma once

#include <cstdint>

#ifndef _WIN32
#include "posix/testing.h"
#endif

class StreamingFillsFrom {
 public:
  explicit StreamingFillsFrom([[maybe_unused]] std::int64_t bytes) {
#ifndef _WIN32
    qvtest::setFillStreamingBytes(bytes);
#endif
  }
  ~StreamingFillsFrom() {
#ifndef _WIN32
    qvtest::setFillStreamingBytes(0);
#endif
  }
  StreamingFillsFrom(const StreamingFillsFrom&) = delete;
  StreamingFillsFrom& operator=(const StreamingFillsFrom&) = delete;
};
