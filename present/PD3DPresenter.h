// PD3DPresenter: the owner of the Direct3D 9 object and device of graphic mode 0. It starts each
// frame (lost-device recovery, the clear to the background the host gives, the scene) and ends
// it with the present.
#pragma once

#include "winapi.h"

class PD3DPresenter {
 public:
  // Creates the Direct3D object and an exclusive full-screen device with window as its focus
  // window. Throws a const char* message when either cannot be created.
  explicit PD3DPresenter(HWND window);
  // The same with a Direct3D object already created (null counts as Direct3DCreate9 failing);
  // the presenter owns it from here on, also when this throws.
  PD3DPresenter(HWND window, IDirect3D9* direct3d);
  ~PD3DPresenter();
  PD3DPresenter(const PD3DPresenter&) = delete;
  PD3DPresenter& operator=(const PD3DPresenter&) = delete;

  // Resets a device that can be reset. False: the device is lost (or its reset failed), or
  // released, and no frame is to be composed; the host then takes no background colour.
  bool restoreDevice();
  // Clears the back buffer to background and begins the scene. 0: released, nothing was done.
  // 1: cleared but no scene could be begun. 2: cleared, and the scene is begun.
  int beginFrame(COLORREF background);
  // Ends the scene when one was begun, then presents. D3DERR_INVALIDCALL once released.
  HRESULT endFrame(bool sceneBegun);
  // The device, then the Direct3D object, each once.
  void release();

  IDirect3D9* d3d = nullptr;                 // owned
  D3DPRESENT_PARAMETERS presentParams = {};  // kept for every Reset
  IDirect3DDevice9* device = nullptr;        // owned; the sprites hold uncounted copies
};
