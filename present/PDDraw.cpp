// PDDraw: the DirectDraw object of the active display driver.
#include "present/PDDraw.h"

#include "present/runtimes.h"

PDDraw::PDDraw() {
  if (createDirectDraw(&dd) != DD_OK) {
    dd = nullptr;
    throw "Cannot create Direct Draw object";
  }
}

PDDraw::~PDDraw() { dd->Release(); }
