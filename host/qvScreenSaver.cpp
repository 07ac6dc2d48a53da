// The screen-saver object: start-up and content loading, the tick, the GDI frame composer and
// the release sequence.
#include "host/qvScreenSaver.h"

#include <memory>

#include "diagnostics/diagnostics.h"
#include "files/paths.h"
#include "host/background.h"
#include "host/folderPictures.h"
#include "host/backendLines.h"
#include "imaging/PBitmap.h"
#include "imaging/picturePrefetch.h"
#include "settings/regSettings.h"
#include "sprites/motionLaws.h"
#include "sprites/qvShape.h"
#include "sprites/random.h"
#include "sprites/screen.h"
#include "strings/setOfString.h"

// Runs the saver from start to release. Starting picks a frame composer from the stored graphic
// mode, then finds the pictures, through a definitions file or from the base folder, and turns
// them into sprites. The composer comes first because addShape chooses the sprite kind by whether
// the Direct3D presenter exists. Each tick moves the sprites and then either paints at once or
// invalidates the window, whose paint calls the chosen composer. The sprite list, the motion
// choices and the back buffer are shared by these steps, and the destructor takes them down in a
// fixed order.
qvScreenSaver* theScreenSaver = nullptr;

namespace {

// Entry i of the definitions file has id 41 + i, so with maxSprites at 20 the ids read are 41 to
// 60.
constexpr std::int32_t firstImageId = 41;
constexpr int maxSprites = 20;

// The motion-law table, by the indices stored in motions.
qvShapeMovLinear linearLaw;
qvShapeMovVarious variousLaw;
qvShapeMovGravity gravityLaw;
// The three law objects are shared by all sprites. The table's length must match the modulus in
// onTimer, which picks the indices.
PShapeMov* const motionLaws[3] = {&linearLaw, &variousLaw, &gravityLaw};

}  // namespace

// The linear part runs from -1.6 to 0.4, and the 0.6 step then pushes it away from zero, so no
// sprite starts slower than 0.6 either way. r = 0 gives -2.2, r = 16384 about -1.2, r = 32767
// gives 1.0.
float startRate(int r) {
  double v = r * (1.0 / 32767) * 2 - 1.2 - 0.4;
  v = v >= 0 ? v + 0.6 : v - 0.6;
  return static_cast<float>(v);
}

qvScreenSaver::qvScreenSaver(HWND window, UINT period) : PScreenSaver(window, period) {
  CoInitialize(nullptr);
}

qvScreenSaver::~qvScreenSaver() {
  // The sprites go before the devices whose surfaces they draw into.
  shapes.deleteAll<PShape>();
  releaseDirectDraw();
  if (backBitmap) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(backDC, backOldBitmap);
    DeleteDC(backDC);
    DeleteObject(backBitmap);
  }
  releaseDirect3D();
  CoUninitialize();
  // The arrays' storage, motions first, then the timer in the base destructor.
}

bool qvScreenSaver::start() {
  if (!PScreenSaver::start()) return false;
  qvSrand(GetTickCount());

  const DWORD mode = readRegKeyDWORD(TEXT("GraphicMode"), 0, false);
  RECT window{};
  GetWindowRect(hwnd, &window);
  coversScreen = window.right - window.left == static_cast<LONG>(screenWidth) &&
                 window.bottom - window.top == static_cast<LONG>(screenHeight);

  switch (mode) {
    case 0:
      startDirect3D();
      break;
    case 1:
      startDirectDraw();
      break;
    case 2:
      drawFrame = &qvScreenSaver::paintGdi;
      tellGdi(createBackBuffer());
      break;
    default:  // no composer: the sprites move and nothing is drawn
      diagnostic(TEXT("graphics: none (GraphicMode %u)"), unsigned(mode));
      break;
  }

  WCHAR base[MAX_PATH];
  getModuleFolder(MAX_PATH, base);
  // The module folder is already in the buffer as the default when the registry value is read over
  // it.
  readRegKeyStr(TEXT("Path"), base, true);
  if (base[0] == 0) {
    diagnostic(TEXT("definitions: no base folder (\"Path\" is empty); the saver ends"));
    return false;
  }

  WCHAR file[MAX_PATH];
  lstrcpynW(file, TEXT("qvScreenSaver.txt"), MAX_PATH);
  readRegKeyStr(TEXT("File"), file, true);
  WCHAR definitions[MAX_PATH];
  lstrcpynW(definitions, base, MAX_PATH);
  const bool joined = file[0] != 0 && joinPath(definitions, file) >= 0;
  // An empty file name also leaves joined false, so this test must precede the one for a path too
  // long.
  if (file[0] == 0 || (joined && isMissingFile(definitions))) {
    loadFolderPictures(base, file[0] != 0 ? definitions : nullptr);
    return true;
  }
  if (!joined) {
    diagnostic(TEXT("definitions: \"%s\" in \"%s\" makes a path too long; the saver ends"), file, base);
    return false;
  }
  setOfString table(nullptr);
  table.addFromFile(definitions);
  if (!table.moveFirst()) {
    diagnostic(TEXT("definitions: no entries read from \"%s\" in \"%s\"; the saver ends"), file, base);
    return false;
  }
  diagnostic(TEXT("pictures: as the definitions file (%s) names them"), definitions);

  const int baseLength = lstrlenW(base);
  std::vector<std::basic_string<WCHAR>> files;
  std::vector<int> indices;
  bool toldReserved = false;
  // The first missing id ends the list: with entries 41, 42 and 44, the last is never reached.
  for (int i = 0; i < maxSprites; ++i) {
    LPCWSTR name = table.getString(firstImageId + i);
    if (!name) break;
    // A name too long to join is skipped; the next entry keeps its own index.
    if (joinPath(base, name) < 0) {
      diagnostic(TEXT("image %d (%s): passed over (longer than %d characters in the base folder)"), firstImageId + i,
                 name, MAX_PATH - 1);
    } else if (isReservedFileName(base, !toldReserved)) {
      // Never opened: a device could block the start. One message box per start is enough.
      toldReserved = true;
      diagnostic(TEXT("image %d (%s): passed over (the name is reserved for a device)"), firstImageId + i, base);
    } else {
      files.emplace_back(base);
      // Keeps the entry's own position: if 42 is passed over between 41 and 43, the indices are 0
      // and 2.
      indices.push_back(i);
    }
    // joinPath appended the name in place; cutting it off restores the folder for the next entry.
    base[baseLength] = 0;
  }
  addShapes(std::move(files), indices);
  return true;
}

// Only a file that is not there (in a folder that may be missing too) lets the folder stand in
// for it: one that exists but cannot be read ends the saver as an empty one does, and so does a
// device name, whose open shows its message.
bool qvScreenSaver::isMissingFile(LPCWSTR path) {
  // The reserved-name test comes first so that a device is not queried. GetLastError must follow
  // the failed query with no other call between.
  if (isReservedFileName(path, false) || GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// base serves as the buffer for each joined path and holds the bare folder again on return.
// Finding no pictures is not a failure: start still returns true.
void qvScreenSaver::loadFolderPictures(LPWSTR base, LPCWSTR definitions) {
  const FolderPictures found = findFolderPictures(base, maxSprites);
  if (definitions)
    diagnostic(TEXT("pictures: no definitions file (%s); those of the folder itself"), definitions);
  else
    diagnostic(TEXT("pictures: no definitions file is named; those of the folder itself"));
  if (!found.listed) {
    diagnostic(TEXT("pictures: the folder (%s) cannot be listed (error %u); only the background is shown"), base,
               unsigned(found.error));
    return;
  }
  diagnostic(TEXT("pictures: the folder (%s): %u files listed, %u probed, %u pictures taken"), base, unsigned(found.files),
             unsigned(found.probed), unsigned(found.names.size()));
  if (found.names.empty()) diagnostic(TEXT("pictures: no picture among them; only the background is shown"));
  const int baseLength = lstrlenW(base);
  std::vector<std::basic_string<WCHAR>> files;
  std::vector<int> indices;
  for (std::size_t i = 0; i < found.names.size(); ++i) {
    joinPath(base, found.names[i].c_str());  // fits: the listing passed over names that do not
    files.emplace_back(base);
    indices.push_back(int(i));
    base[baseLength] = 0;
  }
  addShapes(std::move(files), indices);
}

void qvScreenSaver::addShapes(std::vector<std::basic_string<WCHAR>> files, const std::vector<int>& indices) {
  // The prefetch takes files over by move, so the paths are copied before that for use in the
  // loop.
  std::vector<std::basic_string<WCHAR>> paths = files;
  PicturePrefetch prefetch(std::move(files), fitting::screenBound());
  for (std::size_t k = 0; k < paths.size(); ++k) addShape(paths[k].c_str(), indices[k], prefetch.take(k));
}

void qvScreenSaver::addShape(LPCWSTR path, int index) { addShape(path, index, DecodedPicture{}); }

// All random draws here are made before prepare can reject the sprite, so an unusable picture uses
// up as many of them as a good one.
void qvScreenSaver::addShape(LPCWSTR path, int index, DecodedPicture&& decoded) {
  float vx = startRate(qvRand());
  float vy = startRate(qvRand());
  // A magnitude from 0.001 to 0.006; the low bit of a further draw decides its sign.
  double magnitude = qvRand() * (1.0 / 32767) * 0.005 + 0.001;
  float vscale = static_cast<float>((qvRand() & 1) ? -magnitude : magnitude);

  std::unique_ptr<qvShape> shape;
  bool loaded;
  {
    PBitmap image(path, std::move(decoded));
    diagnosePictureLoad(firstImageId + index, path, image.report);
    // Kept because image is gone when prepare runs. A failed load has already been passed to
    // diagnosePictureLoad, so only a loaded picture gets the message below.
    loaded = image.handle != nullptr;
    shape.reset(d3dPresenter ? newD3DShape(image, vx, vy, vscale, index) : new qvShape(image, vx, vy, vscale, index));
  }
  float x, y;
  randomScreenPoint(x, y);
  // A starting scale from 0.5 to 1.0.
  float scale = static_cast<float>(qvRand() * (1.0 / 32767) * 0.5 + 0.5);
  if (!shape->prepare(x, y, scale)) {
    if (loaded)
      diagnostic(TEXT("image %d (%s): no sprite (its %s could not be made)"), int(firstImageId + index), path,
                 d3dPresenter ? TEXT("texture") : TEXT("bitmap"));
    return;
  }
  // Stored as a PShape pointer, the type that the slots are cast back to. Ownership is released
  // only after the slot is filled, so the sprite is still freed if storing throws.
  shapes.at(shapes.count) = reinterpret_cast<PPtrArray::Slot>(static_cast<PShape*>(shape.get()));
  shape.release();
}

void qvScreenSaver::onTimer(UINT_PTR) {
  const std::uint32_t n = shapes.count;
  if (n == 0) return;
  // The laws are drawn once, on the first tick with sprites, and then kept. A sprite added later
  // would have no entry, so the list must be complete by then.
  if (motions.count == 0) {
    for (std::uint32_t i = 0; i < n; ++i) motions.at(i) = static_cast<PPtrArray::Slot>(qvRand() % 3);
  }
  for (std::uint32_t i = 0; i < n; ++i)
    reinterpret_cast<PShape*>(shapes.data[i])->move(*motionLaws[motions.data[i]]);
  if (d3dPresenter)
    paint(nullptr);  // Direct3D frames are composed and presented on the tick itself
  else
    InvalidateRect(hwnd, nullptr, TRUE);
}

void qvScreenSaver::paint(HDC dc) {
  // Without a composer, as in an unknown graphic mode, a paint request does nothing.
  if (drawFrame) (this->*drawFrame)(dc);
}

void qvScreenSaver::paintGdi(HDC dc) {
  const RECT frame = {0, 0, static_cast<LONG>(screenWidth), static_cast<LONG>(screenHeight)};
  int red, green, blue;
  nextBackgroundColor(red, green, blue);
  COLORREF previous = SetBkColor(backDC, RGB(red, green, blue));
  // An empty string with ETO_OPAQUE fills the rectangle with the background colour, with no brush
  // to create.
  ExtTextOutW(backDC, 0, 0, ETO_OPAQUE, &frame, nullptr, 0, nullptr);
  SetBkColor(backDC, previous);
  for (std::uint32_t i = 0; i < shapes.count; ++i) reinterpret_cast<PShape*>(shapes.data[i])->draw(backDC);
  // The window receives only the finished frame, so half-drawn sprites do not show.
  BitBlt(dc, 0, 0, frame.right, frame.bottom, backDC, 0, 0, SRCCOPY);
}

bool qvScreenSaver::createBackBuffer() {
  if (backBitmap) return true;
  HDC windowDC = GetDC(hwnd);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would be monochrome too.
  backBitmap = CreateCompatibleBitmap(windowDC, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
  if (backBitmap) {
    backDC = CreateCompatibleDC(windowDC);
    if (backDC) {
      backOldBitmap = SelectObject(backDC, backBitmap);
    } else {
      // A bitmap without a DC is given up, so a non-null backBitmap means backDC exists too, which
      // the destructor relies on.
      DeleteObject(backBitmap);
      backBitmap = nullptr;
    }
  }
  ReleaseDC(hwnd, windowDC);
  return backBitmap != nullptr;
}
