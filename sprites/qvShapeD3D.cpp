// The Direct3D sprite: the texture built from the sprite's image copy, and the tinted quad.
#include "sprites/qvShapeD3D.h"

#include <vector>

#include "imaging/PBitmap.h"
#include "imaging/fitting.h"
#include "settings/regSettings.h"
#include "sprites/d3dx.h"

SpriteTint& spriteTint() {
  static SpriteTint tint;
  return tint;
}

qvShapeD3D::qvShapeD3D(const PBitmap& image, float vx, float vy, float vscale, int index, IDirect3DDevice9* device)
    : qvShape(image, vx, vy, vscale, index), device(device) {}

qvShapeD3D::~qvShapeD3D() {
  if (texture) {
    texture->Release();
    texture = nullptr;
  }
}

bool qvShapeD3D::prepare(float atX, float atY, float atScale) {
  PShape::prepare(atX, atY, atScale);
  const SIZE size = bitmap->getSize();
  // An image that did not load has no lines to read; D3DX would still make a texture of it.
  if (size.cx <= 0 || size.cy <= 0 || !device) return false;
  const UINT w = static_cast<UINT>(size.cx), h = static_cast<UINT>(size.cy);
  if (!texture &&
      device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) {
    texture = nullptr;
    if (createD3DXTexture(device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK) {
      texture = nullptr;
      return false;
    }
  }

  std::vector<std::uint32_t> pixels(std::size_t(w) * h);
  BITMAP described = {};
  GetObjectW(bitmap->handle, sizeof described, &described);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = described.bmWidth;
  info.bmiHeader.biHeight = described.bmHeight < 0 ? -described.bmHeight : described.bmHeight;  // bottom-up
  info.bmiHeader.biPlanes = described.bmPlanes;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const std::uint32_t alpha = getOpacityAlpha();
  const bool filled = GetDIBits(screen, bitmap->handle, 0, h, pixels.data(), &info, DIB_RGB_COLORS) != 0 &&
                      fillTexture(pixels.data(), size, texture, alpha);
  ReleaseDC(nullptr, screen);
  // With no opacity bits the texture could not tell the key from the rest: the copy stays.
  if (filled && alpha != 0) {
    key = pixels[0] & 0xFFFFFFu;
    delete bitmap;
    bitmap = nullptr;
  }
  return filled;
}

PBitmap* qvShapeD3D::imageForGdi() const {
  if (bitmap) return new PBitmap(*bitmap);
  if (!texture || width <= 0 || height <= 0) return nullptr;
  D3DLOCKED_RECT locked = {};
  if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return nullptr;
  fitting::Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.data.resize(std::size_t(width) * std::size_t(height));
  const auto* row = static_cast<const unsigned char*>(locked.pBits);
  for (LONG y = 0; y < height; ++y, row += locked.Pitch) {
    const auto* texel = reinterpret_cast<const std::uint32_t*>(row);
    std::uint32_t* target = pixels.data.data() + std::size_t(y) * std::size_t(width);
    for (LONG x = 0; x < width; ++x) target[x] = (texel[x] >> 24) == 0 ? key : texel[x] & 0xFFFFFFu;
  }
  texture->UnlockRect(0);
  HBITMAP image = fitting::bitmapFromPixels(pixels);
  return image ? PBitmap::adopting(image) : nullptr;
}

bool fillTexture(const std::uint32_t* pixels, const SIZE& size, IDirect3DTexture9* texture, std::uint32_t alpha) {
  const std::size_t w = static_cast<std::size_t>(size.cx), h = static_cast<std::size_t>(size.cy);
  // D3DX makes a texture smaller than asked when the image is larger than the device allows.
  D3DSURFACE_DESC level = {};
  if (texture->GetLevelDesc(0, &level) != D3D_OK || level.Height < h) return false;
  D3DLOCKED_RECT locked = {};
  if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return false;
  if (locked.Pitch < 0 || static_cast<std::size_t>(locked.Pitch / 4) < w) {
    texture->UnlockRect(0);
    return false;
  }
  const std::size_t pitch = static_cast<std::size_t>(locked.Pitch / 4) * 4;
  // The fourth byte of a 32-bit BI_RGB pixel is unused, not promised to be zero.
  const std::uint32_t key = pixels[0] & 0xFFFFFFu;
  auto* row = static_cast<unsigned char*>(locked.pBits);
  for (std::size_t j = 0; j < h; ++j, row += pitch) {
    const std::uint32_t* source = pixels + (h - 1 - j) * w;
    auto* texel = reinterpret_cast<std::uint32_t*>(row);
    for (std::size_t i = 0; i < w; ++i) {
      const std::uint32_t p = source[i] & 0xFFFFFFu;
      texel[i] = p == key ? 0 : p | alpha;
    }
  }
  texture->UnlockRect(0);
  return true;
}

void qvShapeD3D::draw(HDC) {
  if (!texture) return;
  SpriteTint& tint = spriteTint();
  // Counted in unsigned arithmetic: 2^32 is a multiple of 16, so the wrap keeps the cadence.
  const std::uint32_t draws = static_cast<std::uint32_t>(tint.drawCount) + 1;
  tint.drawCount = static_cast<std::int32_t>(draws);
  if (draws % 16 == 0) {
    tint.tintLevel += tint.tintStep;
    if (tint.tintLevel >= 255 || tint.tintLevel <= 127) tint.tintStep = -tint.tintStep;
  }
  const auto level = static_cast<D3DCOLOR>(tint.tintLevel);
  drawQuad(x, y, scale, 0xFFFF0000u | level << 8 | level);
}

void qvShapeD3D::drawQuad(float atX, float atY, float atScale, D3DCOLOR colour) {
  D3DSURFACE_DESC level = {};
  // Without the texture's size there are no texture coordinates to give: nothing is drawn.
  if (texture->GetLevelDesc(0, &level) != D3D_OK || level.Width == 0 || level.Height == 0) return;
  const float u = static_cast<float>(width) / static_cast<float>(level.Width);
  const float v = static_cast<float>(height) / static_cast<float>(level.Height);
  device->SetTexture(0, texture);
  // Half a pixel up and left: pixel centres sit at integer coordinates.
  const float x0 = atX - 0.5f, y0 = atY - 0.5f;
  const float x1 = x0 + static_cast<float>(width) * atScale, y1 = y0 + static_cast<float>(height) * atScale;
  const SpriteVertex quad[4] = {
      {x0, y0, 0, 1, colour, 0, 0},
      {x1, y0, 0, 1, colour, u, 0},
      {x0, y1, 0, 1, colour, 0, v},
      {x1, y1, 0, 1, colour, u, v},
  };
  device->SetFVF(spriteVertexFormat);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}
