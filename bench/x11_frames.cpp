// Frames priced as users pay for them: the saver full-screen on the Xvfb that x11_frames.sh
// starts, each graphic mode's frames presented through the real X back-end (MIT-SHM) and paced
// at the system tick, as the saver's timer paces them, so that caches are as cold as in use. The
// CPU of this process and of the X server is counted per frame. The floor is measured the same
// way: a paced fill and copy of one frame and an XShmPutImage of it. The cases take turns over
// the repetitions; the table gives the median of each figure and its spread (lowest-highest).
// Usage: x11_frames --xvfb-pid=PID [--frames=N] [--repetitions=N] [--sprite-size=N] [--markdown=FILE]
//        x11_frames --write-sprites=FOLDER [--sprite-size=N]: only writes the sprites and their
//        defs.txt, for x11_frames.sh to run the program itself on them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "posix/display/reply_counter.h"
#include "sample_images.h"
#include "saver_rig.h"

namespace bench {

namespace {

constexpr int kSprites = 20;
constexpr int kWarmUpFrames = 16;
constexpr long kTickNs = 15'625'000;  // the system tick on which the saver's timer fires

std::int64_t nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Nanoseconds on the CPU of every thread of the process, from the scheduler.
std::int64_t cpuNs(const std::string& pid) {
  std::int64_t total = 0;
  const std::string tasks = "/proc/" + pid + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

long voluntarySwitches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

// Wakes at the ticks of the system clock; a frame that overran waits for the next tick.
class Pacer {
 public:
  Pacer() : next_(nowNs()) {}
  void wait() {
    next_ += kTickNs;
    const std::int64_t now = nowNs();
    if (next_ < now) next_ += (now - next_ + kTickNs - 1) / kTickNs * kTickNs;
    timespec t{time_t(next_ / 1'000'000'000), long(next_ % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
  }

 private:
  std::int64_t next_;
};

struct Sample {
  double saverMs = 0;      // CPU of this process per frame
  double serverMs = 0;     // CPU of the X server per frame
  double switchesPerS = 0;  // voluntary context switches of this process a second
  double framesPerS = 0;    // frames presented a second: fewer than the tick's when frames overrun
  double repliesPerFrame = 0;
};

Sample measure(const std::function<void()>& frame, int frames, const std::string& xvfb) {
  Pacer pacer;
  for (int i = 0; i < kWarmUpFrames; ++i) {
    frame();
    pacer.wait();
  }
  const std::int64_t c0 = cpuNs("self"), x0 = cpuNs(xvfb), t0 = nowNs();
  const long v0 = voluntarySwitches();
  const std::uint64_t r0 = qvtest::xRepliesAwaited();
  for (int i = 0; i < frames; ++i) {
    frame();
    pacer.wait();
  }
  const std::int64_t c1 = cpuNs("self"), x1 = cpuNs(xvfb), t1 = nowNs();
  Sample s;
  s.saverMs = double(c1 - c0) / 1e6 / frames;
  s.serverMs = double(x1 - x0) / 1e6 / frames;
  s.switchesPerS = double(voluntarySwitches() - v0) / (double(t1 - t0) / 1e9);
  s.framesPerS = frames / (double(t1 - t0) / 1e9);
  s.repliesPerFrame = double(qvtest::xRepliesAwaited() - r0) / frames;
  return s;
}

// The floor: a full-screen window of its own connection, a fill of a frame, its copy into a
// shared-memory image and the put of that image, flushed and never waited for, as the
// back-end sends a frame.
class FloorFrame {
 public:
  bool open() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_ || !XShmQueryExtension(dpy_)) return false;
    const int screen = DefaultScreen(dpy_);
    width_ = DisplayWidth(dpy_, screen);
    height_ = DisplayHeight(dpy_, screen);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    a.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(dpy_, RootWindow(dpy_, screen), 0, 0, unsigned(width_), unsigned(height_), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
    image_ = XShmCreateImage(dpy_, DefaultVisual(dpy_, screen), unsigned(DefaultDepth(dpy_, screen)), ZPixmap,
                             nullptr, &shm_, unsigned(width_), unsigned(height_));
    if (!image_ || image_->bits_per_pixel != 32) return false;
    const std::size_t bytes = std::size_t(image_->bytes_per_line) * std::size_t(height_);
    shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return false;
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    if (!XShmAttach(dpy_, &shm_)) return false;
    XSync(dpy_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    back_.assign(bytes / 4, 0);
    return true;
  }
  void show(bool shown) {
    if (shown) {
      XMapRaised(dpy_, window_);
      XEvent e;
      do XWindowEvent(dpy_, window_, StructureNotifyMask, &e);
      while (e.type != MapNotify);
    } else {
      XUnmapWindow(dpy_, window_);
    }
    XSync(dpy_, False);
  }
  void frame() {
    std::memset(back_.data(), int(++shade_ & 0x3F), back_.size() * 4);
    std::memcpy(image_->data, back_.data(), back_.size() * 4);
    XShmPutImage(dpy_, window_, DefaultGC(dpy_, DefaultScreen(dpy_)), image_, 0, 0, 0, 0, unsigned(width_),
                 unsigned(height_), False);
    XFlush(dpy_);
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  ::Display* dpy_ = nullptr;
  ::Window window_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  std::vector<std::uint32_t> back_;
  int width_ = 0, height_ = 0;
  unsigned shade_ = 0;
};

struct Case {
  const char* title;
  const char* composer;  // null: the floor
  Mode mode;
  std::vector<Sample> samples;
  std::string error;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figure {
  double median, low, high;
};

Figure figure(const std::vector<Sample>& samples, double Sample::*field) {
  std::vector<double> v;
  for (const Sample& s : samples) v.push_back(s.*field);
  return {median(v), v.empty() ? 0 : *std::min_element(v.begin(), v.end()),
          v.empty() ? 0 : *std::max_element(v.begin(), v.end())};
}

Figure total(const std::vector<Sample>& samples) {
  std::vector<Sample> sums = samples;
  for (Sample& s : sums) s.saverMs += s.serverMs;
  return figure(sums, &Sample::saverMs);
}

std::string shown(const Figure& f, const char* format) {
  char b[96];
  std::string m(format), spread = m + " (" + format + "-" + format + ")";
  std::snprintf(b, sizeof b, spread.c_str(), f.median, f.low, f.high);
  return b;
}

std::string ratio(double a, double b) {
  if (b <= 0) return "n/a";
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", a / b);
  return t;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  std::string xvfb, markdown, spritesTo;
  int frames = 128, repetitions = 5, spriteSize = 128;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      const std::size_t n = std::strlen(name);
      return a.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("--xvfb-pid=")) xvfb = v;
    else if (const char* v = value("--frames=")) frames = std::max(1, std::atoi(v));
    else if (const char* v = value("--repetitions=")) repetitions = std::max(1, std::atoi(v));
    else if (const char* v = value("--sprite-size=")) spriteSize = std::clamp(std::atoi(v), 8, 4096);
    else if (const char* v = value("--markdown=")) markdown = v;
    else if (const char* v = value("--write-sprites=")) spritesTo = v;
    else {
      std::fprintf(stderr, "x11_frames: unknown argument \"%s\"\n", argv[i]);
      return 2;
    }
  }
  if (!spritesTo.empty()) return writeSpriteSet(spritesTo, kSprites, spriteSize, {ImageFormat::bmp24}).empty() ? 1 : 0;
  if (xvfb.empty() || cpuNs(xvfb) < 0) {
    std::fprintf(stderr, "x11_frames: --xvfb-pid must name the running X server\n");
    return 2;
  }
  initialiseProcess(true);
  FloorFrame floor;
  if (!floor.open()) {
    std::fprintf(stderr, "x11_frames: no 32-bit MIT-SHM image on $DISPLAY\n");
    return 1;
  }
  const std::string images = spriteFolder(kSprites, spriteSize, false);
  std::vector<Case> cases = {{"floor: fill + copy + XShmPutImage of a frame", nullptr, Mode::gdi, {}, {}},
                             {"mode 2 (GDI)", "gdi", Mode::gdi, {}, {}},
                             {"mode 1 (DirectDraw)", "directdraw", Mode::directDraw, {}, {}},
                             {"mode 0 (Direct3D)", "direct3d", Mode::direct3d, {}, {}}};
  for (int rep = 0; rep < repetitions; ++rep) {
    for (Case& c : cases) {
      if (!c.error.empty()) continue;
      if (!c.composer) {
        floor.show(true);
        c.samples.push_back(measure([&] { floor.frame(); }, frames, xvfb));
        floor.show(false);
        continue;
      }
      SaverRig rig;
      RigOptions options;
      options.width = floor.width();
      options.height = floor.height();
      options.mode = c.mode;
      options.imageFolder = images;
      if (!rig.open(options)) {
        c.error = rig.why();
        continue;
      }
      if (std::strcmp(rig.composer(), c.composer) != 0 || rig.sprites() != kSprites) {
        c.error = std::string("drawn by ") + rig.composer() + " with " + std::to_string(rig.sprites()) + " sprites";
        continue;
      }
      c.samples.push_back(measure(
          [&] {
            rig.frame();
            SaverRig::takeMessages();
          },
          frames, xvfb));
    }
  }

  const Case& base = cases[0];
  const Figure floorTotal = total(base.samples);
  const Figure gdiTotal = total(cases[1].samples);
  char heading[200];
  std::snprintf(heading, sizeof heading,
                "### %dx%d, %d sprites of %dx%d, %d repetitions of %d frames paced at %.3f ms\n\n", floor.width(),
                floor.height(), kSprites, spriteSize, spriteSize, repetitions, frames, kTickNs / 1e6);
  std::string table = heading;
  table +=
      "| case | frames a second | saver CPU ms per frame | X server CPU ms per frame | both | both x floor | "
      "both x mode 2 | voluntary switches a second | X replies per frame |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const Case& c : cases) {
    if (!c.error.empty() || c.samples.empty()) {
      table += "| " + std::string(c.title) + " | not measured: " + c.error + " | | | | | | | |\n";
      continue;
    }
    const Figure saver = figure(c.samples, &Sample::saverMs), server = figure(c.samples, &Sample::serverMs),
                 both = total(c.samples), switches = figure(c.samples, &Sample::switchesPerS),
                 replies = figure(c.samples, &Sample::repliesPerFrame),
                 rate = figure(c.samples, &Sample::framesPerS);
    table += "| " + std::string(c.title) + " | " + shown(rate, "%.1f") + " | " + shown(saver, "%.3f") + " | " +
             shown(server, "%.3f") + " | " + shown(both, "%.3f") + " | " + ratio(both.median, floorTotal.median) + " | " +
             (c.composer ? ratio(both.median, gdiTotal.median) : std::string()) + " | " +
             shown(switches, "%.0f") + " | " + shown(replies, "%.2f") + " |\n";
  }
  std::fputs(table.c_str(), stdout);
  if (!markdown.empty()) {
    std::ofstream out(markdown, std::ios::app);
    out << table << "\n";
    if (!out) return 1;
  }
  for (const Case& c : cases)
    if (!c.error.empty()) return 1;
  return 0;
}
