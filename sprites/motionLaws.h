// The three motion laws. They keep no state: one object of each serves every sprite, and all a
// law needs lives in the sprite's fields.
#pragma once

#include "PShape.h"

// Straight lines, bouncing off the screen edges.
class qvShapeMovLinear : public PShapeMov {
 public:
  void move(PShape& shape) override;
};

// A closed looping figure over the whole screen: vx is an angle in degrees, vy an amplitude.
class qvShapeMovVarious : public PShapeMov {
 public:
  void move(PShape& shape) override;
};

// A ball bouncing between the bottom and the top while drifting sideways: vy is a phase.
class qvShapeMovGravity : public PShapeMov {
 public:
  void move(PShape& shape) override;
};

// Degrees to radians with the saver's own constant, 3.141592625 / 180: slightly below pi / 180,
// and part of how the figures look.
constexpr double degreesToRadians = 0.017453292361111112;
// The per-tick step of the various angle and the gravity phase, as the float it is stored as.
constexpr float angleStep = 0.13f;
