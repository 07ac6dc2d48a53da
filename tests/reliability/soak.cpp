// The soak: the saver object with 20 sprites driven tick by tick on the headless display, in each
// graphic mode, checking that GDI objects and the heap stay where the first frame left them.
// Usage: qv_soak [--ticks N] [--modes 2,1,0] [--size WxH]; exits 1 when a check fails.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/qvScreenSaver.h"
#include "posix/testing.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "sprites/screen.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator has handed out and not taken back
// (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

DWORD gdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

// Bytes in use on the heap: glibc's figures (small blocks and mmapped ones), or the sanitizer
// allocator's, which replaces glibc's and leaves mallinfo2 empty.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

const char* composerName(const qvScreenSaver& saver) {
  if (saver.d3dPresenter) return "Direct3D";
  if (saver.ddraw) return "DirectDraw";
  if (saver.drawFrame == &qvScreenSaver::paintGdi) return "GDI";
  return "none";
}

struct Result {
  bool ok = true;
};

void check(Result& r, bool condition, const char* what, DWORD mode) {
  if (condition) return;
  std::printf("FAILED: mode %lu: %s\n", static_cast<unsigned long>(mode), what);
  r.ok = false;
}

// One mode: start, first frame, ticks, release. The numbers go to stdout as one table row.
void soakMode(Result& r, DWORD mode, long ticks, HWND window) {
  writeRegKeyDWORD(TEXT("GraphicMode"), mode);
  resetSettingsCachesForTesting();
  const DWORD before = gdiObjects();
  auto* saver = new qvScreenSaver(window, 1);
  check(r, saver->start(), "the saver did not start", mode);
  check(r, saver->shapes.count == 20, "not 20 sprites", mode);

  auto frame = [&] {
    saver->onTimer(PScreenSaver::timerIdentifier);
    if (!saver->d3dPresenter) {  // the other composers draw on WM_PAINT
      HDC dc = GetDC(window);
      saver->paint(dc);
      ReleaseDC(window, dc);
    }
  };
  frame();
  const DWORD gdiFirst = gdiObjects();
  const std::size_t heapFirst = heapInUse();
  std::size_t heapPeak = heapFirst;
  // The first thousand ticks warm up caches that keep their size (a few KiB in Direct3D).
  std::size_t heapWarm = heapFirst;
  const auto started = std::chrono::steady_clock::now();
  MSG message;
  for (long tick = 1; tick < ticks; ++tick) {
    frame();
    if (tick % 1000 == 0) {
      // The queue holds nothing but generated messages; it must not grow either.
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      heapPeak = std::max(heapPeak, heapInUse());
      if (tick == 1000) heapWarm = heapInUse();
      check(r, gdiObjects() == gdiFirst, "the GDI object count moved", mode);
      if (!r.ok) break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const DWORD gdiEnd = gdiObjects();
  const std::size_t heapEnd = heapInUse();
  std::printf("%4lu %-10s %9ld %8.1f %9lu %9lu %12zu %12zu %12zu %12zu\n", static_cast<unsigned long>(mode),
              composerName(*saver), ticks, seconds, static_cast<unsigned long>(gdiFirst),
              static_cast<unsigned long>(gdiEnd), heapFirst, heapWarm, heapEnd, heapPeak);
  std::fflush(stdout);
  check(r, gdiEnd == gdiFirst, "GDI objects at the end differ from after the first frame", mode);
  // Allocator bookkeeping may move by a few blocks; growth by the tick would be ticks times more.
  check(r, heapEnd <= heapWarm + 4096 && heapPeak <= heapWarm + 4096, "the heap grew after the warm-up", mode);
  check(r, heapEnd <= heapFirst + 65536, "the warm-up took more than 64 KiB", mode);
  delete saver;
  check(r, gdiObjects() == before, "the release left GDI objects behind", mode);
}

// Twenty images of every format the saver loads: the bundled samples, turn and turn about.
void writeContent(const fs::path& folder, const fs::path& samples) {
  const char* images[] = {"ball.bmp", "star.bmp", "heart.png", "moon.jpg", "flower.gif", "gem.ico", "fish.wmf"};
  std::string definitions;
  for (int i = 0; i < 20; ++i) {
    const char* name = images[i % 7];
    fs::copy_file(samples / name, folder / name, fs::copy_options::skip_existing);
    definitions += std::to_string(41 + i) + "," + name + "\r\n";
  }
  FILE* file = std::fopen((folder / "soak.txt").c_str(), "wb");
  if (!file) std::exit(2);
  std::fwrite(definitions.data(), 1, definitions.size(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  long ticks = 1000000;
  std::string modes = "2,1,0";
  int width = 320, height = 240;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--ticks")) ticks = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--modes")) modes = argv[i + 1];
    else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
  }
  if (ticks < 1 || width < 16 || height < 16) {
    std::fprintf(stderr, "usage: qv_soak [--ticks N>0] [--modes 2,1,0] [--size WxH]\n");
    return 2;
  }

  char pattern[] = "/tmp/qvsoak.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path work = pattern;
  writeContent(work, QV_SAMPLES_DIR);
  qvtest::setRegistryFile((work / "registry.reg").string());
  qvtest::setScreenSize(width, height);
  screenWidth = static_cast<std::uint32_t>(width);
  screenHeight = static_cast<std::uint32_t>(height);
  writeRegKeyStr(TEXT("Path"), reinterpret_cast<LPCWSTR>(wide(work.string()).c_str()));
  writeRegKeyStr(TEXT("File"), TEXT("soak.txt"));

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = TEXT("qvSoak");
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, TEXT("qvSoak"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  std::printf("soak on the %s display, %dx%d, 20 sprites\n", qvtest::displayName(), width, height);
  std::printf("mode composer      ticks  seconds gdi-first   gdi-end   heap-first    heap-1000     heap-end    heap-peak\n");
  Result result;
  for (const char* m = modes.c_str(); *m; ++m) {
    if (*m < '0' || *m > '9') continue;
    soakMode(result, DWORD(*m - '0'), ticks, window);
  }
  DestroyWindow(window);
  fs::remove_all(work);
  std::printf("%s\n", result.ok ? "soak passed" : "soak FAILED");
  return result.ok ? 0 : 1;
}
