// Shared by the Direct3D object, the device and its textures: the test controls they read, the
// limits of our one adapter and its display mode.
#pragma once

#include "../include/qvwin/d3d9.h"
#include "../testing.h"

namespace qvwin::d3d9 {

// ---- Test controls ---------------------------------------------------------------------------

struct Hooks {
  bool lost = false;
  unsigned resetEpoch = 0;  // a device that saw an older epoch needs a Reset
  bool powerOfTwo = false;
  qvtest::D3DFailures failures;
  bool forceGeneral = false;
  bool baselineSimd = false;
};
// Returned by reference, so a test changes the values in place and not in a copy.
Hooks& hooks();

// A square level of this side has 67,108,864 texels, 256 MiB at 32 bits each, so the byte count of
// one level still fits a 32-bit UINT.
constexpr UINT kMaxTextureSize = 8192;
constexpr UINT kRefreshRate = 60;
// Sizes both stageStates_ and textures_ in Device, so a stage number must be below 8 before it
// indexes either.
constexpr int kStages = 8;
// Larger than kStages: samplers 8 to 15 have states but no slot in textures_, so a sampler number
// checked against this constant is not thereby a valid stage number.
constexpr int kSamplers = 16;
// The highest D3DRENDERSTATETYPE value is 209, so a state's own number can serve as its index; a
// number of 256 or more would fall outside the array and has to be refused first.
constexpr int kRenderStates = 256;

// The display mode of our one adapter: the primary screen in 32-bit colour.
D3DDISPLAYMODE currentMode();

bool isPowerOfTwo(UINT n);

}  // namespace qvwin::d3d9
