// The screen-saver library's own parts, apart from the documented interface: the command line
// and the run of one mode. The process entry calls these; so do the library's tests.
#pragma once

#include "scrnsave.h"

#include <string>

namespace qvscrnsave {

using Text = std::basic_string<WCHAR>;

// A full-screen saver ends on a mouse move of more than this many pixels, in either direction,
// from the first position it saw: small tremors of the mouse or the desk do not end it.
constexpr int kMouseMoveThreshold = 4;

enum class Mode {
  fullScreen,      // s
  preview,         // p or l with a window; on Linux also XScreenSaver's window
  configure,       // c, optionally with a parent window; also an empty command line
  changePassword,  // a: the NT family keeps no screen-saver password, so nothing happens
  help,            // Linux: -h or --help, the usage on standard output
  version,         // Linux: --version
  invalid,         // a clear message says why
};

struct CommandLine {
  Mode mode = Mode::invalid;
  // The preview's parent (null: the desktop, as for -root), the dialog's parent, or null.
  HWND window = nullptr;
  Text error;             // for Mode::invalid
  // Linux: switches that combine with every mode (rows of switches.cpp).
  bool showFrameRate = false;  // XScreenSaver's -fps
  bool verbose = false;        // -v: the diagnostic lines on stderr
};

// Parses the command line (without the program name), as the documented switches give it: a
// letter in either case after an optional slash or hyphen; s; p or l and a window handle; c,
// optionally followed by a colon (or blanks) and a handle; a, optionally with a handle; nothing
// means c. A handle is decimal or 0x-hexadecimal, non-zero, at most 32 bits.
// On Linux also the switches of switches.cpp: XScreenSaver's forms -root and --root,
// -window-id ID and --window-id ID (or =ID), -fps or --fps anywhere on the line (the frame rate
// over the saver's frames), -v or --verbose anywhere (the diagnostic lines on stderr), and -h,
// --help and --version anywhere, which win over the rest;
// xscreensaverWindow is the XSCREENSAVER_WINDOW variable (null when unset), which names the
// window for -root and for an empty command line.
CommandLine parseCommandLine(LPCWSTR text, LPCWSTR xscreensaverWindow);

// Runs one mode and gives the program's exit code: 0 for every run; 1 after the message that
// explains an invalid command line or a handle that names no window (on Linux also on
// standard error). Help and the version go to standard output.
int run(HINSTANCE instance, const CommandLine& commandLine);

}  // namespace qvscrnsave
