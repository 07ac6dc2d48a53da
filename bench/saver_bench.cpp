// The saver's performance against the floor of the same run: one frame per graphic mode and
// screen size, the two drawing paths of the transparent sprites, start-up, peak memory and
// heap allocations per frame. Ends with the table; --qv-report=FOLDER also writes
// FOLDER/performance.md and its plot. A few figures come from child processes of this program
// (--qv-child=...): the Windows 9x family and the first start-up are fixed once per process, and
// the peak memory is that of a whole process.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "alloc_counter.h"
#include "host/qvScreenSaver.h"
#include "imaging/PTraspBitmap.h"
#include "report.h"
#include "saver_rig.h"
#include "posix/testing.h"

// One program acts as parent and as child. The parent runs the registered benchmarks, a Collector
// copies each outcome into a Results, allocations are counted in-process, and childFigures starts
// the program again for what needs a fresh process. Children answer on standard output in lines of
// a keyword and its values, so their printf formats and the parser in childFigures must change
// together. In main the order matters: the reported Windows family, then initialiseProcess, then
// reading and removing the --qv- options, and Google Benchmark last.
extern char** environ;

namespace bench {

namespace {

// spritesBenchmark repeats 128 as a literal in its positions, so a new sprite size has to be
// carried there too.
constexpr int kSprites = 20, kSpriteSize = 128;
// The mixed folder takes five formats in turn, so twenty images make four of each. The benchmark
// name Startup/20x256-mixed spells out both numbers.
constexpr int kStartImages = 20, kStartImageSize = 256;
constexpr int kPeakFrames = 300, kAllocWarmUp = 20, kAllocFrames = 200;

// Any key but the first two means GDI, so mode2-transparentblt and mode2-mask give the same Mode;
// what sets the mask series apart is the Windows family that main reports in its processes.
Mode modeOf(const std::string& key) {
  if (key == "mode0") return Mode::direct3d;
  if (key == "mode1") return Mode::directDraw;
  return Mode::gdi;
}

// Error texts must outlive the benchmark run that reports them.
const char* keep(const std::string& text) {
  // The strings are held by pointer because a growing vector would move them, and a short string
  // keeps its characters inside the object: a c_str() handed out earlier would then dangle.
  static std::vector<std::unique_ptr<std::string>> texts;
  texts.push_back(std::make_unique<std::string>(text));
  return texts.back()->c_str();
}

void floorBenchmark(benchmark::State& state, ScreenSize size) {
  // Both buffers are allocated and zeroed before the timed loop, so the first touch of their pages
  // is not measured. At 1920x1080 each holds 2,073,600 pixels, 8,294,400 bytes.
  std::vector<std::uint32_t> a(std::size_t(size.width) * std::size_t(size.height)), b(a.size());
  for (auto _ : state) {
    std::memset(a.data(), 0x20, a.size() * 4);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}

void frameBenchmark(benchmark::State& state, Mode mode, ScreenSize size) {
  SaverRig rig;
  if (!rig.open({size.width, size.height, mode, spriteFolder(kSprites, kSpriteSize, false)})) {
    state.SkipWithError(keep(rig.why()));
    return;
  }
  // With fewer sprites a frame would cost less and look faster, so a wrong count becomes an error
  // and not a time.
  if (rig.sprites() != kSprites) {
    state.SkipWithError(keep(std::to_string(rig.sprites()) + " sprites loaded"));
    return;
  }
  for (auto _ : state) rig.frame();
  // The label records what really drew, which may differ from the mode asked for. It is read while
  // the rig is still open; after close() it would be "none".
  state.SetLabel(rig.composer());
}

// The twenty sprites drawn into a screen-sized back buffer by one of the two paths, with the
// device copies the saver's sprites keep.
void spritesBenchmark(benchmark::State& state, bool mask) {
  qvtest::setScreenSize(1920, 1080);
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC and not from a new memory DC, which starts with a 1x1 monochrome
  // bitmap and would give a monochrome back buffer.
  HBITMAP back = CreateCompatibleBitmap(screen, 1920, 1080);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, back);
  const std::string folder = spriteFolder(kSprites, kSpriteSize, false);
  std::vector<std::unique_ptr<PBitmap>> images;
  std::vector<std::unique_ptr<PTraspBitmap>> sprites;
  for (int i = 0; i < kSprites; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/sprite%02d.bmp", i);
    std::u16string path;
    // Widening byte by byte is enough because the scratch path, the folder key and the file names
    // are all ASCII.
    for (char c : folder + name) path += char16_t(c);
    PBitmap loaded(reinterpret_cast<LPCWSTR>(path.c_str()));
    images.push_back(std::make_unique<PBitmap>(loaded));
    // The moduli keep the whole sprite on the screen: sprite 6 lands at 1986 % 1792 = 194, 1182 %
    // 952 = 230. The raw pointer stays good while images grows, since only the unique_ptrs move.
    sprites.push_back(std::make_unique<PTraspBitmap>(images.back().get(),
                                                     POINT{(i * 331) % (1920 - 128), (i * 197) % (1080 - 128)}, false));
  }
  // No return here: after an error the loop over state makes no pass, and the clean-up below still
  // runs.
  if (!images[0]->handle) state.SkipWithError("the sprite images did not load");
  for (auto _ : state)
    for (auto& s : sprites) mask ? s->drawWithMask(dc, *s->bitmap) : s->drawWithTransparentBlt(dc, *s->bitmap);
  // The sprites point at the bitmaps in images, so they go first.
  sprites.clear();
  images.clear();
  // A bitmap cannot be deleted while it is selected into a DC, hence the old one goes back before
  // DeleteObject.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(back);
  ReleaseDC(nullptr, screen);
}

void startupBenchmark(benchmark::State& state) {
  const std::string folder = spriteFolder(kStartImages, kStartImageSize, true);
  for (auto _ : state) {
    SaverRig rig;
    bool ok = rig.open({1920, 1080, Mode::gdi, folder});
    // The checks and the close are kept off the clock. The destructor, which runs after timing
    // resumes, then finds nothing left to release.
    state.PauseTiming();
    if (!ok || rig.sprites() != kStartImages) {
      state.SkipWithError(keep(ok ? std::to_string(rig.sprites()) + " of the images loaded" : rig.why()));
      state.ResumeTiming();
      break;
    }
    rig.close();
    state.ResumeTiming();
  }
}

void registerFrames(const std::string& onlyKey) {
  for (const Series& f : frameSeries()) {
    // With a key, just that series is registered; without one, all but mode2-mask, which needs a
    // process that reports another Windows family.
    if (!onlyKey.empty() ? f.key != onlyKey : f.key == "mode2-mask") continue;
    for (const ScreenSize& s : screenSizes())
      benchmark::RegisterBenchmark(("Frame/" + f.key + "/" + s.name()).c_str(), frameBenchmark, modeOf(f.key), s)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
}

void registerAll() {
  for (const ScreenSize& s : screenSizes())
    benchmark::RegisterBenchmark(("Floor/" + s.name()).c_str(), floorBenchmark, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  registerFrames("");
  benchmark::RegisterBenchmark("Sprites/transparentblt", spritesBenchmark, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Sprites/mask", spritesBenchmark, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Startup/20x256-mixed", startupBenchmark)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Keeps every result; in a child, also prints each as one line for the parent to read.
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector(Results& results, bool child) : results_(results), child_(child) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // In a child, standard output is the pipe to the parent, and the console table would mix with
    // the lines it parses.
    if (!child_) ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // UseRealTime appends "/real_time" to the name; the figures are named without it.
      std::string name = r.benchmark_name();
      const std::string suffix = "/real_time";
      // "Frame/mode0/1920x1080/real_time" loses its last ten characters here.
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
      if (r.error_occurred) {
        results_.errors[name] = r.error_message;
        if (child_) std::printf("error %s %s\n", name.c_str(), r.error_message.c_str());
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        // Aggregates such as means are passed over, so they cannot replace a measured run. Wall
        // time is stored even for the Sprites benchmarks, which do not ask for UseRealTime: 2 s
        // over 400 iterations gives 0.005.
        results_.seconds[name] = r.real_accumulated_time / double(r.iterations);
        results_.labels[name] = r.report_label;
        if (child_) std::printf("result %s %.9g %s\n", name.c_str(), results_.seconds[name], r.report_label.c_str());
      }
    }
  }
  // Returning false would make the library run no benchmark, so a silent child still answers true.
  bool ReportContext(const Context& context) override { return child_ ? true : ConsoleReporter::ReportContext(context); }

 private:
  Results& results_;
  bool child_;
};

// Returns -1, leaving composer untouched, when the rig does not open. Otherwise 500 allocations
// over the 200 counted frames give 2.5.
double allocationsPerFrame(Mode mode, std::string& composer) {
  SaverRig rig;
  if (!rig.open({1920, 1080, mode, spriteFolder(kSprites, kSpriteSize, false)})) return -1;
  for (int i = 0; i < kAllocWarmUp; ++i) rig.frame();
  // Armed after the warm-up, so that buffers made once in the first frames are not spread over the
  // figure.
  armAllocationCounter();
  for (int i = 0; i < kAllocFrames; ++i) rig.frame();
  const std::uint64_t n = disarmAllocationCounter();
  composer = rig.composer();
  return double(n) / kAllocFrames;
}

// Runs this program again with the arguments; its standard output is returned and its
// resource use filled in. False when it could not run or did not exit with 0.
bool runChild(const std::vector<std::string>& args, std::string& output, rusage& usage) {
  std::vector<char*> argv;
  static std::string self = "/proc/self/exe";
  argv.push_back(self.data());
  // argv needs writable char pointers and points into these copies, which must stay unchanged
  // until posix_spawn returns.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to go, or the read loop below would never see the end of the
  // stream.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return false;
  }
  // The pipe is drained before the wait: a child blocked on a full pipe would never exit.
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(n));
  close(pipeFds[0]);
  int status = 0;
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the children ------------------------------------------------------------------------

int peakChild(const std::string& key) {
  SaverRig rig;
  if (!rig.open({1920, 1080, modeOf(key), spriteFolder(kSprites, kSpriteSize, false)})) return 1;
  for (int i = 0; i < kPeakFrames; ++i) rig.frame();
  std::printf("composer %s\n", rig.composer());
  // The high-water mark of this process's own memory: a spawned child's ru_maxrss also counts
  // the parent's resident size at the moment of the exec.
  std::ifstream status("/proc/self/status");
  // The line reads like "VmHWM:   123456 kB"; substr(6) drops the label and leaves the number with
  // its unit.
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) std::printf("peak_kb %s\n", line.substr(6).c_str());
  return 0;
}

int startupChild(const std::string& folder) {
  SaverRig rig;
  const auto start = std::chrono::steady_clock::now();
  // The time covers all of open(): settings, window, start and its three frames. The images were
  // written by the parent and are not part of it.
  const bool ok = rig.open({1920, 1080, Mode::gdi, folder});
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok || rig.sprites() != kStartImages) return 1;
  std::printf("startup %.3f\n", ms);
  return 0;
}

int maskChild(int argc, char** argv) {
  Results results;
  benchmark::Initialize(&argc, argv);
  registerFrames("mode2-mask");
  Collector collector(results, true);
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::string composer;
  std::printf("allocations %.6g\n", allocationsPerFrame(Mode::gdi, composer));
  return 0;
}

// ---- the parent --------------------------------------------------------------------------

void childFigures(Results& results) {
  rusage usage{};
  std::string out;
  if (runChild({"--qv-child=mask"}, out, usage)) {
    std::istringstream lines(out);
    std::string kind, name, label;
    while (lines >> kind) {
      if (kind == "result") {
        double seconds = 0;
        lines >> name >> seconds;
        // getline begins at the space after the number, so a label arrives as " gdi" and substr(1)
        // removes that space.
        std::getline(lines, label);
        results.seconds[name] = seconds;
        results.labels[name] = label.empty() ? label : label.substr(1);
      } else if (kind == "error") {
        lines >> name;
        std::getline(lines, label);
        results.errors[name] = label;
      } else if (kind == "allocations") {
        lines >> results.allocationsPerFrame["mode2-mask"];
      }
    }
  } else {
    results.notes += "- the mask-path process failed\n";
  }
  for (const Series& f : frameSeries()) {
    // runChild appends to its output, so the text of the previous child must be cleared.
    out.clear();
    usage = {};
    if (runChild({"--qv-child=peak", "--qv-series=" + f.key}, out, usage)) {
      std::istringstream lines(out);
      std::string kind, value;
      // Words are read in pairs: "peak_kb 123456 kB" stores 120.5625 MB, and the "kB" left without
      // a partner ends the loop. The peak line therefore has to be the child's last.
      while (lines >> kind >> value) {
        if (kind == "composer") results.peakComposer[f.key] = value;
        if (kind == "peak_kb") results.peakMegabytes[f.key] = std::stod(value) / 1024.0;
      }
    } else {
      results.notes += "- the peak-memory process of " + f.key + " failed\n";
    }
  }
  out.clear();
  // On failure coldStartMs keeps its -1 and a note is added.
  if (runChild({"--qv-child=startup", "--qv-folder=" + spriteFolder(kStartImages, kStartImageSize, true)}, out,
               usage) &&
      out.rfind("startup ", 0) == 0)
    results.coldStartMs = std::stod(out.substr(8));
  else
    results.notes += "- the first start-up process failed\n";
}

// The first match wins, and an absent option gives the same empty string as one without a value.
std::string option(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return {};
}

// Our options go before Google Benchmark sees the rest.
void removeOwnOptions(int& argc, char** argv) {
  // The program name stays and the rest is compacted in place, so each --qv- option has to be read
  // before this call.
  int kept = 1;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--qv-", 5) != 0) argv[kept++] = argv[i];
  argc = kept;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  const std::string child = option(argc, argv, "qv-child");
  // The peak child for mode2-mask needs the family as well, or it would measure the other sprite
  // path.
  if (child == "mask" || (child == "peak" && option(argc, argv, "qv-series") == "mode2-mask"))
    qvtest::setReportedWindowsFamily(qvtest::WindowsFamily::win98Me);
  initialiseProcess();
  if (child == "peak") return peakChild(option(argc, argv, "qv-series"));
  if (child == "startup") return startupChild(option(argc, argv, "qv-folder"));
  const std::string reportFolder = option(argc, argv, "qv-report");
  removeOwnOptions(argc, argv);
  if (child == "mask") return maskChild(argc, argv);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  Results results;
  Collector collector(results, false);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  for (const Series& f : frameSeries()) {
    // This process does not report the family that series needs; the mask child counts its
    // allocations.
    if (f.key == "mode2-mask") continue;
    std::string composer;
    results.allocationsPerFrame[f.key] = allocationsPerFrame(modeOf(f.key), composer);
  }
  childFigures(results);
  printTable(results);
  if (!reportFolder.empty()) {
    if (!writeReport(results, reportFolder)) {
      std::fprintf(stderr, "could not write %s/performance.md or its plot\n", reportFolder.c_str());
      return 1;
    }
    std::printf("\nWrote %s/performance.md and %s/performance-frame-cost.png\n", reportFolder.c_str(),
                reportFolder.c_str());
  }
  return 0;
}
