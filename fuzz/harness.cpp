// The scratch file and drawing DC of the loader harnesses.
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qvfuzz {

namespace {

struct Scratch {
  std::filesystem::path folder;
  Scratch() {
    char pattern[] = "/tmp/qvfuzz.XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    folder = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

}  // namespace

std::u16string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
  const std::filesystem::path file = scratch().folder / (std::string("input") + extension);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fail("cannot write the scratch file");
  }
  const std::string narrow = file.string();
  return std::u16string(narrow.begin(), narrow.end());  // the folder name is ASCII
}

HDC drawingDC() {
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

// fontconfig keeps its configuration and the patterns that cairo's toy fonts resolve for the
// life of the process, which LeakSanitizer would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void fail(const char* what) {
  std::fprintf(stderr, "qvfuzz: %s\n", what);
  std::abort();
}

}  // namespace qvfuzz
