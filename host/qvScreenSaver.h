// qvScreenSaver: the one screen-saver object. It owns the sprites, their motion choices, the
// back-end objects and the current frame composer.
#pragma once

#include "host/PPtrArray.h"
#include "host/PScreenSaver.h"
#include "imaging/PBitmap.h"

#include <string>
#include <vector>

class PBitmap;
class PDDraw;
class PDDSurface;
class PD3DPresenter;
class qvShape;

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
  // One sprite of the image file, drawn at index among the others.
  void addShape(LPCWSTR path, int index);
  // The same from what was decoded ahead (decoded.decoded false: nothing was).
  void addShape(LPCWSTR path, int index, DecodedPicture&& decoded);
  // A sprite for each file in order; the photos among them are decoded ahead on other threads.
  void addShapes(std::vector<std::basic_string<WCHAR>> files, const std::vector<int>& indices);
  // Without a definitions file (definitions: the path that was looked for, or null when "File"
  // is empty), up to twenty pictures of the base folder itself (folderPictures.cpp).
  void loadFolderPictures(LPWSTR base, LPCWSTR definitions);
  static bool isMissingFile(LPCWSTR path);

  // DirectDraw (ddrawBackend.cpp): the attempt of graphic mode 1, the surfaces or the fall back
  // to GDI, the composer, and the release of the trio where set: primary, back, object at the
  // end (the default), back, primary, object after a failure.
  void startDirectDraw();
  void setupDirectDraw(PDDraw* dd);
  void paintDirectDraw(HDC dc);
  void releaseDirectDraw(bool primaryFirst = true);

  // Direct3D 9 (d3dBackend.cpp): the attempt of graphic mode 0, which goes on to DirectDraw when
  // it fails; the composer; the sprite kind while the presenter exists; the presenter's release.
  void startDirect3D();
  void paintD3D(HDC dc);
  qvShape* newD3DShape(const PBitmap& image, float vx, float vy, float vscale, int index);
  void releaseDirect3D();

  // Read by tests and by the frame composers.
  FrameComposer drawFrame = nullptr;
  PPtrArray shapes;   // PShape*, in creation order; owned
  PPtrArray motions;  // motion-law indices 0..2, parallel to shapes; empty until the first tick
  PDDSurface* ddPrimary = nullptr;  // owned
  PDDSurface* ddBack = nullptr;     // owned
  PDDraw* ddraw = nullptr;          // owned
  HBITMAP backBitmap = nullptr;
  HDC backDC = nullptr;
  HGDIOBJ backOldBitmap = nullptr;
  PD3DPresenter* d3dPresenter = nullptr;  // owned; set exactly when Direct3D draws the frames
  // The window covers the primary screen exactly: only then is a fallback stored.
  bool coversScreen = false;
};

// A sprite's start rate from one random value r (0..32767): lopsided on purpose, positive only
// for r above 0.8 * 32767, and then slower than the negative rates.
float startRate(int r);

// Orders the sprite pointers of source into the empty destination by ascending scale, keeping
// the list order of equal scales (d3dBackend.cpp).
void sortByScale(PPtrArray& destination, const PPtrArray& source);

// The one saver object while the saver window exists; null otherwise.
extern qvScreenSaver* theScreenSaver;
