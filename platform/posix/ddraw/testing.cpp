// The test controls of our DirectDraw (testing.h): injected failures, lost surfaces, a GetDC
// that is still drawing, and the count of live objects.
#include "ddraw_internal.h"

#include "../testing.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace qvwin::ddraw {

namespace {

// Keeps one process-wide set of test settings behind a single mutex, used from two sides. The
// qvwin::ddraw functions read injected results, use up still-drawing replies and record live
// surfaces and objects; the qvtest functions set those values and inspect or lose the recorded
// surfaces. An injected result stays until replaced or reset, while a still-drawing reply is spent
// once.
struct Controls {
  std::mutex lock;
  HRESULT injected[4] = {DD_OK, DD_OK, DD_OK, DD_OK};
  int stillDrawing = 0;
  int objects = 0;
  std::vector<Surface*> surfaces;
};

Controls& controls() {
  // Allocated once and not deleted, so the controls still work for objects destroyed during
  // program exit.
  static auto* c = new Controls;
  return *c;
}

}  // namespace

// Values of both enums index the same injected array, so their numbering has to agree.
static_assert(int(Call::offscreenSurface) == int(qvtest::DirectDrawCall::createOffscreenSurface));

HRESULT injectedResult(Call call) {
  std::lock_guard<std::mutex> guard(controls().lock);
  return controls().injected[int(call)];
}

bool takeStillDrawing() {
  std::lock_guard<std::mutex> guard(controls().lock);
  if (controls().stillDrawing <= 0) return false;
  --controls().stillDrawing;
  return true;
}

void registerSurface(Surface* surface) {
  std::lock_guard<std::mutex> guard(controls().lock);
  try {
    controls().surfaces.push_back(surface);
  } catch (const std::bad_alloc&) {
    // Out of memory: the surface still works, only the test controls do not see it.
  }
}

void unregisterSurface(Surface* surface) {
  std::lock_guard<std::mutex> guard(controls().lock);
  auto& all = controls().surfaces;
  all.erase(std::remove(all.begin(), all.end(), surface), all.end());
}

void countObject(int delta) {
  std::lock_guard<std::mutex> guard(controls().lock);
  controls().objects += delta;
}

}  // namespace qvwin::ddraw

namespace qvtest {

using namespace qvwin::ddraw;

void failDirectDrawCall(DirectDrawCall call, HRESULT result) {
  std::lock_guard<std::mutex> guard(controls().lock);
  controls().injected[int(call)] = result;
}

void loseDirectDrawSurfaces() {
  std::lock_guard<std::mutex> guard(controls().lock);
  // lose() runs with the non-recursive mutex held, so it must not reach registerSurface or another
  // function that locks it.
  for (Surface* s : controls().surfaces) s->lose();
}

void setDirectDrawGetDCStillDrawing(int calls) {
  std::lock_guard<std::mutex> guard(controls().lock);
  controls().stillDrawing = std::max(0, calls);
}

int liveDirectDrawObjects() {
  std::lock_guard<std::mutex> guard(controls().lock);
  // Surfaces are counted from the list; passing one to countObject as well would count it twice.
  return controls().objects + int(controls().surfaces.size());
}

// Live surfaces and the object count are left alone, since they describe what exists, not a
// setting.
void resetDirectDrawControls() {
  std::lock_guard<std::mutex> guard(controls().lock);
  std::fill(std::begin(controls().injected), std::end(controls().injected), DD_OK);
  controls().stillDrawing = 0;
}

FrameRecord directDrawSurfaceRecord(IDirectDrawSurface* surface) {
  std::lock_guard<std::mutex> guard(controls().lock);
  for (Surface* s : controls().surfaces) {
    // The argument is only compared, not dereferenced, so an unknown pointer gives an empty
    // record.
    if (static_cast<IDirectDrawSurface*>(s) != surface || !s->damage()) continue;
    return {s->damage(), s->pixels(), s->pixelWidth(), s->pixelHeight(), s->pixelWidth()};
  }
  return {};
}

}  // namespace qvtest
