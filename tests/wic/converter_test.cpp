// The format converter between the three formats the saver uses.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "ole/canvas.h"
#include "wic/wic_support.h"

namespace {

// The PNG is decoded once to BGRA as the reference, then opened afresh for each target format and
// converted, and a rectangle of the result is compared with the reference pixel by pixel. The
// second test checks the alpha that a JPEG, which stores none, gets on its way to BGRA.
TEST(FormatConverter, ConvertsBetweenBgr24Bgr32AndBgra32) {
  ComScope com;
  const GUID* formats[] = {&GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat32bppBGR, &GUID_WICPixelFormat32bppBGRA};
  const std::vector<unsigned char> png = readWholeFile(besideProgram(TEXT("fixtures\\codecs\\rgba.png")));
  ASSERT_FALSE(png.empty());
  const Bgra reference = decodeBgra(png);
  ASSERT_EQ(S_OK, reference.result);
  for (const GUID* target : formats) {
    SCOPED_TRACE(guidText(*target));
    OpenedPicture picture;
    ASSERT_EQ(S_OK, picture.open(png));
    Com<IWICFormatConverter> converter;
    ASSERT_EQ(S_OK, picture.factory->CreateFormatConverter(converter.out()));
    WICPixelFormatGUID native{};
    ASSERT_EQ(S_OK, picture.frame->GetPixelFormat(&native));
    BOOL can = FALSE;
    EXPECT_EQ(S_OK, converter->CanConvert(native, *target, &can));
    EXPECT_TRUE(can);
    ASSERT_EQ(S_OK, converter->Initialize(picture.frame.get(), *target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                          WICBitmapPaletteTypeCustom));
    const UINT bytes = IsEqualGUID(*target, GUID_WICPixelFormat24bppBGR) ? 3 : 4;
    // A rectangle, into rows wider than it, as a caller's bitmap has them.
    const WICRect rect{2, 3, 12, 8};
    // 72 bytes a row, while 12 pixels fill 48 at four bytes each or 36 at three, so a converter
    // that ignored the stride would put the second row in the wrong place.
    const UINT stride = 16 * 4 + 8;
    // Eight rows, the rectangle's height. The 0xAB filler shows afterwards which bytes were left
    // alone.
    std::vector<BYTE> buffer(stride * 8, 0xAB);
    ASSERT_EQ(S_OK, converter->CopyPixels(&rect, stride, UINT(buffer.size()), buffer.data()));
    for (int y = 0; y < rect.Height; ++y)
      for (int x = 0; x < rect.Width; ++x) {
        const BYTE* expected = reference.at(UINT(rect.X + x), UINT(rect.Y + y));
        const BYTE* got = buffer.data() + std::size_t(y) * stride + std::size_t(x) * bytes;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(expected[c], got[c]) << "at " << x << ", " << y;
        // Only BGRA defines the fourth byte as alpha; in 32bppBGR it is unused, so its value is
        // not compared.
        if (IsEqualGUID(*target, GUID_WICPixelFormat32bppBGRA)) {
          EXPECT_EQ(expected[3], got[3]);
        }
      }
    // Past each row's pixels nothing is written.
    EXPECT_EQ(0xAB, buffer[std::size_t(rect.Width) * bytes]);
  }
}

TEST(FormatConverter, AnOpaqueSourceBecomesOpaqueBgra) {
  ComScope com;
  const std::vector<unsigned char> jpeg = wicFixture("photo.jpg");
  const Bgra decoded = decodeBgra(jpeg);
  ASSERT_EQ(S_OK, decoded.result) << hresultText(decoded.result);
  std::size_t opaque = 0;
  // Alpha is the fourth byte of each BGRA pixel, hence the start at 3 and the step of 4. The count
  // must equal width times height, so a single translucent pixel fails the test.
  for (std::size_t i = 3; i < decoded.bytes.size(); i += 4) opaque += decoded.bytes[i] == 255;
  EXPECT_EQ(std::size_t(decoded.width) * decoded.height, opaque);
}

}  // namespace
