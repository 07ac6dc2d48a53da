// The GDI frame path against the floor of DESIGN.md (a memset plus a memcpy of one 1920x1080
// 32-bit frame), measured in the same run: BitBlt SRCCOPY of the frame and TransparentBlt of
// twenty 128x128 sprites, as the saver's GDI composer and sprites do them; the steps of the
// monochrome-mask drawing one by one.
#include "winapi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSprite = 128, kSprites = 20;
constexpr COLORREF kKey = RGB(255, 0, 255);

struct Frame {
  HDC screen = GetDC(nullptr);
  HDC window;  // stands in for the window: a 32-bit DIB section
  HBITMAP windowBitmap;
  HDC back;  // the back buffer: a bitmap compatible with the screen
  HBITMAP backBitmap;
  HBITMAP sprite;  // a sprite's private copy: a device bitmap, a third of it key colour
  HGDIOBJ oldWindow, oldBack;

  Frame() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    windowBitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    window = CreateCompatibleDC(screen);
    oldWindow = SelectObject(window, windowBitmap);
    backBitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    back = CreateCompatibleDC(screen);
    oldBack = SelectObject(back, backBitmap);
    std::vector<std::uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x)
        pixels[std::size_t(y) * kSprite + x] =
            (x + y) % 3 == 0 ? 0x00FF00FFu : std::uint32_t(0x00102030 + x * 0x10101 + y);
    sprite = CreateBitmap(kSprite, kSprite, 1, 32, pixels.data());
  }
  ~Frame() {
    SelectObject(window, oldWindow);
    SelectObject(back, oldBack);
    DeleteDC(window);
    DeleteDC(back);
    DeleteObject(windowBitmap);
    DeleteObject(backBitmap);
    DeleteObject(sprite);
    ReleaseDC(nullptr, screen);
  }

  // One sprite as the saver's transparent bitmap draws it: its own memory DC, the key from
  // the top-left pixel, one TransparentBlt.
  void drawSprite(int i) {
    HDC dc = CreateCompatibleDC(back);
    HGDIOBJ old = SelectObject(dc, sprite);
    COLORREF key = GetPixel(dc, 0, 0);
    TransparentBlt(back, (i * 331) % (kWidth - kSprite), (i * 197) % (kHeight - kSprite), kSprite,
                   kSprite, dc, 0, 0, kSprite, kSprite, key);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

void BM_Floor_MemsetAndMemcpy(benchmark::State& state) {
  std::vector<std::uint32_t> a(std::size_t(kWidth) * kHeight), b(a.size());
  for (auto _ : state) {
    std::memset(a.data(), 0x20, a.size() * 4);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_MemsetAndMemcpy);

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint32_t> a(std::size_t(kWidth) * kHeight, 0x20), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy);

void BM_BitBltFrame(benchmark::State& state) {
  Frame f;
  for (auto _ : state) BitBlt(f.window, 0, 0, kWidth, kHeight, f.back, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBltFrame);

void BM_TransparentBltSprites(benchmark::State& state) {
  Frame f;
  for (auto _ : state)
    for (int i = 0; i < kSprites; ++i) f.drawSprite(i);
}
BENCHMARK(BM_TransparentBltSprites);

void BM_BitBltAndSprites(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) f.drawSprite(i);
    BitBlt(f.window, 0, 0, kWidth, kHeight, f.back, 0, 0, SRCCOPY);
  }
}
BENCHMARK(BM_BitBltAndSprites);

// The whole GDI frame of the saver: background fill, sprites, copy to the window.
void BM_SaverFrame(benchmark::State& state) {
  Frame f;
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    COLORREF old = SetBkColor(f.back, RGB(20, 30, 40));
    ExtTextOutW(f.back, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    SetBkColor(f.back, old);
    for (int i = 0; i < kSprites; ++i) f.drawSprite(i);
    BitBlt(f.window, 0, 0, kWidth, kHeight, f.back, 0, 0, SRCCOPY);
  }
}
BENCHMARK(BM_SaverFrame);

// The steps of the monochrome-mask drawing on one 128x128 sprite, each alone: they show which
// of the blits the mask path spends its time in. Argument: the step (see kMaskSteps).
const char* const kMaskSteps[] = {"create+delete 3 bitmaps", "copy 8888", "8888 to mono",
                                  "SRCAND mono to 8888",     "DSTINVERT mono", "SRCPAINT 8888"};
void BM_MaskStep(benchmark::State& state) {
  Frame f;
  const int step = int(state.range(0));
  state.SetLabel(kMaskSteps[step]);
  HDC a = CreateCompatibleDC(f.back), m = CreateCompatibleDC(f.back), b = CreateCompatibleDC(f.back);
  HBITMAP work = CreateCompatibleBitmap(f.back, kSprite, kSprite);
  HBITMAP mask = CreateBitmap(kSprite, kSprite, 1, 1, nullptr);
  HGDIOBJ oldA = SelectObject(a, f.sprite), oldM = SelectObject(m, mask), oldB = SelectObject(b, work);
  SetBkColor(a, kKey);
  for (auto _ : state) {
    switch (step) {
      case 0: {
        HBITMAP x = CreateCompatibleBitmap(f.back, kSprite, kSprite);
        HBITMAP y = CreateCompatibleBitmap(f.back, kSprite, kSprite);
        HBITMAP z = CreateBitmap(kSprite, kSprite, 1, 1, nullptr);
        DeleteObject(z);
        DeleteObject(y);
        DeleteObject(x);
        break;
      }
      case 1: BitBlt(b, 0, 0, kSprite, kSprite, a, 0, 0, SRCCOPY); break;
      case 2: BitBlt(m, 0, 0, kSprite, kSprite, a, 0, 0, SRCCOPY); break;
      case 3: BitBlt(b, 0, 0, kSprite, kSprite, m, 0, 0, SRCAND); break;
      case 4: BitBlt(m, 0, 0, kSprite, kSprite, m, 0, 0, DSTINVERT); break;
      case 5: BitBlt(b, 0, 0, kSprite, kSprite, a, 0, 0, SRCPAINT); break;
    }
  }
  SelectObject(a, oldA);
  SelectObject(m, oldM);
  SelectObject(b, oldB);
  DeleteObject(work);
  DeleteObject(mask);
  DeleteDC(a);
  DeleteDC(m);
  DeleteDC(b);
}
BENCHMARK(BM_MaskStep)->DenseRange(0, 5);

// Prints the usual table, then each result as a ratio to the floor and to one memcpy.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds_[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double floor = seconds_["BM_Floor_MemsetAndMemcpy"];
    const double memcpy = seconds_["BM_Memcpy"];
    if (floor <= 0 || memcpy <= 0) return;
    std::printf("\n%-28s %12s %14s %14s\n", "", "ms", "x floor", "x memcpy");
    for (const auto& [name, s] : seconds_)
      std::printf("%-28s %12.3f %14.2f %14.2f\n", name.c_str(), s * 1e3, s / floor, s / memcpy);
    std::printf("\ntarget: BM_BitBltAndSprites within 1.5 x memcpy of the frame\n");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
