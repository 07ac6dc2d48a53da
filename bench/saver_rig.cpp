// The benchmark rig: see saver_rig.h.
#include "saver_rig.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "host/qvScreenSaver.h"
#include "sample_images.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/screen.h"
#include "posix/testing.h"

namespace bench {

namespace {

// Stays empty until initialiseProcess has made the folder, so it also marks the process as
// initialised.
std::string scratch;
// The rig whose saver rigWindowProc paints. There is one slot, so painting goes to the rig opened
// last.
SaverRig* openRig = nullptr;

// The error_code overload keeps a failed removal from throwing during exit.
void removeScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

std::u16string wide(const std::string& utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, so the byte count plus one for the
  // terminator is always enough.
  std::u16string out(utf8.size() + 1, u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()),
                              int(out.size()));
  // With length -1 the count includes the terminator: "abc" gives n = 4 and a size of 3. A failed
  // conversion gives 0 and an empty string.
  out.resize(n > 0 ? std::size_t(n - 1) : 0);
  return out;
}

// The saver's own window procedure does the same for these messages (callbacks.cpp).
LRESULT CALLBACK rigWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  qvScreenSaver* saver = openRig ? openRig->saver() : nullptr;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Runs even without a saver, because BeginPaint validates the window; otherwise WM_PAINT
      // would keep coming back.
      HDC dc = BeginPaint(window, &ps);
      if (saver) saver->paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased, so no default fill precedes the saver's paint.
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

void initialiseProcess(bool onX) {
  if (!scratch.empty()) return;
  // The display is chosen at the first call into USER: without DISPLAY it is the headless one.
  if (!onX) unsetenv("DISPLAY");
  char pattern[] = "/tmp/qvbench.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  std::atexit(removeScratch);
  setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
  qvtest::setRegistryFile(scratch + "/registry.reg");
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = rigWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = TEXT("qvBenchSaver");
  RegisterClassW(&windowClass);
}

const std::string& scratchFolder() { return scratch; }

// The key joins all three arguments, as in "20x128-bmp", and names both the map entry and the
// folder. A failed write returns an empty string and is not remembered, so the next call tries
// again.
std::string spriteFolder(int count, int size, bool mixedFormats) {
  static std::map<std::string, std::string> made;
  const std::string key =
      std::to_string(count) + "x" + std::to_string(size) + (mixedFormats ? "-mixed" : "-bmp");
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  const std::string folder = scratch + "/images-" + key;
  std::filesystem::create_directories(folder);
  const std::vector<ImageFormat> formats =
      mixedFormats ? std::vector<ImageFormat>{ImageFormat::bmp24, ImageFormat::png, ImageFormat::jpeg,
                                              ImageFormat::bmp32, ImageFormat::tiff}
                   : std::vector<ImageFormat>{ImageFormat::bmp24};
  if (writeSpriteSet(folder, count, size, formats).empty()) return {};
  made[key] = folder;
  return folder;
}

bool SaverRig::open(const RigOptions& options) {
  close();
  why_.clear();
  qvtest::setScreenSize(options.width, options.height);
  // What the saver's process captures at its start (callbacks.cpp).
  screenWidth = std::uint32_t(options.width);
  screenHeight = std::uint32_t(options.height);

  RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  // Drops cached settings, so that a rig opened earlier in this process does not pass its values
  // on to this one.
  resetSettingsCachesForTesting();
  writeRegKeyDWORD(TEXT("GraphicMode"), DWORD(options.mode));
  writeRegKeyStr(TEXT("Path"), reinterpret_cast<LPCWSTR>(wide(options.imageFolder).c_str()));
  writeRegKeyStr(TEXT("File"), TEXT("defs.txt"));

  window_ = CreateWindowExW(WS_EX_TOPMOST, TEXT("qvBenchSaver"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0,
                            options.width, options.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    why_ = "CreateWindowExW failed";
    return false;
  }
  // Set before the saver starts, so that paints during start reach it. After a failure below, the
  // window and saver stay until close() or the destructor.
  openRig = this;
  saver_ = new qvScreenSaver(window_, 1);
  theScreenSaver = saver_;
  if (!saver_->start()) {
    why_ = "the saver did not start";
    return false;
  }
  // The first tick chooses the motion laws; the first frames make what is made once.
  for (int i = 0; i < 3; ++i) frame();
  return true;
}

// Needs a successful open(), since saver_ is not checked. UpdateWindow calls the window procedure
// directly and only when something is invalid, so the paint is finished on return.
void SaverRig::frame() {
  saver_->onTimer(PScreenSaver::timerIdentifier);
  UpdateWindow(window_);
}

void SaverRig::takeMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The saver goes before the window it was given. Cleared pointers make a second call harmless.
void SaverRig::close() {
  if (saver_) {
    delete saver_;
    saver_ = nullptr;
    theScreenSaver = nullptr;
  }
  if (window_) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  // Another rig may have taken the slot since; its painting must go on.
  if (openRig == this) openRig = nullptr;
}

const char* SaverRig::composer() const {
  if (!saver_ || !saver_->drawFrame) return "none";
  if (saver_->d3dPresenter) return "direct3d";
  // Both conditions must hold: paintDirectDraw without a ddraw object is reported as "other".
  if (saver_->drawFrame == &qvScreenSaver::paintDirectDraw && saver_->ddraw) return "directdraw";
  if (saver_->drawFrame == &qvScreenSaver::paintGdi) return "gdi";
  return "other";
}

int SaverRig::sprites() const { return saver_ ? int(saver_->shapes.count) : 0; }

}  // namespace bench
