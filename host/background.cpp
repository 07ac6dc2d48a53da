#include "background.h"

#include "sprites/random.h"

BackgroundColorState& backgroundColorState() {
  static BackgroundColorState state;
  return state;
}

namespace {

void stepComponent(BackgroundColorState::Component& c) {
  c.value += c.step;
  // At the limit the value is not clamped, only turned; at 0 it is clamped and turned.
  if (c.value >= c.limit) {
    c.step = -c.step;
  } else if (c.value <= 0) {
    c.value = 0;
    c.step = -c.step;
  }
}

}  // namespace

void nextBackgroundColor(int& red, int& green, int& blue) {
  BackgroundColorState& s = backgroundColorState();
  if (!s.drawn) {
    s.red.value = qvRand() % s.red.limit;
    s.green.value = qvRand() % s.green.limit;
    s.blue.value = qvRand() % s.blue.limit;
    s.drawn = true;
  }
  if (++s.calls % 8 == 0) {
    stepComponent(s.red);
    stepComponent(s.green);
    stepComponent(s.blue);
  }
  red = s.red.value;
  green = s.green.value;
  blue = s.blue.value;
}
