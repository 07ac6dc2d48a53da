// The Direct3D 9 frame against the floor of DESIGN.md (a memset plus a memcpy of one 1920x1080
// 32-bit frame), measured in the same run: Clear, twenty 128x128 sprites scaled up to 1.8 and
// blended SRCALPHA / INVSRCALPHA, and Present to a window of the headless display.
#include "winapi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The scale in frame() divides by kSprites - 1, so kSprites must stay at least 2.
constexpr int kWidth = 1920, kHeight = 1080, kSprite = 128, kSprites = 20;

// The order and types of the fields must match the FVF flags set in frame(): XYZRHW, then DIFFUSE,
// then one pair of texture coordinates. The size of the struct is the stride of the draw call.
struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float tu, tv;
};

// Shared by RatioReporter, which fills it while the benchmarks run, and main, which reads it
// afterwards. The keys are full benchmark names.
std::map<std::string, double>& timings() {
  static std::map<std::string, double> t;
  return t;
}

// Each buffer holds 1920 * 1080 * 4 = 8,294,400 bytes and is allocated before the timed loop.
// Nothing reads b, so without the two calls after the copy the compiler could drop the writes.
void BM_Floor(benchmark::State& state) {
  std::vector<std::uint32_t> a(std::size_t(kWidth) * kHeight), b(a.size());
  for (auto _ : state) {
    std::memset(a.data(), int(state.iterations() & 0xFF), a.size() * 4);
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

struct Scene {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::vector<IDirect3DTexture9*> textures;

  Scene() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEXT("qvD3D9Bench");
    RegisterClassW(&wc);
    window = CreateWindowExW(0, TEXT("qvD3D9Bench"), TEXT("bench"), WS_POPUP | WS_VISIBLE, 0, 0,
                             kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = FALSE;
    // A failure leaves device null and textures empty, which BM_Frame checks before it calls
    // frame(). The destructor still cleans up what was made up to here.
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
      return;
    for (int k = 0; k < kSprites; ++k) {
      IDirect3DTexture9* t = nullptr;
      device->CreateTexture(kSprite, kSprite, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
      D3DLOCKED_RECT r{};
      t->LockRect(0, &r, nullptr, 0);
      // The largest colour sum, at x = y = 127, is 0x8FA02E, so it never carries into the alpha
      // byte and the alpha stays 0x7F. Adding k shifts the diagonal pattern from one texture to
      // the next.
      for (int y = 0; y < kSprite; ++y) {
        // Pitch is in bytes and may exceed the 512 bytes of a row, so the step is taken on a BYTE
        // pointer before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch);
        // A third transparent (the key colour), the rest at the saver's default opacity.
        for (int x = 0; x < kSprite; ++x)
          row[x] = (x + y + k) % 3 == 0 ? 0u : 0x7F000000u | std::uint32_t(0x102030 + x * 0x10101 + y);
      }
      t->UnlockRect(0);
      textures.push_back(t);
    }
  }
  ~Scene() {
    // Children go before their parents: textures, device, then the Direct3D object, and last the
    // window the device presents to.
    for (auto* t : textures) t->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
  }

  void frame(int tick) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | std::uint32_t(tick & 0xFF), 1.0f, 0);
    device->BeginScene();
    for (int k = 0; k < kSprites; ++k) {
      // Scales from 1.0 to 1.8, spread over the screen.
      const float scale = 1.0f + 0.8f * float(k) / float(kSprites - 1);
      // The widest sprite is 128 * 1.8 = 230.4 pixels, so the margin of 240 keeps each quad from
      // passing the right or bottom edge. The half pixel lines texels up with pixel centres in
      // Direct3D 9, which makes the unscaled sprite map one to one. With k = 19 and tick 0, 7543 %
      // 1680 = 823 gives x0 = 822.5.
      const float x0 = float((k * 397 + tick) % (kWidth - 240)) - 0.5f;
      const float y0 = float((k * 211 + tick / 2) % (kHeight - 240)) - 0.5f;
      const float x1 = x0 + kSprite * scale, y1 = y0 + kSprite * scale;
      const D3DCOLOR tint = 0xFFFF0000u | 0xF0F0u;
      // Strip order: top left, top right, bottom left, bottom right. An rhw of 1 marks plain
      // screen coordinates.
      SpriteVertex quad[4] = {{x0, y0, 0, 1, tint, 0, 0}, {x1, y0, 0, 1, tint, 1, 0},
                              {x0, y1, 0, 1, tint, 0, 1}, {x1, y1, 0, 1, tint, 1, 1}};
      device->SetTexture(0, textures[std::size_t(k)]);
      device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
};

void BM_Frame(benchmark::State& state) {
  // Built before the loop, so that window, device and texture creation stay out of the timing.
  Scene scene;
  if (!scene.device) {
    state.SkipWithError("no Direct3D 9 device");
    return;
  }
  int tick = 0;
  for (auto _ : state) scene.frame(tick++);
}

// Both use the same unit, because the reporter stores times in the unit of their run and main
// divides one by the other.
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// Keeps each run's mean real time per iteration, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        timings()[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = timings();
  double floor = 0, frame = 0;
  // With --benchmark_repetitions the medians, otherwise the single runs.
  auto pick = [&](const std::string& base) {
    auto median = t.find(base + "_median");
    if (median != t.end()) return median->second;
    auto plain = t.find(base);
    return plain != t.end() ? plain->second : 0.0;
  };
  floor = pick("BM_Floor");
  frame = pick("BM_Frame");
  // Zero stands for a benchmark without a stored time, such as one filtered out on the command
  // line or BM_Frame without a device. No ratio is printed then.
  if (floor > 0 && frame > 0)
    std::printf("Direct3D frame / floor = %.2f (target at most 3)\n", frame / floor);
  benchmark::Shutdown();
  return 0;
}
