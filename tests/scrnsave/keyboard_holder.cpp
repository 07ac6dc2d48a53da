// Another program that holds the keyboard, as an open menu does: it maps a small window, grabs
// the keyboard, prints "held", and keeps the grab until its standard input ends. Keys then go
// to it, whatever window of another program would take them.
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "keyboard_holder: no display\n");
    return 1;
  }
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  // A grab needs a viewable window; a busy server may take a moment to make it one.
  int attempts = 0;
  while (XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
         GrabSuccess) {
    if (++attempts == 200) {
      std::fprintf(stderr, "keyboard_holder: the keyboard cannot be grabbed\n");
      return 1;
    }
    usleep(10000);
  }
  XSync(display, False);
  std::printf("held\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XCloseDisplay(display);
  return 0;
}
