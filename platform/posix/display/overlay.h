// The frame-rate overlay that XScreenSaver's -fps asks of a hack: frames per second and the
// program's CPU load, drawn in the bottom-left corner of every presented frame of one surface.
#pragma once

#include "../include/qvwin/base.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvwin::display {

struct Frame;

// Two clocks in seconds: wall time (monotonic) and the CPU time of this process.
struct OverlayClock {
  std::function<double()> wallSeconds;
  std::function<double()> cpuSeconds;
};
OverlayClock systemClock();

class FrameRateOverlay {
 public:
  explicit FrameRateOverlay(OverlayClock clock);

  // One presented frame. The first one starts the clock; the figures are recomputed once at
  // least a second has passed since the last time, over that interval.
  void countFrame();
  // "FPS: 60.0" and "Load: 3.2%" (CPU time over wall time, per cent of one core); dashes
  // until the first interval is over.
  const std::string& fpsLine() const { return fpsLine_; }
  const std::string& loadLine() const { return loadLine_; }

  // Draws the lines onto the frame, keeping what was under them, and gives the area drawn
  // (empty when the frame is too small to hold them).
  RECT draw(const Frame& frame);
  // Puts back what the last draw covered, so the program's frame memory is as it left it.
  void restore(const Frame& frame);

 private:
  OverlayClock clock_;
  bool started_ = false;
  double intervalStartWall_ = 0;
  double intervalStartCpu_ = 0;
  int frames_ = 0;
  std::string fpsLine_;
  std::string loadLine_;
  RECT saved_{};
  std::vector<std::uint32_t> under_;
};

}  // namespace qvwin::display
