// The Direct3D 9 section of testing.h.
#include "d3d9_internal.h"
#include "device.h"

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

FrameRecord d3dBackBufferRecord(IDirect3DDevice9* device) {
  if (!device) return {};
  const auto* ours = static_cast<const qvwin::d3d9::Device*>(device);
  const qvwin::d3d9::Target& t = ours->target();
  return {ours->damage(), t.pixels, t.width, t.height, t.stride};
}

}  // namespace qvtest
