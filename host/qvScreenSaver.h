// qvScreenSaver: the one screen-saver object. It owns the sprites, their motion choices, the
// back-end objects and the current frame composer.
#pragma once

#include "host/PPtrArray.h"
#include "host/PScreenSaver.h"

class qvScreenSaver : public PScreenSaver {
 public:
  using FrameComposer = void (qvScreenSaver::*)(HDC dc);

  qvScreenSaver(HWND window, UINT period);
  ~qvScreenSaver() override;

  bool start() override;
  void onTimer(UINT_PTR timer) override;
  void paint(HDC dc) override;
  // The saver paints every pixel of every frame itself: the window is never erased.
  bool eraseBackground() override { return true; }

  // The GDI frame composer: background fill and sprites into the back buffer, one copy out.
  void paintGdi(HDC dc);
  // Makes the screen-sized GDI back buffer unless it exists.
  bool createBackBuffer();
  // Creates one sprite from an image file and appends it when it can be used.
  void addShape(LPCWSTR path, int index);

  // Read by tests and by the frame composers.
  FrameComposer drawFrame = nullptr;
  PPtrArray shapes;   // PShape*, in creation order; owned
  PPtrArray motions;  // motion-law indices 0..2, parallel to shapes; empty until the first tick
  HBITMAP backBitmap = nullptr;
  HDC backDC = nullptr;
  HGDIOBJ backOldBitmap = nullptr;
};

// A sprite's start rate from one random value r (0..32767): lopsided on purpose, positive only
// for r above 0.8 * 32767, and then slower than the negative rates.
float startRate(int r);

// The one saver object while the saver window exists; null otherwise.
extern qvScreenSaver* theScreenSaver;
