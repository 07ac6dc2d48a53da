// What loading one picture file gave, for the diagnostics: its format, the size it is stored at
// and the size it is shown at (they differ when it was fitted to the screen), or why it gave no
// image. The texts are constants.
#pragma once

#include "winapi.h"

struct PictureLoad {
  LPCWSTR format = TEXT("unknown");  // by signature
  SIZE stored{0, 0};            // as the file gives it, before orientation
  SIZE loaded{0, 0};            // upright and fitted; 0 x 0 without an image
  int orientation = 1;          // EXIF, 1 to 8
  LPCWSTR failure = nullptr;    // null when the picture loaded
  HRESULT error = S_OK;         // the decoder's, when it gave one
};

// One diagnostic line for the image of definition id, loaded from path:
//   image 41 (C:\pictures\moon.jpg): loaded, JPEG 1440 x 1080, fitted to the screen from 8000 x 6000
//   image 42 (C:\pictures\a.webp): not loaded (WebP): no codec on this system reads this format (error 0x88982f50)
void diagnosePictureLoad(int id, LPCWSTR path, const PictureLoad& load);
