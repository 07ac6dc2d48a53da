// The dark background colour that drifts slowly: one step per component every eighth frame.
#pragma once

// Advances the colour by one composed frame and returns its components: red 0..67, green 0..59,
// blue 0..73. Every frame composer calls it exactly once per frame.
void nextBackgroundColor(int& red, int& green, int& blue);

// The state behind it, process-wide. Exposed so that tests can start it afresh.
struct BackgroundColorState {
  struct Component {
    int value;
    int limit;
    int step;
  };
  Component red{0, 67, 1};
  Component green{0, 59, 1};
  Component blue{0, 73, 1};
  unsigned calls = 0;
  bool drawn = false;  // the first values are drawn on the first call
};
BackgroundColorState& backgroundColorState();
