// The Direct3D 9 section of testing.h.
#include "d3d9_internal.h"

namespace qvtest {

using qvwin::d3d9::hooks;

void setD3DDevicesLost(bool lost) {
  // Either way a device that existed across the change needs a Reset afterwards.
  hooks().lost = lost;
  ++hooks().resetEpoch;
}

void requireD3DDeviceReset() { ++hooks().resetEpoch; }

void setD3DTexturesPowerOfTwo(bool required) { hooks().powerOfTwo = required; }

void setD3DFailures(const D3DFailures& failures) { hooks().failures = failures; }

void forceD3DGeneralPath(bool force) { hooks().forceGeneral = force; }

void forceD3DBaselineSimd(bool force) { hooks().baselineSimd = force; }

}  // namespace qvtest
