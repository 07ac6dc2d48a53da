// PDDraw: the DirectDraw object of the active display driver.
#include "present/PDDraw.h"

PDDraw::PDDraw() {
  if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK) {
    dd = nullptr;
    throw "Cannot create Direct Draw object";
  }
}

PDDraw::~PDDraw() { dd->Release(); }
