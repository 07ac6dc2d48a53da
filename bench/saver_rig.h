// The saver as the benchmarks run it: settings in a private registry file, sprite images in a
// temporary folder, a full-screen window of the headless display, and one frame at a time
// (the tick, then the paint that it asks for, as the message loop would deliver them).
#pragma once

#include "winapi.h"

#include <string>

class qvScreenSaver;

namespace bench {

// Once per process, before any other call into the platform: the headless display (the
// figures must not depend on an X server) unless onX keeps the display that $DISPLAY names, a
// private registry file and a scratch folder.
void initialiseProcess(bool onX = false);
// The scratch folder of this process (POSIX form), removed at exit.
const std::string& scratchFolder();

// The saver's graphic modes, as the settings store them.
enum class Mode : DWORD { direct3d = 0, directDraw = 1, gdi = 2 };

struct RigOptions {
  int width = 1920;
  int height = 1080;
  Mode mode = Mode::gdi;
  std::string imageFolder;  // holds defs.txt and the images it names
};

class SaverRig {
 public:
  SaverRig() = default;
  ~SaverRig() { close(); }
  SaverRig(const SaverRig&) = delete;
  SaverRig& operator=(const SaverRig&) = delete;

  // Sets the screen size, writes the settings, makes the window and starts the saver. False
  // (with why()) when any step fails.
  bool open(const RigOptions& options);
  // One frame: the saver's tick and, when it invalidated the window, its paint.
  void frame();
  // Then the messages that wait, as the message loop takes them (the display's events too).
  static void takeMessages();
  void close();

  // The composer the saver chose: "direct3d", "directdraw", "gdi" or "none".
  const char* composer() const;
  int sprites() const;
  const std::string& why() const { return why_; }
  qvScreenSaver* saver() const { return saver_; }

 private:
  HWND window_ = nullptr;
  qvScreenSaver* saver_ = nullptr;
  std::string why_;
};

// A folder of count sprites of size x size in the given formats; written once per process and
// key, then reused.
std::string spriteFolder(int count, int size, bool mixedFormats);

}  // namespace bench
