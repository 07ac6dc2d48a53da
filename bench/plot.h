// A line plot written as PNG with cairo: frame cost against screen size, one line per series.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct PlotLine {
  std::string title;
  std::vector<double> x, y;  // points with y < 0 are left out
  bool dashed = false;
};

// x in megapixels, y in milliseconds. False when the file could not be written.
bool writePlot(const std::string& pngPath, const std::string& title, const std::vector<PlotLine>& lines);

}  // namespace bench
