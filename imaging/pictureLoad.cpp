// The diagnostic line of one picture load.
#include "imaging/pictureLoad.h"

#include "diagnostics/diagnostics.h"

// Writes one diagnostic line about a picture load: the reason when it failed, otherwise the shown
// size, with the size before fitting and the EXIF turn added only when they apply.
void diagnosePictureLoad(int id, LPCWSTR path, const PictureLoad& load) {
  if (!diagnosticsEnabled()) return;
  if (load.failure) {
    // S_OK here means the failure came without an error code, so none is printed.
    if (load.error != S_OK)
      diagnostic(TEXT("image %d (%s): not loaded (%s): %s (error 0x%08x)"), id, path, load.format, load.failure,
                 unsigned(load.error));
    else
      diagnostic(TEXT("image %d (%s): not loaded (%s): %s"), id, path, load.format, load.failure);
    return;
  }
  const bool turned = load.orientation != 1;
  // Orientations 5 to 8 swap the sides: 4000 x 3000 stored with orientation 6 is 3000 x 4000
  // upright, so a turn alone is not reported as fitting.
  const SIZE upright = turned && load.orientation >= 5 ? SIZE{load.stored.cy, load.stored.cx} : load.stored;
  const bool fitted = upright.cx != load.loaded.cx || upright.cy != load.loaded.cy;
  WCHAR orientation[64] = TEXT("");
  if (turned) wsprintfW(orientation, TEXT(", turned upright (EXIF orientation %d)"), load.orientation);
  if (fitted)
    diagnostic(TEXT("image %d (%s): loaded, %s %d x %d, fitted to the screen from %d x %d%s"), id, path, load.format,
               int(load.loaded.cx), int(load.loaded.cy), int(upright.cx), int(upright.cy), orientation);
  else
    diagnostic(TEXT("image %d (%s): loaded, %s %d x %d%s"), id, path, load.format, int(load.loaded.cx),
               int(load.loaded.cy), orientation);
}
