// Catches the message boxes that the code under test shows, answers them with IDOK and keeps
// what they said. Linux: the layer's test hook. Windows: a CBT hook on the calling thread that
// reads the box as it is activated and closes it.
#pragma once

#include "wide.h"

#include <vector>

struct ShownMessageBox {
  WString text;
  WString caption;
  UINT type = 0;
};

class MessageBoxCapture {
 public:
  MessageBoxCapture();
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  const std::vector<ShownMessageBox>& shown() const { return shown_; }
  // Windows does not tell a hook the box's type; only the Linux hook sees it.
  static bool seesType() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
  }
  void record(ShownMessageBox box) { shown_.push_back(std::move(box)); }

 private:
  std::vector<ShownMessageBox> shown_;
#ifdef _WIN32
  HHOOK hook_ = nullptr;
#endif
};
