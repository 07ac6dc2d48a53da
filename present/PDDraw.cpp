// PDDraw: the DirectDraw object of the active display driver.
#include "present/PDDraw.h"

#include "present/failure.h"
#include "present/runtimes.h"

PDDraw::PDDraw() {
  const HRESULT created = createDirectDraw(&dd);
  if (created != DD_OK) {
    dd = nullptr;
    throwDeviceFailure("Cannot create Direct Draw object", TEXT("DirectDrawCreate 0x%08x"), unsigned(created));
  }
}

PDDraw::~PDDraw() { dd->Release(); }
