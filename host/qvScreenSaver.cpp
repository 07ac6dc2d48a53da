// The screen-saver object: start-up and content loading, the tick, the GDI frame composer and
// the release sequence.
#include "host/qvScreenSaver.h"

#include <memory>

#include "diagnostics/diagnostics.h"
#include "files/paths.h"
#include "host/background.h"
#include "host/backendLines.h"
#include "imaging/PBitmap.h"
#include "settings/regSettings.h"
#include "sprites/motionLaws.h"
#include "sprites/qvShape.h"
#include "sprites/random.h"
#include "sprites/screen.h"
#include "strings/setOfString.h"

qvScreenSaver* theScreenSaver = nullptr;

namespace {

constexpr std::int32_t firstImageId = 41;
constexpr int maxSprites = 20;

// The motion-law table, by the indices stored in motions.
qvShapeMovLinear linearLaw;
qvShapeMovVarious variousLaw;
qvShapeMovGravity gravityLaw;
PShapeMov* const motionLaws[3] = {&linearLaw, &variousLaw, &gravityLaw};

}  // namespace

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
  readRegKeyStr(TEXT("Path"), base, true);
  if (base[0] == 0) {
    diagnostic(TEXT("definitions: no base folder (\"Path\" is empty); the saver ends"));
    return false;
  }

  setOfString table(nullptr);
  WCHAR file[MAX_PATH];
  lstrcpynW(file, TEXT("qvScreenSaver.txt"), MAX_PATH);
  readRegKeyStr(TEXT("File"), file, true);
  if (file[0] != 0) {
    WCHAR definitions[MAX_PATH];
    lstrcpynW(definitions, base, MAX_PATH);
    if (joinPath(definitions, file) >= 0) table.addFromFile(definitions);
  }
  if (!table.moveFirst()) {
    diagnostic(TEXT("definitions: no entries read from \"%s\" in \"%s\"; the saver ends"), file, base);
    return false;
  }

  const int baseLength = lstrlenW(base);
  bool toldReserved = false;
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
      addShape(base, i);
    }
    base[baseLength] = 0;
  }
  return true;
}

void qvScreenSaver::addShape(LPCWSTR path, int index) {
  float vx = startRate(qvRand());
  float vy = startRate(qvRand());
  double magnitude = qvRand() * (1.0 / 32767) * 0.005 + 0.001;
  float vscale = static_cast<float>((qvRand() & 1) ? -magnitude : magnitude);

  std::unique_ptr<qvShape> shape;
  {
    PBitmap image(path);
    shape.reset(d3dPresenter ? newD3DShape(image, vx, vy, vscale, index) : new qvShape(image, vx, vy, vscale, index));
  }
  float x, y;
  randomScreenPoint(x, y);
  float scale = static_cast<float>(qvRand() * (1.0 / 32767) * 0.5 + 0.5);
  if (!shape->prepare(x, y, scale)) return;
  shapes.at(shapes.count) = reinterpret_cast<PPtrArray::Slot>(static_cast<PShape*>(shape.get()));
  shape.release();
}

void qvScreenSaver::onTimer(UINT_PTR) {
  const std::uint32_t n = shapes.count;
  if (n == 0) return;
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
  if (drawFrame) (this->*drawFrame)(dc);
}

void qvScreenSaver::paintGdi(HDC dc) {
  const RECT frame = {0, 0, static_cast<LONG>(screenWidth), static_cast<LONG>(screenHeight)};
  int red, green, blue;
  nextBackgroundColor(red, green, blue);
  COLORREF previous = SetBkColor(backDC, RGB(red, green, blue));
  ExtTextOutW(backDC, 0, 0, ETO_OPAQUE, &frame, nullptr, 0, nullptr);
  SetBkColor(backDC, previous);
  for (std::uint32_t i = 0; i < shapes.count; ++i) reinterpret_cast<PShape*>(shapes.data[i])->draw(backDC);
  BitBlt(dc, 0, 0, frame.right, frame.bottom, backDC, 0, 0, SRCCOPY);
}

bool qvScreenSaver::createBackBuffer() {
  if (backBitmap) return true;
  HDC windowDC = GetDC(hwnd);
  backBitmap = CreateCompatibleBitmap(windowDC, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
  if (backBitmap) {
    backDC = CreateCompatibleDC(windowDC);
    if (backDC) {
      backOldBitmap = SelectObject(backDC, backBitmap);
    } else {
      DeleteObject(backBitmap);
      backBitmap = nullptr;
    }
  }
  ReleaseDC(hwnd, windowDC);
  return backBitmap != nullptr;
}
