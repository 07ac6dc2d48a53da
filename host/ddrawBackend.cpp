// The DirectDraw back-end of the saver: the attempt of graphic mode 1 with its fallback to GDI,
// the surfaces, the frame composer and the release of the DirectDraw objects.
#include "host/qvScreenSaver.h"

#include "host/background.h"
#include "host/backendLines.h"
#include "present/PDDraw.h"
#include "present/failure.h"
#include "settings/regSettings.h"
#include "sprites/PShape.h"
#include "sprites/screen.h"

void qvScreenSaver::startDirectDraw() {
  PDDraw* attempt = nullptr;
  try {
    attempt = new PDDraw;
    const HRESULT level = attempt->dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (level != DD_OK)
      throwDeviceFailure("Cannot set fullScreen cooperative level", TEXT("SetCooperativeLevel 0x%08x"), unsigned(level));
    setupDirectDraw(attempt);
  } catch (...) {
    tellCaughtFailure(TEXT("DirectDraw"), false, TEXT("GDI"));
    if (coversScreen) {
      writeRegKeyDWORD(TEXT("GraphicMode"), 2);
      tellStoredMode(2);
    }
    setupDirectDraw(nullptr);
    // The object of a failed attempt is not held in ddraw yet: released here, so nothing leaks.
    delete attempt;
  }
}

void qvScreenSaver::setupDirectDraw(PDDraw* dd) {
  if (dd) {
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    if (depth == 24 || depth == 32) {
      // Each is held as soon as it exists, so that the fallback finds what a failure left.
      ddBack = new PDDSurface(*dd, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
      ddPrimary = new PDDSurface(*dd);
      ddraw = dd;
      drawFrame = &qvScreenSaver::paintDirectDraw;
      tellBackEnd(TEXT("DirectDraw"));
      return;
    }
    WCHAR reason[64];
    wsprintfW(reason, TEXT("colour depth %d bits, not 24 or 32"), depth);
    tellFailure(TEXT("DirectDraw"), reason, TEXT("GDI"));
  }
  PDDraw* unheld = dd != ddraw ? dd : nullptr;
  releaseDirectDraw(false);
  // A depth that DirectDraw is not used for: the attempt's object goes too.
  delete unheld;
  drawFrame = &qvScreenSaver::paintGdi;
  tellGdi(createBackBuffer());
}

void qvScreenSaver::paintDirectDraw(HDC) {
  try {
    int red, green, blue;
    nextBackgroundColor(red, green, blue);
    ddBack->fill(RGB(red, green, blue));
    {
      PDDSurfaceDC back(*ddBack);
      for (std::uint32_t i = 0; i < shapes.count; ++i) reinterpret_cast<PShape*>(shapes.data[i])->draw(back.dc);
    }
    ddPrimary->bltFast(*ddBack, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
  } catch (...) {
    // This frame is lost; GDI paints the next ones. The stored graphic mode stays as it is.
    tellCaughtFailure(TEXT("DirectDraw"), true, TEXT("GDI"));
    releaseDirectDraw(false);
    drawFrame = &qvScreenSaver::paintGdi;
    tellGdi(createBackBuffer());
  }
}

void qvScreenSaver::releaseDirectDraw(bool primaryFirst) {
  if (primaryFirst) {
    delete ddPrimary;
    ddPrimary = nullptr;
  }
  delete ddBack;
  ddBack = nullptr;
  delete ddPrimary;
  ddPrimary = nullptr;
  delete ddraw;
  ddraw = nullptr;
}
