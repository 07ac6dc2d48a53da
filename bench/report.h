// The results of one benchmark run, the table printed at its end and docs/performance.md with
// its plot.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

struct ScreenSize {
  int width, height;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
const std::vector<ScreenSize>& screenSizes();

// One frame series: the benchmark names are "Frame/<key>/<size>".
struct Series {
  std::string key;    // "mode2-transparentblt"
  std::string title;  // "mode 2, GDI, TransparentBlt"
  double target;      // x floor at most; 0: no target of its own
};
const std::vector<Series>& frameSeries();

struct Results {
  std::map<std::string, double> seconds;      // benchmark name: seconds per iteration
  std::map<std::string, std::string> labels;  // benchmark name: the composer that drew
  std::map<std::string, std::string> errors;  // benchmark name: why it did not run
  std::map<std::string, double> allocationsPerFrame;  // series key
  std::map<std::string, double> peakMegabytes;        // series key
  std::map<std::string, std::string> peakComposer;    // series key
  double coldStartMs = -1;  // the first start-up in a fresh process
  std::string notes;        // problems met by the run, one per line
};

// Prints the table of every figure, its ratio to the floor and its target.
void printTable(const Results& results);
// Writes folder/performance.md and folder/performance-frame-cost.png. The sections of an
// existing performance.md that make bench-x11 and make bench-e2e wrote are kept.
bool writeReport(const Results& results, const std::string& folder);

}  // namespace bench
