// JPEG frames scaled in the decoder (IWICBitmapSourceTransform): the native sizes, the one
// transform and format, the pixels of a quarter against the full picture, and the memory a
// quarter of a large picture takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/memory.h"
#include "support/wine.h"
#include "wic/wic_support.h"

namespace {

// The transform of a JPEG frame, or a skip where Wine's decoder has none.
class JpegTransform : public testing::Test {
 protected:
  void open(const std::vector<unsigned char>& bytes) {
    bytes_ = bytes;
    ASSERT_EQ(S_OK, picture_.open(bytes_));
    const HRESULT hr = picture_.frame->QueryInterface(IID_IWICBitmapSourceTransform, transform_.outVoid());
    if (FAILED(hr) && runningUnderWine())
      GTEST_SKIP() << "Wine's JPEG decoder gives no IWICBitmapSourceTransform (" << hresultText(hr) << ")";
    ASSERT_EQ(S_OK, hr) << hresultText(hr);
  }

  ComScope com_;
  std::vector<unsigned char> bytes_;
  OpenedPicture picture_;
  Com<IWICBitmapSourceTransform> transform_;
};

TEST_F(JpegTransform, ClosestSizeIsTheSmallestNativeSizeAtLeastAsLarge) {
  open(wicFixture("photo.jpg"));  // 203 x 150: 102 x 75, 51 x 38 and 26 x 19 scaled
  if (!transform_) return;
  struct Case {
    UINT askedWidth, askedHeight, width, height;
  };
  const Case cases[] = {
      {203, 150, 203, 150}, {400, 300, 203, 150}, {204, 10, 203, 150}, {103, 75, 203, 150},
      {102, 75, 102, 75},   {60, 70, 102, 75},    {51, 38, 51, 38},    {27, 19, 51, 38},
      {26, 19, 26, 19},     {1, 1, 26, 19},       {0, 0, 26, 19},
  };
  for (const Case& c : cases) {
    UINT width = c.askedWidth, height = c.askedHeight;
    EXPECT_EQ(S_OK, transform_->GetClosestSize(&width, &height));
    EXPECT_EQ(c.width, width) << "asked " << c.askedWidth << " x " << c.askedHeight;
    EXPECT_EQ(c.height, height) << "asked " << c.askedWidth << " x " << c.askedHeight;
  }
}

TEST_F(JpegTransform, OnlyTheUnrotatedTransformInBgr24AtNativeSizes) {
  open(wicFixture("photo.jpg"));
  if (!transform_) return;
  struct Case {
    WICBitmapTransformOptions transform;
    BOOL supported;
  };
  const Case cases[] = {{WICBitmapTransformRotate0, TRUE},        {WICBitmapTransformRotate90, FALSE},
                        {WICBitmapTransformRotate180, FALSE},     {WICBitmapTransformRotate270, FALSE},
                        {WICBitmapTransformFlipHorizontal, FALSE}, {WICBitmapTransformFlipVertical, FALSE}};
  for (const Case& c : cases) {
    BOOL supported = !c.supported;
    EXPECT_EQ(S_OK, transform_->DoesSupportTransform(c.transform, &supported));
    EXPECT_EQ(c.supported, supported) << "transform " << int(c.transform);
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  EXPECT_EQ(S_OK, transform_->GetClosestPixelFormat(&format));
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat24bppBGR, format)) << guidText(format);
  std::vector<BYTE> buffer(203 * 150 * 4);
  // 100 x 75 is no native size.
  EXPECT_TRUE(FAILED(transform_->CopyPixels(nullptr, 100, 75, &format, WICBitmapTransformRotate0, 300,
                                            UINT(buffer.size()), buffer.data())));
  EXPECT_EQ(S_OK, transform_->CopyPixels(nullptr, 102, 75, &format, WICBitmapTransformRotate0, 306,
                                         UINT(buffer.size()), buffer.data()));
}

// Mean of the absolute differences per channel between a scaled decode and the box average of
// the full decode over the pixels that each scaled pixel covers (fewer at the right and bottom
// edges).
double meanDifferenceFromBoxAverage(const std::vector<BYTE>& full, UINT width, UINT height,
                                    const std::vector<BYTE>& scaled, UINT scale) {
  const UINT scaledWidth = (width + scale - 1) / scale, scaledHeight = (height + scale - 1) / scale;
  double total = 0;
  for (UINT y = 0; y < scaledHeight; ++y)
    for (UINT x = 0; x < scaledWidth; ++x)
      for (UINT c = 0; c < 3; ++c) {
        double sum = 0;
        int count = 0;
        for (UINT v = y * scale; v < std::min(height, (y + 1) * scale); ++v)
          for (UINT u = x * scale; u < std::min(width, (x + 1) * scale); ++u, ++count)
            sum += full[(std::size_t(v) * width + u) * 3 + c];
        total += std::abs(sum / count - scaled[(std::size_t(y) * scaledWidth + x) * 3 + c]);
      }
  return total / (double(scaledWidth) * scaledHeight * 3);
}

TEST_F(JpegTransform, AQuarterIsCloseToABoxDownscaleOfTheFullPicture) {
  open(wicFixture("photo.jpg"));
  if (!transform_) return;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  std::vector<BYTE> full(std::size_t(203) * 150 * 3);
  ASSERT_EQ(S_OK, transform_->CopyPixels(nullptr, 203, 150, &format, WICBitmapTransformRotate0, 203 * 3,
                                         UINT(full.size()), full.data()));
  for (UINT scale : {2u, 4u, 8u}) {
    const UINT width = (203 + scale - 1) / scale, height = (150 + scale - 1) / scale;
    std::vector<BYTE> scaled(std::size_t(width) * height * 3);
    ASSERT_EQ(S_OK, transform_->CopyPixels(nullptr, width, height, &format, WICBitmapTransformRotate0, width * 3,
                                           UINT(scaled.size()), scaled.data()));
    const double difference = meanDifferenceFromBoxAverage(full, 203, 150, scaled, scale);
    std::printf("1/%u: mean difference %.2f a channel from the box average\n", scale, difference);
    // libjpeg's scaled inverse DCT is not a box filter: on this picture it differs from one by
    // half a level on average at every scale.
    EXPECT_LT(difference, 1.5) << "at 1/" << scale;
  }
  // The frame's own pixels are the full-size decode.
  std::vector<BYTE> own(full.size());
  ASSERT_EQ(S_OK, picture_.frame->CopyPixels(nullptr, 203 * 3, UINT(own.size()), own.data()));
  EXPECT_EQ(full, own);
}

TEST_F(JpegTransform, AQuarterOfAnEightThousandPixelJpegTakesAboutItsOwnSizeInMemory) {
  open(flatGreyJpeg(8000, 6000));
  if (!transform_) return;
  const double before = peakMegabytes();
  std::vector<BYTE> quarter(std::size_t(2000) * 1500 * 3);  // 9 MB; the whole picture would take 144
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  ASSERT_EQ(S_OK, transform_->CopyPixels(nullptr, 2000, 1500, &format, WICBitmapTransformRotate0, 2000 * 3,
                                         UINT(quarter.size()), quarter.data()));
  const double after = peakMegabytes();
  std::printf("peak memory %.1f MB before, %.1f MB after a quarter of an 8000 x 6000 JPEG\n", before, after);
  std::size_t grey = 0;
  for (BYTE b : quarter) grey += b == 128;
  EXPECT_EQ(quarter.size(), grey);
  // The caller's 9 MB, the decoder's copy of them and libjpeg's rows.
  if (before >= 0) {
    EXPECT_LT(after - before, 40.0);
  }
}

}  // namespace
