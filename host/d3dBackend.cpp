// The Direct3D 9 back-end of the saver: the attempt of graphic mode 0 with its fall back to
// DirectDraw, the sprites it makes, the frame composer with its depth sort, and the release.
#include "host/qvScreenSaver.h"

#include <memory>

#include "host/background.h"
#include "host/backendLines.h"
#include "imaging/PBitmap.h"
#include "present/PD3DPresenter.h"
#include "settings/regSettings.h"
#include "sprites/PShape.h"
#include "sprites/qvShapeD3D.h"

namespace {

// Direct3D gives way to GDI for the rest of the run, as after a DirectDraw error, and the
// stored mode is left alone. Each Direct3D sprite becomes a GDI sprite where it stands, so the
// motion choices stay parallel; its texture goes before the device.
void abandonDirect3D(qvScreenSaver& saver) {
  PPtrArray& shapes = saver.shapes;
  for (std::uint32_t i = 0; i < shapes.count; ++i) {
    auto* shape = dynamic_cast<qvShapeD3D*>(reinterpret_cast<PShape*>(shapes.data[i]));
    if (!shape) continue;
    std::unique_ptr<PBitmap> image(shape->imageForGdi());
    if (!image) image.reset(PBitmap::adopting(nullptr));  // a sprite that moves and draws nothing
    auto* replacement = new qvShape(*image, shape->vx, shape->vy, shape->vscale, shape->index);
    replacement->x = shape->x;
    replacement->y = shape->y;
    replacement->scale = shape->scale;
    shapes.data[i] = reinterpret_cast<PPtrArray::Slot>(static_cast<PShape*>(replacement));
    delete shape;
  }
  saver.releaseDirect3D();
  saver.drawFrame = &qvScreenSaver::paintGdi;
  tellGdi(saver.createBackBuffer());  // the next tick invalidates the window: no presenter any more
}

}  // namespace

void qvScreenSaver::startDirect3D() {
  try {
    d3dPresenter = new PD3DPresenter(hwnd);
    drawFrame = &qvScreenSaver::paintD3D;
    tellBackEnd(TEXT("Direct3D 9"));
  } catch (...) {
    tellCaughtFailure(TEXT("Direct3D 9"), false, TEXT("DirectDraw"));
    // Only a full-screen run stores the fall back: every preview tries the stored mode again.
    if (coversScreen) {
      writeRegKeyDWORD(TEXT("GraphicMode"), 1);
      tellStoredMode(1);
    }
    releaseDirect3D();
    startDirectDraw();
  }
}

qvShape* qvScreenSaver::newD3DShape(const PBitmap& image, float vx, float vy, float vscale, int index) {
  return new qvShapeD3D(image, vx, vy, vscale, index, d3dPresenter->device);
}

void qvScreenSaver::releaseDirect3D() {
  if (!d3dPresenter) return;
  d3dPresenter->release();
  delete d3dPresenter;
  d3dPresenter = nullptr;
}

void qvScreenSaver::paintD3D(HDC) {
  try {
    IDirect3DDevice9* device = d3dPresenter->device;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Lost: the sprites move on, nothing is shown and no colour is taken until the device is reset.
    if (!d3dPresenter->restoreDevice()) return;
    int red, green, blue;
    nextBackgroundColor(red, green, blue);
    switch (d3dPresenter->beginFrame(RGB(red, green, blue))) {
      case 0:
        return;
      case 1:
        d3dPresenter->endFrame(false);
        return;
      default:
        break;
    }
    if (isZOrderMode()) {
      PPtrArray sorted;  // its storage goes with the frame
      sortByScale(sorted, shapes);
      for (std::uint32_t i = 0; i < sorted.count; ++i) reinterpret_cast<PShape*>(sorted.data[i])->draw(nullptr);
    } else {
      for (std::uint32_t i = 0; i < shapes.count; ++i) reinterpret_cast<PShape*>(shapes.data[i])->draw(nullptr);
    }
    d3dPresenter->endFrame(true);
  } catch (...) {
    // Nothing in a frame reports failure by throwing, so a throw means that Direct3D cannot be
    // trusted for the rest of the run.
    tellCaughtFailure(TEXT("Direct3D 9"), true, TEXT("GDI"));
    abandonDirect3D(*this);
  }
}

void sortByScale(PPtrArray& destination, const PPtrArray& source) {
  const std::uint32_t n = source.count;
  if (n == 0) return;
  if (n + 1 > destination.capacity) destination.grow(n + 1 - destination.capacity);
  auto scaleAt = [&destination](std::uint32_t i) { return reinterpret_cast<PShape*>(destination.data[i])->scale; };
  destination.at(0) = source.data[0];
  for (std::uint32_t i = 1; i < n; ++i) {
    destination.at(i) = source.data[i];
    // Insertion: equal scales never swap, so they keep their list order; a NaN scale does.
    for (std::uint32_t j = i; j > 0 && !(scaleAt(j - 1) <= scaleAt(j)); --j) {
      const PPtrArray::Slot moved = destination.data[j - 1];
      destination.data[j - 1] = destination.data[j];
      destination.data[j] = moved;
    }
  }
}
