// The table and docs/performance.md: every figure with its ratio to the floor of the same run
// and to its target, misses included.
#include "report.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "plot.h"

namespace bench {

namespace {

// Compared with a time of the mask path divided by the matching time of the TransparentBlt path,
// so no floor enters into it.
constexpr double kMaskTarget = 3.0;        // x the TransparentBlt path
// The target texts in rows() spell out 150 ms and 64 MB by themselves, so a new limit has to be
// entered there as well.
constexpr double kStartupTargetMs = 150;   // 20 images of 256 x 256
constexpr double kPeakTargetMb = 64;       // at 1920 x 1080
// The sections that other scripts write into performance.md, kept as they are.
struct KeptSection {
  // Both markers are searched for literally in the old document. If one is reworded here, the
  // section stored under the old wording is not found and the placeholder takes its place.
  const char* begin;
  const char* end;
  const char* placeholder;
};
// The order here is the order of the sections at the end of the document.
const KeptSection kKeptSections[] = {
    {"<!-- bench-x11: begin -->", "<!-- bench-x11: end -->",
     "Frames as users pay for them, through the X back-end: run `make bench-x11`."},
    {"<!-- bench-e2e: begin -->", "<!-- bench-e2e: end -->", "End to end: run `make bench-e2e`."},
    {"<!-- bench-photos: begin -->", "<!-- bench-photos: end -->",
     "Start-up with twenty camera photos: run `bench/photos_startup.sh`."},
    // Written by hand from profiles: where a frame's CPU goes, with the date and the load.
    {"<!-- bench-profiles: begin -->", "<!-- bench-profiles: end -->", "Profiles of the frame: none recorded."},
};

// One line of the table, already formatted. Floor rows leave target and verdict empty, since the
// floor is what the others are measured against.
struct Row {
  std::string figure, value, ratio, target, verdict;
};

// A missing figure becomes -1, and the whole report relies on that sign: scaled to milliseconds it
// is -1000, still negative, so fixed() prints "n/a" and verdict() says "not measured".
double get(const std::map<std::string, double>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? -1 : it->second;
}

std::string fixed(double v, int digits) {
  if (v < 0) return "n/a";
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// The limit itself still counts as met: 1.5 against 1.5 passes. Callers pass -1 when either side
// of a ratio is missing.
std::string verdict(double value, double limit) {
  if (value < 0) return "not measured";
  return value <= limit ? "met" : "MISSED";
}

std::string floorName(const ScreenSize& s) { return "Floor/" + s.name(); }
std::string frameName(const Series& f, const ScreenSize& s) { return "Frame/" + f.key + "/" + s.name(); }

// The composer that drew a series, when it is not the one its mode asks for.
std::string fallbackNote(const Results& r, const Series& f, const ScreenSize& s) {
  // A benchmark without a label gets no note, because nothing is known about what drew it.
  auto it = r.labels.find(frameName(f, s));
  if (it == r.labels.end()) return {};
  const std::string& drew = it->second;
  // The prefix test on "mode2" covers both GDI series, the TransparentBlt path and the mask path.
  const bool expected = (f.key == "mode0" && drew == "direct3d") || (f.key == "mode1" && drew == "directdraw") ||
                        (f.key.rfind("mode2", 0) == 0 && drew == "gdi");
  return expected ? std::string() : " (drawn by " + drew + ": the mode fell back)";
}

// Builds the rows for the console table and the document alike, so both show the same figures in
// the same order. Results that are absent give "n/a" rows, except for peak memory and allocations,
// whose rows are left out.
std::vector<Row> rows(const Results& r) {
  std::vector<Row> out;
  const ScreenSize hd{1920, 1080};
  for (const ScreenSize& s : screenSizes())
    out.push_back({"floor: memset + memcpy of a 32-bit frame, " + s.name(), fixed(get(r.seconds, floorName(s)) * 1e3, 3) + " ms",
                   "1.00", "", ""});
  for (const Series& f : frameSeries())
    for (const ScreenSize& s : screenSizes()) {
      // Each frame is set against the floor of its own screen size. With 6 ms for the frame and 4
      // ms for the floor the ratio is 1.50.
      const double t = get(r.seconds, frameName(f, s)), fl = get(r.seconds, floorName(s));
      Row row{"frame, " + f.title + ", " + s.name() + fallbackNote(r, f, s), fixed(t * 1e3, 3) + " ms",
              t > 0 && fl > 0 ? fixed(t / fl, 2) : "n/a", "", ""};
      auto error = r.errors.find(frameName(f, s));
      // The reason of the failure replaces the time, while the ratio is still worked out from
      // whatever time was recorded.
      if (error != r.errors.end()) row.value = "failed: " + error->second;
      if (f.target > 0) {
        row.target = "<= " + fixed(f.target, 1) + " x floor";
        row.verdict = verdict(t > 0 && fl > 0 ? t / fl : -1, f.target);
      } else if (f.key == "mode2-mask") {
        // The mask series has target 0 and is judged against the TransparentBlt frame of the same
        // size instead. 6 ms against 2.5 ms gives "met (2.40 x)" under the limit of 3.0.
        const double tb = get(r.seconds, "Frame/mode2-transparentblt/" + s.name());
        row.target = "<= " + fixed(kMaskTarget, 1) + " x TransparentBlt frame";
        row.verdict = (t > 0 && tb > 0 ? verdict(t / tb, kMaskTarget) : "not measured") +
                      (t > 0 && tb > 0 ? " (" + fixed(t / tb, 2) + " x)" : "");
      }
      out.push_back(row);
    }
  // From here on the ratios use the 1920x1080 floor, whatever the row measures.
  const double fl = get(r.seconds, floorName(hd));
  const double tbSprites = get(r.seconds, "Sprites/transparentblt"), maskSprites = get(r.seconds, "Sprites/mask");
  out.push_back({"20 sprites alone, TransparentBlt path, 1920x1080", fixed(tbSprites * 1e3, 3) + " ms",
                 fl > 0 && tbSprites > 0 ? fixed(tbSprites / fl, 2) : "n/a", "", ""});
  out.push_back({"20 sprites alone, mask path, 1920x1080", fixed(maskSprites * 1e3, 3) + " ms",
                 fl > 0 && maskSprites > 0 ? fixed(maskSprites / fl, 2) : "n/a",
                 "<= " + fixed(kMaskTarget, 1) + " x TransparentBlt path",
                 tbSprites > 0 && maskSprites > 0
                     ? verdict(maskSprites / tbSprites, kMaskTarget) + " (" + fixed(maskSprites / tbSprites, 2) + " x)"
                     : "not measured"});
  // Milliseconds, unlike the other times taken from the map, so the ratio divides by 1e3 again:
  // 120 ms over a floor of 0.004 s is 30.0. A missing time becomes -1000 and reads as not
  // measured.
  const double warm = get(r.seconds, "Startup/20x256-mixed") * 1e3;
  out.push_back({"start-up, 20 images of 256x256 (BMP 24/32, PNG, JPEG, TIFF), 1920x1080", fixed(warm, 1) + " ms",
                 fl > 0 && warm > 0 ? fixed(warm / 1e3 / fl, 1) : "n/a", "<= 150 ms", verdict(warm, kStartupTargetMs)});
  out.push_back({"start-up as above, the first one of a fresh process", fixed(r.coldStartMs, 1) + " ms",
                 fl > 0 && r.coldStartMs > 0 ? fixed(r.coldStartMs / 1e3 / fl, 1) : "n/a", "<= 150 ms",
                 verdict(r.coldStartMs, kStartupTargetMs)});
  // The floor's own memory: the two frames it writes.
  const double floorMb = 2.0 * 1920 * 1080 * 4 / (1024.0 * 1024.0);
  // Walking the series rather than the map keeps the table's order; a key that is not in
  // frameSeries() would not be shown.
  for (const Series& f : frameSeries()) {
    auto it = r.peakMegabytes.find(f.key);
    if (it == r.peakMegabytes.end()) continue;
    std::string drew = r.peakComposer.count(f.key) ? r.peakComposer.at(f.key) : "?";
    out.push_back({"peak memory (resident high-water mark of a process), " + f.title + " run, 1920x1080, drawn by " + drew,
                   fixed(it->second, 1) + " MB", fixed(it->second / floorMb, 1) + " (of the floor's 15.8 MB)",
                   "<= 64 MB", verdict(it->second, kPeakTargetMb)});
  }
  for (const Series& f : frameSeries()) {
    auto it = r.allocationsPerFrame.find(f.key);
    if (it == r.allocationsPerFrame.end()) continue;
    // The verdict tests the unrounded number, so an average of 0.004 prints as "0.00" and is still
    // MISSED.
    out.push_back({"heap allocations per frame in the steady state, " + f.title, fixed(it->second, 2), "", "0",
                   it->second == 0 ? "met" : "MISSED"});
  }
  return out;
}

std::string machine() {
  std::ifstream cpu("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpu, line))
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the blank after it. The first processor's entry is enough, hence the
      // break.
      model = line.substr(line.find(':') + 2);
      break;
    }
  // The first field of this file is the load average over the last minute, read when the document
  // is being written.
  std::ifstream load("/proc/loadavg");
  std::string l1;
  load >> l1;
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " logical processors, load average " +
         l1 + " at the end of the run";
}

std::string today() {
  std::time_t now = std::time(nullptr);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M", std::localtime(&now));
  return b;
}

// Returns the section with its markers, in both outcomes, so that the next run can find it again.
// An absent or reversed pair gives the placeholder between fresh markers.
std::string keptSection(const std::string& text, const KeptSection& kept) {
  auto begin = text.find(kept.begin), end = text.find(kept.end);
  if (begin == std::string::npos || end == std::string::npos || end < begin)
    return std::string(kept.begin) + "\n" + kept.placeholder + "\n" + kept.end;
  // The length reaches past the end marker: with begin at 100, end at 250 and a marker of 23
  // characters, 173 characters are copied.
  return text.substr(begin, end + std::string(kept.end).size() - begin);
}

}  // namespace

const std::vector<ScreenSize>& screenSizes() {
  static const std::vector<ScreenSize> sizes = {{1280, 720}, {1920, 1080}, {3840, 2160}};
  return sizes;
}

// The keys are part of the benchmark names and are also compared literally in fallbackNote() and
// rows(), so renaming one means changing those places too.
const std::vector<Series>& frameSeries() {
  static const std::vector<Series> series = {
      {"mode2-transparentblt", "mode 2 (GDI), TransparentBlt path", 1.5},
      {"mode2-mask", "mode 2 (GDI), mask path (Windows 9x)", 0},
      {"mode1", "mode 1 (DirectDraw)", 1.5},
      {"mode0", "mode 0 (Direct3D)", 3.0},
  };
  return series;
}

void printTable(const Results& results) {
  std::vector<Row> all = rows(results);
  // The widest figure sets the first column for the heading and all rows.
  std::size_t w = 0;
  for (const Row& r : all) w = std::max(w, r.figure.size());
  std::printf("\n%-*s  %18s  %10s  %-34s %s\n", int(w), "figure", "value", "x floor", "target", "verdict");
  for (const Row& r : all)
    std::printf("%-*s  %18s  %10s  %-34s %s\n", int(w), r.figure.c_str(), r.value.c_str(), r.ratio.c_str(),
                r.target.c_str(), r.verdict.c_str());
  if (!results.notes.empty()) std::printf("\nNotes:\n%s", results.notes.c_str());
}

// Draws the plot first, then reads the old document, then overwrites it. If the plot fails the
// document is still written, without the image link, and the result is false.
bool writeReport(const Results& results, const std::string& folder) {
  const std::string mdPath = folder + "/performance.md", pngName = "performance-frame-cost.png";
  std::vector<PlotLine> lines;
  PlotLine floorLine{"floor (memset + memcpy)", {}, {}, true};
  for (const ScreenSize& s : screenSizes()) {
    // Megapixels, for example 2.0736 for 1920x1080. The cast makes the product a double.
    floorLine.x.push_back(s.width * double(s.height) / 1e6);
    floorLine.y.push_back(get(results.seconds, floorName(s)) * 1e3);
  }
  lines.push_back(floorLine);
  for (const Series& f : frameSeries()) {
    PlotLine l{f.title, {}, {}, false};
    for (const ScreenSize& s : screenSizes()) {
      l.x.push_back(s.width * double(s.height) / 1e6);
      const double t = get(results.seconds, frameName(f, s));
      // A negative y tells the plot to leave the point out, so a size that was not measured makes
      // no false zero.
      l.y.push_back(t > 0 ? t * 1e3 : -1);
    }
    if (!f.title.empty()) lines.push_back(l);
  }
  const bool plotted = writePlot(folder + "/" + pngName, "One frame with 20 sprites of 128x128", lines);

  // The old text must be in memory before the output stream below opens, because opening it
  // empties the file. With no earlier document this stays empty and every kept section gets its
  // placeholder.
  std::string previous;
  {
    std::ifstream in(mdPath);
    std::stringstream all;
    all << in.rdbuf();
    previous = all.str();
  }
  std::ofstream md(mdPath);
  md << "# Performance\n\n"
     << "Written by `make bench` (bench/saver_bench.cpp) on " << today() << ": " << machine() << ".\n"
     << "Every time is a ratio to the floor measured in the same run: a memset plus a memcpy of one\n"
     << "32-bit frame of the screen size. A frame is the saver's tick, its composer and the present to a\n"
     << "full-screen window of the headless display, with 20 sprites of 128x128 (a fifth of each is\n"
     << "the key colour) moving under their motion laws. The mask path is the Windows 95/98/Me\n"
     << "drawing, measured in a second process that reports that family. Memory is the resident\n"
     << "high-water mark (VmHWM) of a process that starts the saver and draws 300 frames; allocations are\n"
     << "counted by replacing malloc and its relatives in the benchmark program, over 200 frames\n"
     << "after 20 frames of warm-up. The machine is shared: figures of one run move by some percent.\n"
     << "What a user pays, through the X back-end with the X server's CPU, is in the section of\n"
     << "`make bench-x11` below.\n\n"
     << "| figure | value | x floor | target | verdict |\n|---|---:|---:|---|---|\n";
  for (const Row& r : rows(results))
    md << "| " << r.figure << " | " << r.value << " | " << r.ratio << " | " << r.target << " | " << r.verdict << " |\n";
  if (!results.notes.empty()) md << "\nNotes of the run:\n\n" << results.notes;
  if (plotted) md << "\n![Frame cost against screen size, per mode](" << pngName << ")\n";
  // Only the text between these markers survives a run; anything else added to the document by
  // hand is replaced.
  for (const KeptSection& kept : kKeptSections) md << "\n" << keptSection(previous, kept) << "\n";
  return bool(md) && plotted;
}

}  // namespace bench
