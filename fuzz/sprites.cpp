// Fuzzes what becomes of a decoded picture: any bytes loaded as a sprite image (PBitmap: the
// bitmap loader, then the OLE picture loader), copied into a GDI sprite and drawn with its key
// colour left out by both ways of the transparent drawing, which must agree pixel for pixel,
// then turned into a Direct3D texture whose texels must be the image's pixels with the key
// colour transparent and every other pixel at the opacity's alpha, and drawn as a quad.
// The first three bytes place the sprite and choose its depth; the rest is the picture.
#include "harness.h"
#include "imaging/PBitmap.h"
#include "imaging/PTraspBitmap.h"
#include "posix/testing.h"
#include "settings/regSettings.h"
#include "sprites/qvShapeD3D.h"

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

// A 32-bit DIB section in a memory DC, to draw on and to read back.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  std::uint32_t* bits = nullptr;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!dc || !bitmap) qvfuzz::fail("no canvas");
    SelectObject(dc, bitmap);
    bits = static_cast<std::uint32_t*>(memory);
  }
  void paintBackground() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        bits[y * kWidth + x] = std::uint32_t(x * 4) << 16 | std::uint32_t(100 + y) << 8 | 50;
  }
};

// The two drawings, compared without libFuzzer's tracing of every word (a memcmp would hand
// all 12 KiB to its comparison hook on every run).
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
bool sameDrawing(const Canvas& a, const Canvas& b) {
  std::uint64_t difference = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) difference |= a.bits[i] ^ b.bits[i];
  return difference == 0;
}

IDirect3DDevice9* device() {
  static IDirect3DDevice9* made = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEXT("qvFuzzSprites");
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, TEXT("qvFuzzSprites"), TEXT("sprites"), WS_POPUP, 0, 0,
                                  kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !d3d) qvfuzz::fail("no window or no Direct3D");
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice9* d = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d)))
      qvfuzz::fail("no Direct3D device");
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return d;
  }();
  return made;
}

// The pixels of a bitmap, bottom-up, 32-bit.
const std::vector<std::uint32_t>& bottomUpPixels(const PBitmap& image, std::vector<std::uint32_t>& pixels) {
  const SIZE size = image.getSize();
  pixels.assign(std::size_t(size.cx) * std::size_t(size.cy), 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = size.cy;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  const int lines = GetDIBits(screen, image.handle, 0, UINT(size.cy), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != int(size.cy)) qvfuzz::fail("the sprite's pixels cannot be read");
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// The texture against the image: the bottom-left pixel's colour transparent black, every
// other pixel its colour at alpha, rows top-down; and the image that a GDI sprite would get
// back from the texture is the image.
void checkTexture(const qvShapeD3D& sprite, const PBitmap& image) {
  const SIZE size = image.getSize();
  const std::size_t w = std::size_t(size.cx), h = std::size_t(size.cy);
  static std::vector<std::uint32_t> pixels, back;
  bottomUpPixels(image, pixels);
  D3DLOCKED_RECT locked{};
  if (FAILED(sprite.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    qvfuzz::fail("the texture cannot be locked");
  const std::uint32_t key = pixels[0] & 0xFFFFFF, alpha = getOpacityAlpha();
  for (std::size_t j = 0; j < h; ++j) {
    const auto* texel = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.pBits) + j * std::size_t(locked.Pitch));
    const std::uint32_t* source = pixels.data() + (h - 1 - j) * w;
    for (std::size_t i = 0; i < w; ++i) {
      const std::uint32_t colour = source[i] & 0xFFFFFF;
      if (texel[i] != (colour == key ? 0 : colour | alpha)) qvfuzz::fail("a wrong texel");
    }
  }
  sprite.texture->UnlockRect(0);
  std::unique_ptr<PBitmap> returned(sprite.imageForGdi());
  if (!returned || bottomUpPixels(*returned, back) != pixels) qvfuzz::fail("the texture does not give the image back");
}

}  // namespace

// A sprite is drawn, copied and made a texture several times over; larger pictures than 256 x
// 256 reach no other code and would take most of the time.
constexpr std::int64_t kSpritePixelBudget = 256 * 256;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool budgetSet = [] {
    qvtest::setImagePixelBudget(kSpritePixelBudget);
    return true;
  }();
  (void)budgetSet;
  if (size < 3) return 0;
  const POINT at{int(data[0] % 96) - 24, int(data[1] % 72) - 16};
  const float scale = 0.2f + float(data[2]) / 160.0f;
  const std::u16string path = qvfuzz::writeInput(data + 3, size - 3);
  static Canvas byTransparentBlt, byMask;
  static bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  (void)comStarted;
  IDirect3DDevice9* d = device();  // made once, before the count
  const DWORD objects = qvfuzz::gdiObjects();
  {
    PBitmap image(reinterpret_cast<LPCWSTR>(path.c_str()));
    if (!image.handle) return 0;
    const SIZE size = image.getSize();
    if (size.cx <= 0 || size.cy <= 0) qvfuzz::fail("an image without a size");

    qvShapeD3D sprite(image, 1.0f, 1.0f, 0.01f, 0, d);
    if (sprite.width != size.cx || sprite.height != size.cy || !sprite.bitmap->handle)
      qvfuzz::fail("the sprite's copy differs from the image");
    byTransparentBlt.paintBackground();
    byMask.paintBackground();
    PTraspBitmap drawing(sprite.bitmap, at, false);
    drawing.drawWithTransparentBlt(byTransparentBlt.dc, *sprite.bitmap);
    drawing.drawWithMask(byMask.dc, *sprite.bitmap);
    if (!sameDrawing(byTransparentBlt, byMask))
      qvfuzz::fail("TransparentBlt and the mask disagree");

    if (sprite.prepare(float(at.x), float(at.y), scale)) {
      checkTexture(sprite, image);
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
      d->BeginScene();
      sprite.draw(nullptr);
      d->EndScene();
    }
  }
  if (qvfuzz::gdiObjects() != objects) qvfuzz::fail("GDI objects left behind");
  return 0;
}
