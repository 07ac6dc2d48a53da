#include "motionLaws.h"

#include <cmath>
#include <cstdint>

#include "random.h"
#include "screen.h"

namespace {

// One axis of the linear law: a step of v, bounced at 0 and at limit - size.
void bounceAxis(float& position, float& velocity, std::int32_t size, std::uint32_t limit) {
  double next = static_cast<double>(position) + static_cast<double>(velocity);
  if (next < 0) {
    position = 0;
    velocity = -velocity;
  } else if (next + size > static_cast<double>(limit)) {
    // In integers, so a sprite larger than the screen gets a negative edge.
    position = static_cast<float>(static_cast<std::int64_t>(limit) - size);
    velocity = -velocity;
  } else {
    position = static_cast<float>(next);
  }
}

}  // namespace

void qvShapeMovLinear::move(PShape& shape) {
  stepScale(shape);
  bounceAxis(shape.x, shape.vx, shape.width, screenWidth);
  bounceAxis(shape.y, shape.vy, shape.height, screenHeight);
}

void qvShapeMovVarious::move(PShape& shape) {
  stepScale(shape);
  const std::int64_t W = screenWidth;
  const std::int64_t H = screenHeight;
  if (shape.vy < 1) {
    shape.vy = H > 0 ? static_cast<float>(qvRand() % H) : 0.0f;
    shape.vx = static_cast<float>(qvRand() % 360);
  }
  const double a = static_cast<double>(shape.vx) * degreesToRadians;
  const double R = shape.vy;

  shape.x = static_cast<float>((std::sin(a) * std::cos(3 * a) * std::cos(a) + 0.5) * static_cast<double>(W - shape.width));

  const std::int64_t c = (H - shape.height) / 2;  // truncates toward zero, as integer division does
  double g = (static_cast<double>(c) + R) * (1 + std::cos(a));
  if (g < 0) g = -g;
  const std::int64_t L = H - shape.height;
  if (L <= 0) {
    // A sprite at least as tall as the screen has no room to fold into, and the reflection
    // would never end: its top edge stays on the top of the screen.
    g = 0;
  } else {
    const double span = static_cast<double>(L);
    while (g > span) g = std::fabs(2 * span - g);
  }
  shape.y = static_cast<float>(g);

  if (shape.vx < 360.0f)
    shape.vx = static_cast<float>(static_cast<double>(shape.vx) + static_cast<double>(angleStep));
  else
    shape.vx = 0;
}

void qvShapeMovGravity::move(PShape& shape) {
  stepScale(shape);
  bounceAxis(shape.x, shape.vx, shape.width, screenWidth);

  const double theta = shape.vy;
  const double phi = theta <= 180.0 ? theta : 360.0 - theta;
  const double L = static_cast<double>(static_cast<std::int64_t>(screenHeight) - shape.height);
  const double yc = L - L * std::sin(phi * degreesToRadians);

  if (shape.vy < 360.0f)
    shape.vy = static_cast<float>(theta + static_cast<double>(angleStep));
  else
    shape.vy = 0;

  if (yc < 0)
    shape.y = 0;
  else if (yc + shape.height > static_cast<double>(screenHeight))
    shape.y = static_cast<float>(static_cast<std::int64_t>(screenHeight) - shape.height);
  else
    shape.y = static_cast<float>(yc);
}
