// The Direct3D sprite against a recording fake device: the texture built from the image (key
// colour, opacity), the quad it draws and the tint that all sprites share.
#include "sprites/qvShapeD3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/bmp_fixture.h"
#include "imaging/PBitmap.h"
#include "present/fake_d3d9.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"
#include "support/temp_folder.h"

namespace {

constexpr std::uint32_t white = 0xFFFFFF, black = 0x000000, green = 0x20C040, blue = 0x1030E0;

std::vector<SpriteVertex> verticesOf(const fake::Draw& draw) {
  std::vector<SpriteVertex> v(draw.vertices.size() / sizeof(SpriteVertex));
  std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(SpriteVertex));
  return v;
}

class D3DSprite : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
    spriteTint() = SpriteTint{};
  }
  void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath); }

  // A sprite of the image file with pixel (x, y) = colour(x, y), prepared at (200, 100).
  std::unique_ptr<qvShapeD3D> sprite(int width, int height, const std::function<std::uint32_t(int, int)>& colour,
                                     bool* prepared = nullptr) {
    PBitmap image(folder.write(TEXT("image.bmp"), bmpFile(width, height, colour)).c_str());
    auto shape = std::make_unique<qvShapeD3D>(image, 1.0f, 1.0f, 0.001f, 3, &device);
    const bool ok = shape->prepare(200, 100, 1.0f);
    if (prepared) *prepared = ok;
    return shape;
  }
  fake::Texture& onlyTexture() { return *device.textures.at(0); }

  TempFolder folder;
  fake::Device device;
};

TEST_F(D3DSprite, TheBottomLeftColourIsTransparentAndRowsGoTopDown) {
  // White bottom-left and black top-left: in Direct3D mode the white parts vanish.
  auto colour = [](int x, int y) {
    if (y == 2) return x == 1 ? green : white;  // the bottom row
    if (x == 0 && y == 0) return black;
    return x == 3 ? white : blue;
  };
  bool prepared = false;
  auto shape = sprite(4, 3, colour, &prepared);
  ASSERT_TRUE(prepared);
  ASSERT_EQ(1u, device.textures.size());
  const fake::Texture& t = onlyTexture();
  EXPECT_EQ(4u, t.width);
  EXPECT_EQ(3u, t.height);
  EXPECT_EQ(1, t.locks);
  EXPECT_EQ(1, t.unlocks);
  const std::uint32_t alpha = 0x7F000000;  // no "Opacity" stored: 127
  for (UINT j = 0; j < 3; ++j) {
    for (UINT i = 0; i < 4; ++i) {
      const std::uint32_t pixel = colour(int(i), int(j));
      EXPECT_EQ(pixel == white ? 0u : (pixel | alpha), t.at(i, j)) << i << "," << j;
    }
    for (UINT i = 4; i < t.pitchWords; ++i) EXPECT_EQ(fake::Texture::untouched, t.at(i, j)) << "beyond the row";
  }
  EXPECT_EQ(shape.get()->texture, static_cast<IDirect3DTexture9*>(&onlyTexture()));
}

TEST_F(D3DSprite, OpacityGivesTheAlphaOfEveryOpaqueTexel) {
  struct Case {
    DWORD opacity;
    std::uint32_t alpha;
  };
  // Only the low 8 bits count: 256 is an invisible sprite.
  const Case cases[] = {{0, 0x7F}, {1, 0x01}, {200, 0xC8}, {255, 0xFF}, {256, 0x00}, {0x1C0, 0xC0}};
  for (const Case& c : cases) {
    writeRegKeyDWORD(TEXT("Opacity"), c.opacity);
    resetSettingsCachesForTesting();
    device.textures.clear();
    auto shape = sprite(2, 2, [](int x, int y) { return x == 0 && y == 1 ? black : green; });
    EXPECT_EQ(c.alpha << 24 | green, onlyTexture().at(1, 1)) << c.opacity;
    EXPECT_EQ(0u, onlyTexture().at(0, 1)) << c.opacity;
  }
}

TEST_F(D3DSprite, APrepareThatCannotMakeOrFillATextureFails) {
  struct Case {
    const char* why;
    HRESULT create;  // CreateTexture's answer, also when D3DX tries it again
    HRESULT lock;
    int width;  // 0: the image file does not exist
    bool prepared;
    size_t textures;
  };
  const Case cases[] = {
      {"working", D3D_OK, D3D_OK, 3, true, 1},
      {"a lock that fails", D3D_OK, D3DERR_INVALIDCALL, 3, false, 1},
      {"no texture from the device nor from D3DX", D3DERR_OUTOFVIDEOMEMORY, D3D_OK, 3, false, 0},
      {"an image that did not load", D3D_OK, D3D_OK, 0, false, 0},
  };
  for (const Case& c : cases) {
    fake::Device own;
    own.createTextureResult = c.create;
    own.newTextureLockResult = c.lock;
    {
      const WString file =
          c.width ? folder.write(TEXT("p.bmp"), bmpFile(c.width, 2, [](int, int) { return green; })) : WString(TEXT("none.bmp"));
      PBitmap image(file.c_str());
      qvShapeD3D shape(image, 1, 1, 0.001f, 0, &own);
      EXPECT_EQ(c.prepared, shape.prepare(5, 6, 0.7f)) << c.why;
      EXPECT_EQ(5.0f, shape.x) << c.why;
      EXPECT_EQ(6.0f, shape.y) << c.why;
      EXPECT_EQ(0.7f, shape.scale) << c.why;
      shape.draw(nullptr);
      EXPECT_EQ(c.textures, own.draws.size()) << c.why << ": a sprite with a texture still draws";
    }
    ASSERT_EQ(c.textures, own.textures.size()) << c.why;
    if (c.textures) {
      EXPECT_EQ(1, own.textures[0]->releases) << c.why << ": the sprite releases its texture";
    }
  }
}

TEST_F(D3DSprite, ATextureNarrowerThanTheImageIsRefused) {
  fake::Texture small(2, 2);
  small.pitchWords = 1;  // rows of one texel: a 2-wide image does not fit
  const std::uint32_t pixels[4] = {green, green, green, green};
  EXPECT_FALSE(fillTexture(pixels, SIZE{2, 2}, &small, 0xFF000000));
  EXPECT_EQ(1, small.unlocks) << "the lock is given back";
}

// D3DX gives a texture of the device's largest height for a taller image: writing the image's
// rows into it ran past its memory.
TEST_F(D3DSprite, ATextureShorterThanTheImageIsRefused) {
  fake::Texture shorter(2, 1);
  const std::uint32_t pixels[4] = {green, blue, blue, green};
  EXPECT_FALSE(fillTexture(pixels, SIZE{2, 2}, &shorter, 0xFF000000));
  EXPECT_EQ(fake::Texture::untouched, shorter.at(1, 0)) << "nothing is written";
  EXPECT_EQ(shorter.locks, shorter.unlocks) << "a lock taken is given back";
}

TEST_F(D3DSprite, DrawsOneTintedQuadFromItsTopLeftCornerAtItsScale) {
  auto shape = sprite(100, 60, [](int, int) { return green; });
  shape->scale = 0.5f;
  shape->draw(nullptr);
  ASSERT_EQ(1u, device.draws.size());
  const fake::Draw& d = device.draws[0];
  EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(shape->texture), d.texture);
  EXPECT_EQ(0x144u, d.fvf);
  EXPECT_EQ(D3DPT_TRIANGLESTRIP, d.type);
  EXPECT_EQ(2u, d.primitives);
  EXPECT_EQ(28u, d.stride);
  const auto v = verticesOf(d);
  struct Corner {
    float x, y, tu, tv;
  };
  const Corner corners[4] = {{199.5f, 99.5f, 0, 0}, {249.5f, 99.5f, 1, 0}, {199.5f, 129.5f, 0, 1}, {249.5f, 129.5f, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].x, v[i].x) << i;
    EXPECT_EQ(corners[i].y, v[i].y) << i;
    EXPECT_EQ(0.0f, v[i].z);
    EXPECT_EQ(1.0f, v[i].rhw);
    EXPECT_EQ(corners[i].tu, v[i].tu) << i;
    EXPECT_EQ(corners[i].tv, v[i].tv) << i;
    EXPECT_EQ(0xFFFFFEFEu, v[i].diffuse) << "the first tint: 254";
  }
  EXPECT_EQ((std::vector<std::string>{"CreateTexture 100x60", "SetTexture 0", "SetFVF", "DrawPrimitiveUP"}), device.calls);
}

TEST_F(D3DSprite, AnEnlargedTextureGivesTheImagesShareAsUAndV) {
  auto shape = sprite(100, 60, [](int, int) { return green; });
  fake::Texture enlarged(128, 64);  // as D3DX makes it for a device that wants powers of two
  shape->texture = &enlarged;
  shape->draw(nullptr);
  const auto v = verticesOf(device.draws.at(0));
  EXPECT_EQ(0.78125f, v[3].tu);
  EXPECT_EQ(0.9375f, v[3].tv);
  EXPECT_EQ(0.78125f, v[1].tu);
  EXPECT_EQ(0.9375f, v[2].tv);
  shape->texture = device.textures[0].get();  // the sprite releases its own
}

TEST_F(D3DSprite, TheTintPulsesOverAllSpritesOneStepEvery16Draws) {
  auto a = sprite(2, 2, [](int, int) { return green; });
  auto b = sprite(2, 2, [](int, int) { return green; });
  auto c = sprite(2, 2, [](int, int) { return green; });
  qvShapeD3D* frame[3] = {a.get(), b.get(), c.get()};
  PBitmap nothing(TEXT("no such file.bmp"));
  qvShapeD3D untextured(nothing, 1, 1, 0.001f, 0, &device);

  std::vector<int> levels;  // the tint's green and blue at each draw, all sprites counted
  int lowest = 255, highest = 0;
  for (int f = 0; f < 1400; ++f) {
    for (qvShapeD3D* s : frame) {
      s->draw(nullptr);
      untextured.draw(nullptr);  // no texture: no draw, and the tint does not advance
      const std::uint32_t colour = verticesOf(device.draws.back())[0].diffuse;
      ASSERT_EQ(0xFFFF0000u, colour & 0xFFFF0000u);
      ASSERT_EQ((colour >> 8) & 0xFF, colour & 0xFF);
      levels.push_back(int(colour & 0xFF));
      lowest = std::min(lowest, levels.back());
      highest = std::max(highest, levels.back());
    }
  }
  ASSERT_EQ(4200u, device.draws.size());
  auto at = [&levels](size_t draw) { return levels.at(draw - 1); };
  // The first change on draw 16, in the sixth frame: up to 255, which turns the step round.
  EXPECT_EQ(254, at(15));
  EXPECT_EQ(255, at(16));
  EXPECT_EQ(255, at(31));
  EXPECT_EQ(254, at(32));
  // Down one step every 16 draws to 127 (128 steps), then up again to 255.
  EXPECT_EQ(128, at(16 + 127 * 16));
  EXPECT_EQ(127, at(16 + 128 * 16));
  EXPECT_EQ(127, at(16 + 128 * 16 + 15));
  EXPECT_EQ(128, at(16 + 129 * 16));
  EXPECT_EQ(255, at(16 + 256 * 16));
  EXPECT_EQ(254, at(16 + 257 * 16));
  EXPECT_EQ(127, lowest);
  EXPECT_EQ(255, highest);
  EXPECT_EQ(4200, spriteTint().drawCount);
}

TEST_F(D3DSprite, TheTintKeepsItsCadenceWhenTheDrawCountWraps) {
  auto shape = sprite(2, 2, [](int, int) { return green; });
  spriteTint().drawCount = -1;  // 2^32 - 1 draws so far
  spriteTint().tintLevel = 200;
  shape->draw(nullptr);  // the 2^32-th draw, a multiple of 16
  EXPECT_EQ(0, spriteTint().drawCount);
  EXPECT_EQ(201, spriteTint().tintLevel);
}

}  // namespace
