// Sprites wider, taller, or both, than the screen, under each of the three motion laws: long runs
// keep the sprite's state finite and in range, drawing stays possible, and no GDI object is left.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/bmp_fixture.h"
#include "imaging/PBitmap.h"
#include "sprites/motionLaws.h"
#include "sprites/qvShape.h"
#include "sprites/screen.h"
#include "support/temp_folder.h"

namespace {

struct Law {
  const char* name;
  PShapeMov* law;
};
qvShapeMovLinear linearLaw;
qvShapeMovVarious variousLaw;
qvShapeMovGravity gravityLaw;
const Law laws[] = {{"linear", &linearLaw}, {"various", &variousLaw}, {"gravity", &gravityLaw}};

struct Size {
  int width, height;
};
// The screen is 160 x 120: each image exceeds it in width, in height, or in both, by far.
const Size sizes[] = {{1000, 20}, {20, 900}, {1200, 1000}};

DWORD gdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

TEST(OversizeSprites, StayFiniteAndDrawableUnderEveryLaw) {
  screenWidth = 160;
  screenHeight = 120;
  TempFolder folder;
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP frame = CreateCompatibleBitmap(screen, 160, 120);
  HGDIOBJ previous = SelectObject(target, frame);
  for (const Size& size : sizes) {
    const WString file = folder.write(TEXT("big.bmp"), bmpFile(size.width, size.height, [](int x, int y) {
      return (x == 0 && y == 0) ? 0xFF00FFu : std::uint32_t(0x102030 + x * 5 + y * 3);
    }));
    for (const Law& law : laws) {
      SCOPED_TRACE(testing::Message() << law.name << ", " << size.width << "x" << size.height);
      const DWORD before = gdiObjects();
      {
        PBitmap image(file.c_str());
        ASSERT_EQ(size.width, image.getSize().cx);
        qvShape shape(image, -1.7f, 0.8f, 0.004f, 0);
        ASSERT_TRUE(shape.prepare(80, 60, 1.0f));
        for (int tick = 0; tick < 20000; ++tick) {
          shape.move(*law.law);
          ASSERT_TRUE(std::isfinite(shape.x) && std::isfinite(shape.y)) << "tick " << tick;
          ASSERT_GE(shape.scale, 0.2f);
          ASSERT_LE(shape.scale, 1.8f);
          if (tick % 500 == 0) shape.draw(target);
        }
        // A sprite far larger than the screen still ends up over some part of it.
        EXPECT_GT(shape.x + size.width * 2.0f, 0.0f);
        EXPECT_LT(shape.x - size.width * 2.0f, 160.0f);
      }
      EXPECT_EQ(before, gdiObjects());
    }
  }
  SelectObject(target, previous);
  DeleteObject(frame);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
}

}  // namespace
