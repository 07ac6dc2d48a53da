// Another program's window for the preview faults: it prints its X window id, destroys the
// window when a line arrives on stdin and exits at end of input.
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "foreign_window: no display\n");
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);
  std::string line;
  if (std::getline(std::cin, line)) {
    XDestroyWindow(display, window);
    XSync(display, False);
    std::printf("destroyed\n");
    std::fflush(stdout);
    while (std::getline(std::cin, line)) {
    }
  }
  XCloseDisplay(display);
  return 0;
}
