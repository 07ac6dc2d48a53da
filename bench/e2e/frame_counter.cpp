// The frame count of make bench-e2e: the library's window procedure hands every message to the
// saver's own (callbacks.cpp, compiled as qvCountedSaverProc) and counts each frame composed.
// The count and the composer in use stand in qvSaverCounted.frames beside the program,
// rewritten at every frame, so that the harness can read them at any moment on both platforms.
#include "scrnsave/scrnsave.h"

#include <cstdio>

#include "files/paths.h"
#include "host/qvScreenSaver.h"

LRESULT WINAPI qvCountedSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

HANDLE counterFile = INVALID_HANDLE_VALUE;
unsigned long frames = 0;

const char* composerName() {
  const qvScreenSaver* s = theScreenSaver;
  if (!s || !s->drawFrame) return "none";
  if (s->d3dPresenter) return "direct3d";
  if (s->drawFrame == &qvScreenSaver::paintDirectDraw && s->ddraw) return "directdraw";
  if (s->drawFrame == &qvScreenSaver::paintGdi) return "gdi";
  return "other";
}

void openCounter() {
  WCHAR path[MAX_PATH];
  getModuleFolder(MAX_PATH, path);
  if (joinPath(path, TEXT("qvSaverCounted.frames")) < 0) return;
  counterFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One fixed-width record at the start of the file: a reader never sees a shorter one.
void writeCounter() {
  if (counterFile == INVALID_HANDLE_VALUE) return;
  char line[64];
  int n = std::snprintf(line, sizeof line, "%12lu %-12s\n", frames, composerName());
  LARGE_INTEGER start{};
  DWORD written = 0;
  if (n > 0 && SetFilePointerEx(counterFile, start, nullptr, FILE_BEGIN))
    WriteFile(counterFile, line, static_cast<DWORD>(n), &written, nullptr);
}

// Whether the message makes the saver compose a frame: a paint with a composer, or a tick of
// Direct3D, whose frames are composed on the tick itself.
bool composesFrame(UINT message) {
  const qvScreenSaver* s = theScreenSaver;
  if (!s || !s->drawFrame || s->shapes.count == 0) return false;
  return message == WM_PAINT || (message == WM_TIMER && s->d3dPresenter);
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE && counterFile == INVALID_HANDLE_VALUE) openCounter();
  const bool frame = composesFrame(message);
  LRESULT result = qvCountedSaverProc(hWnd, message, wParam, lParam);
  if (frame) {
    ++frames;
    writeCounter();
  }
  if (message == WM_DESTROY && counterFile != INVALID_HANDLE_VALUE) {
    CloseHandle(counterFile);
    counterFile = INVALID_HANDLE_VALUE;
  }
  return result;
}
