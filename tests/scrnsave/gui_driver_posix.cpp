// The end-to-end driver on Linux: the saver as a child process, the screen through Xlib, input
// through XTest, and private Xvfb servers for the cases that change the server itself.
#include "gui_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Drives the saver and the X server from outside, with posix_spawn and waitpid for processes and
// Xlib with XTest for the screen. Saver::start splits the arguments, adjusts the environment and
// spawns the program with standard error in a temporary file, and the returned PosixSaver then
// owns both process and file. XScreen has its own connection and calls XSync after its changes, so
// the server has handled them before the test goes on. PrivateServer starts an Xvfb and learns
// through a pipe that it is ready. A pid of -1 means no process throughout.
extern char** environ;

namespace gui {

namespace {

// Splits at white space and knows no quoting, so an argument cannot contain a space. Empty text
// gives no words, and the saver then gets no arguments.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Spawns a program with extra environment settings (NAME=value; "NAME=" alone unsets NAME) and
// standard error in a file.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
            const std::string& errorFile) {
  // Holds copies of the strings, because envp points into them until the spawn is done.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // Compares up to and including the equals sign: for "DISPLAY=:99" that is the 8 characters
    // "DISPLAY=", so a longer name that begins the same way stays.
    for (const std::string& s : settings)
      if (entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  // A bare "NAME=" has done its work by dropping the inherited entry and is not added. Settings
  // must not be empty strings, since back() needs a character.
  for (const std::string& s : settings)
    if (s.back() != '=') env.push_back(s);
  // Both arrays must end in a null pointer, and the strings behind them must not be changed or
  // moved from here on.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Done in the child, so the standard error of the tests themselves stays where it was.
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  // args[0] must be a path, because posix_spawn does not search PATH. The pid is reset on failure
  // since its value is then unspecified.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Polls until the child ends or the time is up. The result is kept in remembered because a child
// can be reaped just once; asking waitpid again would fail.
Exit waitFor(pid_t pid, DWORD milliseconds, Exit& remembered) {
  if (remembered.exited) return remembered;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      remembered.exited = true;
      remembered.bySignal = WIFSIGNALED(status);
      // A killed child keeps code -1 and sets bySignal, so a crash cannot pass for an ordinary
      // exit code.
      remembered.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return remembered;
    }
    // Tested after the poll, so a wait of 0 milliseconds still looks once.
    if (std::chrono::steady_clock::now() >= end) return remembered;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class PosixSaver final : public Saver {
 public:
  PosixSaver(pid_t pid, std::string errorFile) : pid_(pid), errorFile_(std::move(errorFile)) {}
  ~PosixSaver() override {
    // Once the child is reaped its pid may belong to another process, so nothing may be sent to it
    // any more.
    if (pid_ > 0 && !exit_.exited) {
      ::kill(pid_, SIGKILL);
      // Reaps the killed child, so that no zombie stays for the rest of the test run.
      waitFor(pid_, 5000, exit_);
    }
    std::remove(errorFile_.c_str());
  }
  Exit wait(DWORD milliseconds) override {
    // A saver that could not be spawned reports exited as false, the same as one still running.
    return pid_ > 0 ? waitFor(pid_, milliseconds, exit_) : exit_;
  }
  void signal(int number) override {
    if (pid_ > 0 && !exit_.exited) ::kill(pid_, number);
  }
  std::string errors() override {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_;
  std::string errorFile_;
  Exit exit_;
};

class XScreen final : public Screen {
 public:
  explicit XScreen(::Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {}
  ~XScreen() override {
    // Goes before XCloseDisplay, because the windows need the connection.
    for (::Window w : made_) XDestroyWindow(dpy_, w);
    XCloseDisplay(dpy_);
  }
  SIZE size() override {
    int n = DefaultScreen(dpy_);
    return {DisplayWidth(dpy_, n), DisplayHeight(dpy_, n)};
  }
  // Reads the root window, whose image includes the windows visible on top of it. The point must
  // lie on the screen, or the server answers with an error.
  COLORREF pixel(int x, int y) override {
    XImage* image = XGetImage(dpy_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return CLR_INVALID;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes red from bits 16 to 23 of the pixel, while a COLORREF keeps red in the lowest byte:
    // pixel 0x2060A0 becomes 0xA06020, which equals RGB(0x20, 0x60, 0xA0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void idle(DWORD milliseconds) override {
    XSync(dpy_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  std::uintptr_t createWindow(const RECT& r) override {
    ::Window w = XCreateSimpleWindow(dpy_, root_, r.left, r.top, unsigned(r.right - r.left),
                                     unsigned(r.bottom - r.top), 0, 0, 0xFFFFFF);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;  // placed where asked, whatever the window manager thinks
    // Must come before the map request, which is when a window manager would step in.
    XChangeWindowAttributes(dpy_, w, CWOverrideRedirect, &attrs);
    XMapRaised(dpy_, w);
    // The id is handed to another program next, so the window must exist on the server by then.
    XSync(dpy_, False);
    made_.push_back(w);
    return w;
  }
  void resizeWindow(std::uintptr_t window, int width, int height) override {
    XResizeWindow(dpy_, ::Window(window), unsigned(width), unsigned(height));
    XSync(dpy_, False);
  }
  void destroyWindow(std::uintptr_t window) override {
    XDestroyWindow(dpy_, ::Window(window));
    XSync(dpy_, False);
    // Forgotten here so that the destructor does not destroy it a second time.
    std::erase(made_, ::Window(window));
  }
  bool hasChildFilling(std::uintptr_t window) override {
    ::Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, ::Window(window), &rootReturn, &parentReturn, &children, &count))
      return false;
    XWindowAttributes outer{};
    XGetWindowAttributes(dpy_, ::Window(window), &outer);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a{};
      // A child's position is relative to its parent: in a 320x240 window the child must be
      // viewable at 0,0 and measure 320x240.
      found = XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
              a.x == 0 && a.y == 0 && a.width == outer.width && a.height == outer.height;
    }
    if (children) XFree(children);
    return found;
  }
  void pressKey() override {
    KeyCode space = XKeysymToKeycode(dpy_, XStringToKeysym("space"));
    XTestFakeKeyEvent(dpy_, space, True, CurrentTime);
    // Without the release the server would go on treating the key as held.
    XTestFakeKeyEvent(dpy_, space, False, CurrentTime);
    XSync(dpy_, False);
  }
  void click() override {
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
  }
  void moveMouse(int x, int y) override {
    // Screen -1 means the one the pointer is on; x and y are absolute.
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XSync(dpy_, False);
  }

 private:
  ::Display* dpy_;
  ::Window root_;
  std::vector<::Window> made_;
};

}  // namespace

std::unique_ptr<Saver> Saver::start(const std::string& arguments, const std::string& display,
                                    const std::string& xscreensaverWindow) {
  std::vector<std::string> argv{QV_TEST_SAVER};
  for (const std::string& w : words(arguments)) argv.push_back(w);
  std::vector<std::string> settings;
  if (display == "none")
    settings.push_back("DISPLAY=");
  else if (!display.empty())
    settings.push_back("DISPLAY=" + display);
  // Set or removed on each start, so a value inherited from the tests' environment cannot change
  // the saver's mode.
  settings.push_back(xscreensaverWindow.empty() ? "XSCREENSAVER_WINDOW="
                                                : "XSCREENSAVER_WINDOW=" + xscreensaverWindow);
  char pattern[] = "/tmp/qvsaver-stderr.XXXXXX";
  // Fills in the XXXXXX of pattern and creates the file. The descriptor is closed because the
  // child opens the file by name.
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  pid_t pid = spawn(argv, settings, pattern);
  return std::make_unique<PosixSaver>(pid, pattern);
}

std::unique_ptr<Screen> Screen::open(const std::string& display) {
  // A busy server refuses connections for a moment.
  ::Display* dpy = nullptr;
  // Up to 40 tries with 25 ms between them, so about a second of pauses before giving up with
  // null.
  for (int attempt = 0; attempt < 40 && !dpy; ++attempt) {
    dpy = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!dpy) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!dpy) return nullptr;
  return std::make_unique<XScreen>(dpy);
}

namespace {

// Taken while a live process holds the number's lock file. A server killed outright leaves its
// lock behind, and Xvfb starts on such a number: it counts as free.
bool displayTaken(const std::string& number) {
  std::FILE* lock = std::fopen(("/tmp/.X" + number + "-lock").c_str(), "r");
  if (!lock) return false;
  long holder = 0;
  const bool read = std::fscanf(lock, "%ld", &holder) == 1;
  std::fclose(lock);
  // Signal 0 sends nothing and just asks whether the process exists. Only ESRCH says it is gone;
  // EPERM means a live process of another user. A lock file that cannot be parsed counts as taken.
  return !read || holder <= 0 || ::kill(pid_t(holder), 0) == 0 || errno != ESRCH;
}

}  // namespace

PrivateServer::PrivateServer(const std::vector<std::string>& extraArguments) {
  // An explicit display number that nobody holds: letting Xvfb search disturbs the lock files
  // of the displays in use. Taken after all (a parallel run): Xvfb exits and the next is tried.
  int number = 200 + int(getpid() % 50);
  // Process 1234 starts at 234 and goes up to 283 at most. The number also moves on after each
  // continue, so a failed display is not tried again.
  for (int attempt = 0; attempt < 50 && display_.empty(); ++attempt, ++number) {
    std::string n = std::to_string(number);
    if (displayTaken(n)) continue;
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{"/usr/bin/Xvfb", ":" + n,  "-displayfd", std::to_string(fds[1]),
                                  "-screen",       "0",      "640x480x24", "-nolisten",
                                  "tcp"};
    for (const std::string& a : extraArguments) argv.push_back(a);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps the write end, which it is told about by number, and has no use for the read
    // end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy must go before the read below, or a dead Xvfb would never produce an end
    // of file and the loop would hang.
    close(fds[1]);
    // Xvfb writes the number once it accepts clients; an end of file means it gave up.
    std::string ready;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') ready += c;
    close(fds[0]);
    if (pid <= 0) continue;
    if (ready.empty()) {
      int status;
      ::kill(pid, SIGTERM);
      // Collects the failed server before the next number is tried.
      waitpid(pid, &status, 0);
      continue;
    }
    pid_ = pid;
    display_ = ":" + n;
  }
}

PrivateServer::~PrivateServer() { kill(); }

void PrivateServer::kill() {
  // Makes a second call harmless: a test may kill the server itself and the destructor calls this
  // again.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status;
  // Returns once the server is really gone, so the caller can count on its clients having lost it.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace gui
