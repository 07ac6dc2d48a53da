// The harnesses' shared parts: the in-memory input file, the scratch folder, the drawing DC
// and the image budget.
#include "harness.h"

#include "posix/testing.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfuzz {

namespace {

// Runs during static initialization, so the budget of 1,048,576 pixels is in force before the
// first input is decoded. The variable exists only for this side effect.
[[maybe_unused]] const bool budgetSet = [] {
  qvtest::setImagePixelBudget(kPixelBudget);
  return true;
}();

struct InputFile {
  int fd = memfd_create("qvfuzz-input", MFD_CLOEXEC);
  std::u16string path;
  InputFile() {
    if (fd < 0) fail("no memory file");
    // Opening this path gives a loader a file offset of its own, starting at 0. The path is plain
    // ASCII, so widening it character by character yields valid UTF-16.
    const std::string narrow = "/proc/self/fd/" + std::to_string(fd);
    path.assign(narrow.begin(), narrow.end());
  }
};

const char* scratchRoot() {
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// qvfuzz.<pid>.<random> of a process that is gone.
bool orphaned(const std::string& name) {
  if (name.rfind("qvfuzz.", 0) != 0) return false;
  // The 7 skips the prefix "qvfuzz.". For "qvfuzz.123.456" the dot is found at index 10, and
  // strtol must stop exactly there, giving pid 123.
  const std::size_t dot = name.find('.', 7);
  if (dot == std::string::npos) return false;
  char* end = nullptr;
  const long pid = std::strtol(name.c_str() + 7, &end, 10);
  // Zero and negative numbers must not reach kill, where they mean process groups instead of one
  // process.
  if (end != name.c_str() + dot || pid <= 0) return false;
  // Signal 0 delivers nothing and only tests for existence. A live process of another user fails
  // with EPERM, not ESRCH, so its folder is kept.
  return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

struct Scratch {
  std::string folder;
  Scratch() {
    const std::filesystem::path root = scratchRoot();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
      if (orphaned(entry.path().filename().string())) std::filesystem::remove_all(entry, ignored);
    std::random_device random;
    const std::filesystem::path mine =
        root / ("qvfuzz." + std::to_string(getpid()) + "." + std::to_string(random()));
    // The result is also false when the folder already exists, so two processes never share one.
    if (!std::filesystem::create_directory(mine, ignored)) fail("no scratch folder");
    folder = mine.string();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

std::u16string writeInput(const std::uint8_t* data, std::size_t size) {
  static InputFile file;
  // Without this, an input shorter than the last one would keep the old tail.
  if (ftruncate(file.fd, 0) != 0) fail("cannot empty the memory file");
  std::size_t done = 0;
  // pwrite may accept only part of the data, so the loop resumes at the offset reached. An empty
  // input skips it and leaves an empty file.
  while (done < size) {
    const ssize_t wrote = pwrite(file.fd, data + done, size - done, off_t(done));
    if (wrote <= 0) fail("cannot write the memory file");
    done += std::size_t(wrote);
  }
  return file.path;
}

const std::string& scratchFolder() {
  static Scratch instance;
  return instance.folder;
}

HDC drawingDC() {
  // The bitmap stays selected for the life of the process. Harnesses call this before their first
  // gdiObjects(), so that the DC and bitmap are already in the count they compare with.
  static HDC dc = [] {
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = 48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !target) fail("no drawing DC");
    SelectObject(memory, target);
    SetStretchBltMode(memory, COLORONCOLOR);  // as the saver draws its sprites
    return memory;
  }();
  return dc;
}

DWORD gdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

DcState dcState(HDC dc) {
  // The handles are only borrowed for comparison. A field added here also needs a line in
  // operator==, or its changes go unnoticed.
  DcState s{};
  s.pen = GetCurrentObject(dc, OBJ_PEN);
  s.brush = GetCurrentObject(dc, OBJ_BRUSH);
  s.font = GetCurrentObject(dc, OBJ_FONT);
  s.bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  s.mapMode = GetMapMode(dc);
  s.bkMode = GetBkMode(dc);
  s.fillMode = GetPolyFillMode(dc);
  s.text = GetTextColor(dc);
  s.background = GetBkColor(dc);
  s.align = GetTextAlign(dc);
  GetWindowOrgEx(dc, &s.windowOrigin);
  GetViewportOrgEx(dc, &s.viewportOrigin);
  return s;
}

bool operator==(const DcState& a, const DcState& b) {
  return a.pen == b.pen && a.brush == b.brush && a.font == b.font && a.bitmap == b.bitmap &&
         a.mapMode == b.mapMode && a.bkMode == b.bkMode && a.fillMode == b.fillMode &&
         a.text == b.text && a.background == b.background && a.align == b.align &&
         a.windowOrigin.x == b.windowOrigin.x && a.windowOrigin.y == b.windowOrigin.y &&
         a.viewportOrigin.x == b.viewportOrigin.x && a.viewportOrigin.y == b.viewportOrigin.y;
}

// fontconfig keeps its configuration and the patterns that cairo's toy fonts resolve for the
// life of the process, and cairo the first fonts it scales (the same 648 bytes after one run
// or fifty of the same text), which LeakSanitizer would report. libheif's AV1 decoder (1.15)
// loses the 40-byte data wrapper it made in dav1d when the data is refused, a leak of that
// library that our calls cannot avoid.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libdav1d.so\n";
}

void fail(const char* what) {
  std::fprintf(stderr, "qvfuzz: %s\n", what);
  // abort runs no static destructors, so a scratch folder outlives a failure until a later process
  // sweeps it.
  std::abort();
}

}  // namespace qvfuzz
