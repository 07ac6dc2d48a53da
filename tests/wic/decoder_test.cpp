// Decoders and their frames: the container each signature picks, the exact pixels of a PNG with
// alpha, the size known without decoding, damaged pictures refused, and the newer formats where
// a codec reads them, and damaged HEIF and AVIF files refused before their decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "ole/canvas.h"
#include "ole/image_files.h"
#include "support/temp_folder.h"
#include "support/memory.h"
#include "support/wine.h"
#include "wic/wic_support.h"

namespace {

// tests/fixtures/codecs/rgba.png (tools/make-codec-fixtures.py), 16 x 12, as RGBA.
std::array<BYTE, 4> rgbaPattern(int x, int y) {
  if (x < 4 && y < 4) return {0, 0, 0, 0};
  if (x == 12 && y == 9) return {0, 255, 0, 200};
  if (x == 13 && y == 9) return {0, 255, 0, 50};
  if (x < 8) return {255, 0, 0, 255};
  return y < 6 ? std::array<BYTE, 4>{0, 0, 255, 255} : std::array<BYTE, 4>{255, 255, 255, 255};
}

std::vector<unsigned char> codecFixture(const char* name) {
  WString relative = TEXT("fixtures\\codecs\\");
  for (const char* c = name; *c; ++c) relative.push_back(WCHAR(*c));
  return readWholeFile(besideProgram(relative));
}

TEST(Decoder, EachSignatureGivesItsContainerAndSize) {
  ComScope com;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const GUID& container;
    UINT width, height;
  };
  const Case cases[] = {
      {"rgba.png", codecFixture("rgba.png"), GUID_ContainerFormatPng, 16, 12},
      {"rgb.tif", codecFixture("rgb.tif"), GUID_ContainerFormatTiff, 16, 12},
      {"photo.jpg", wicFixture("photo.jpg"), GUID_ContainerFormatJpeg, 203, 150},
      {"quarters.gif", wicFixture("quarters.gif"), GUID_ContainerFormatGif, 32, 24},
      {"quarters.bmp", wicFixture("quarters.bmp"), GUID_ContainerFormatBmp, 32, 24},
      {"quarters.ico", wicFixture("quarters.ico"), GUID_ContainerFormatIco, 32, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    OpenedPicture picture;
    ASSERT_EQ(S_OK, picture.open(c.bytes));
    GUID container{};
    EXPECT_EQ(S_OK, picture.decoder->GetContainerFormat(&container));
    EXPECT_TRUE(IsEqualGUID(c.container, container)) << guidText(container);
    UINT count = 0, width = 0, height = 0;
    EXPECT_EQ(S_OK, picture.decoder->GetFrameCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(S_OK, picture.frame->GetSize(&width, &height));
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.height, height);
  }
}

TEST(Decoder, APngWithAlphaGivesItsExactBgraBytes) {
  ComScope com;
  const std::vector<unsigned char> png = codecFixture("rgba.png");
  ASSERT_FALSE(png.empty());
  // Its own pixel format, then through the converter: the same bytes.
  OpenedPicture picture;
  ASSERT_EQ(S_OK, picture.open(png));
  WICPixelFormatGUID native{};
  ASSERT_EQ(S_OK, picture.frame->GetPixelFormat(&native));
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat32bppBGRA, native)) << guidText(native);
  std::vector<BYTE> own(16 * 12 * 4);
  ASSERT_EQ(S_OK, picture.frame->CopyPixels(nullptr, 16 * 4, UINT(own.size()), own.data()));
  const Bgra converted = decodeBgra(png);
  ASSERT_EQ(S_OK, converted.result) << hresultText(converted.result);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::array<BYTE, 4> rgba = rgbaPattern(x, y);
      const std::array<BYTE, 4> bgra = {rgba[2], rgba[1], rgba[0], rgba[3]};
      const BYTE* c = converted.at(UINT(x), UINT(y));
      EXPECT_EQ(bgra, (std::array<BYTE, 4>{c[0], c[1], c[2], c[3]})) << "converted, at " << x << ", " << y;
      const BYTE* o = own.data() + (std::size_t(y) * 16 + x) * 4;
      EXPECT_EQ(bgra, (std::array<BYTE, 4>{o[0], o[1], o[2], o[3]})) << "native, at " << x << ", " << y;
    }
}

TEST(Decoder, AnOpaqueJpegIsBgr24) {
  ComScope com;
  OpenedPicture picture;
  const std::vector<unsigned char> jpeg = wicFixture("photo.jpg");
  ASSERT_EQ(S_OK, picture.open(jpeg));
  WICPixelFormatGUID native{};
  ASSERT_EQ(S_OK, picture.frame->GetPixelFormat(&native));
  EXPECT_TRUE(IsEqualGUID(GUID_WICPixelFormat24bppBGR, native)) << guidText(native);
}

TEST(Decoder, AJpegTellsItsSizeWithoutDecodingItsPixels) {
  ComScope com;
  // 8000 x 6000 in 188 KB: its pixels would take 48 MB as grey, 144 MB as RGB.
  const std::vector<unsigned char> jpeg = flatGreyJpeg(8000, 6000);
  const double before = peakMegabytes();
  OpenedPicture picture;
  ASSERT_EQ(S_OK, picture.open(jpeg));
  UINT width = 0, height = 0;
  ASSERT_EQ(S_OK, picture.frame->GetSize(&width, &height));
  const double after = peakMegabytes();
  EXPECT_EQ(8000u, width);
  EXPECT_EQ(6000u, height);
  std::printf("peak memory %.1f MB before, %.1f MB after the size of an 8000 x 6000 JPEG\n", before, after);
  if (before >= 0) {
    // Measured with Wine 8: 46 MB more, the grey picture decoded when the frame is made.
    if (after - before >= 20.0 && runningUnderWine())
      GTEST_SKIP() << "Wine's JPEG decoder decodes the picture when its frame is made (" << after - before << " MB)";
    EXPECT_LT(after - before, 20.0);
  }
}

std::vector<unsigned char> withoutSegment(std::vector<unsigned char> jpeg, unsigned marker) {
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (jpeg[at + 1] == marker) {
      jpeg.erase(jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + 2 + length));
      return jpeg;
    }
    at += 2 + length;
  }
  return {};
}

std::vector<unsigned char> firstBytes(const std::vector<unsigned char>& bytes, std::size_t count) {
  return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size()))};
}

TEST(Decoder, DamagedPicturesGiveAnErrorNeverBlankRows) {
  ComScope com;
  const std::vector<unsigned char> jpeg = wicFixture("photo.jpg");
  const std::vector<unsigned char> png = codecFixture("rgba.png");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  std::vector<unsigned char> badCrc = png;
  badCrc[png.size() - 20] ^= 0x55;  // inside IDAT: its data no longer matches its CRC
  // A PNG that claims 70000 x 70000 RGB pixels, with the data of one row.
  const std::vector<unsigned char> ihdr = {0, 1, 0x11, 0x70, 0, 1, 0x11, 0x70, 8, 2, 0, 0, 0};
  std::vector<unsigned char> claim = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& chunk : {pngChunk("IHDR", ihdr), pngChunk("IDAT", zlibStored(std::vector<unsigned char>(1 + 3 * 16, 0))),
                            pngChunk("IEND", {})})
    claim.insert(claim.end(), chunk.begin(), chunk.end());
  // A JPEG whose frame header claims 60000 x 60000 and that ends there.
  const std::vector<unsigned char> flat = flatGreyJpeg(16, 16);
  const std::size_t sof = 2 + 69;  // after SOI and the quantisation table
  std::vector<unsigned char> jpegClaim = firstBytes(flat, sof + 13);
  jpegClaim[sof + 5] = 0xEA, jpegClaim[sof + 6] = 0x60;  // height
  jpegClaim[sof + 7] = 0xEA, jpegClaim[sof + 8] = 0x60;  // width
  jpegClaim.push_back(0xFF);
  jpegClaim.push_back(0xD9);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"JPEG cut short in its scan", firstBytes(jpeg, jpeg.size() * 6 / 10)},
      {"JPEG without its quantisation tables", withoutSegment(jpeg, 0xDB)},
      {"PNG cut short in its image data", firstBytes(png, png.size() - 30)},
      {"PNG whose image data fails its CRC", badCrc},
      {"PNG claiming 70000 x 70000", claim},
      {"JPEG claiming 60000 x 60000", jpegClaim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    const Bgra decoded = decodeBgra(c.bytes);
    std::printf("%s: %s\n", c.what, hresultText(decoded.result).c_str());
    EXPECT_TRUE(FAILED(decoded.result)) << hresultText(decoded.result);
  }
}

struct NewerFormat {
  const char* file;
  const char* name;
  const GUID& container;
  int tolerance;  // the largest difference from the pattern in any channel; 0 for lossless
};

class NewerFormats : public testing::TestWithParam<NewerFormat> {};

// Red, green, blue and white quarters of 16 x 12 each, as BGR.
std::array<int, 3> quarterColour(UINT x, UINT y) {
  if (y < 12) return x < 16 ? std::array<int, 3>{0, 0, 255} : std::array<int, 3>{0, 255, 0};
  return x < 16 ? std::array<int, 3>{255, 0, 0} : std::array<int, 3>{255, 255, 255};
}

TEST_P(NewerFormats, DecodeWhereACodecIsInstalled) {
  ComScope com;
  const NewerFormat& f = GetParam();
  const std::vector<unsigned char> bytes = wicFixture(f.file);
  ASSERT_FALSE(bytes.empty());
  OpenedPicture picture;
  const HRESULT opened = picture.open(bytes);
  if (opened == WINCODEC_ERR_COMPONENTNOTFOUND)
    GTEST_SKIP() << "no " << f.name << " codec is installed (WINCODEC_ERR_COMPONENTNOTFOUND)";
  ASSERT_EQ(S_OK, opened) << hresultText(opened);
  GUID container{};
  EXPECT_EQ(S_OK, picture.decoder->GetContainerFormat(&container));
  EXPECT_TRUE(IsEqualGUID(f.container, container)) << guidText(container);
  const Bgra decoded = decodeBgra(bytes);
  ASSERT_EQ(S_OK, decoded.result) << hresultText(decoded.result);
  ASSERT_EQ(32u, decoded.width);
  ASSERT_EQ(24u, decoded.height);
  // Away from the edges between quarters, where lossy coding blurs.
  for (UINT y : {2u, 9u, 14u, 21u})
    for (UINT x : {2u, 13u, 18u, 29u}) {
      const std::array<int, 3> expected = quarterColour(x, y);
      const BYTE* p = decoded.at(x, y);
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(p[c] - expected[size_t(c)]), f.tolerance) << "channel " << c << " at " << x << ", " << y;
      EXPECT_EQ(255, p[3]);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, NewerFormats,
                         testing::Values(NewerFormat{"quarters.webp", "WebP", GUID_ContainerFormatWebp, 0},
                                         NewerFormat{"quarters.heic", "HEIF", GUID_ContainerFormatHeif, 24},
                                         NewerFormat{"quarters.avif", "AVIF", GUID_ContainerFormatHeif, 24}),
                         [](const testing::TestParamInfo<NewerFormat>& info) { return std::string(info.param.name); });

// The offset of the payload of the first box of this type (its size and type come before).
std::size_t boxPayload(const std::vector<unsigned char>& bytes, const char* type) {
  for (std::size_t at = 4; at + 4 <= bytes.size(); ++at)
    if (std::equal(type, type + 4, bytes.begin() + std::ptrdiff_t(at))) return at + 4;
  return 0;
}

void putBe32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = BYTE(value >> (24 - 8 * i));
}

// HEIF and AVIF files whose lengths or sizes cannot be right are refused before the decoder
// allocates by them: the grid case took 726 MB in libheif 1.15.
TEST(Decoder, DamagedHeifAndAvifAreRefusedBeforeTheirDecoder) {
  ComScope com;
  const std::vector<unsigned char> heic = wicFixture("quarters.heic"), avif = wicFixture("quarters.avif");
  ASSERT_FALSE(heic.empty());
  ASSERT_FALSE(avif.empty());
  // quarters.heic: a 2 x 1 grid whose descriptor is the 8 bytes of idat, and one HEVC tile in
  // mdat; quarters.avif: one AV1 item in mdat, a temporal delimiter then the sequence header.
  const std::size_t idat = boxPayload(heic, "idat"), heicData = boxPayload(heic, "mdat"),
                    avifData = boxPayload(avif, "mdat");
  ASSERT_NE(0u, idat);
  ASSERT_NE(0u, heicData);
  ASSERT_NE(0u, avifData);
  ASSERT_EQ(0x12, avif[avifData]);      // OBU_TEMPORAL_DELIMITER with a size field
  ASSERT_EQ(0x0A, avif[avifData + 2]);  // OBU_SEQUENCE_HEADER with a size field
  std::vector<unsigned char> longNal = heic, wideGrid = heic, longObu = avif;
  putBe32(longNal, heicData, 0x7FFFFFF0);
  wideGrid[idat + 4] = 0x63, wideGrid[idat + 5] = 0x70, wideGrid[idat + 6] = 0x6F, wideGrid[idat + 7] = 0x70;
  longObu[avifData + 3] = 0x7F;
  struct Case {
    const char* what;
    const std::vector<unsigned char>& intact;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"HEIF whose first NAL unit claims 2 GB", heic, longNal},
      {"HEIF whose grid claims 25,456 x 28,528", heic, wideGrid},
      {"HEIF cut short in its mdat", heic, firstBytes(heic, heic.size() - 100)},
      {"AVIF whose sequence header claims more bytes than its item", avif, longObu},
  };
  int tried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedPicture intact;
    if (intact.open(c.intact) == WINCODEC_ERR_COMPONENTNOTFOUND) {
      std::printf("%s: skipped, no codec for the intact file\n", c.what);
      continue;
    }
    ++tried;
    const double before = peakMegabytes();
    const Bgra decoded = decodeBgra(c.bytes);
    const double after = peakMegabytes();
    std::printf("%s: %s, peak memory %.1f MB more\n", c.what, hresultText(decoded.result).c_str(), after - before);
    EXPECT_TRUE(FAILED(decoded.result)) << hresultText(decoded.result);
    // Windows' own codecs may refuse such files with another error.
    if (!runningUnderWine()) {
      EXPECT_EQ(WINCODEC_ERR_BADIMAGE, decoded.result) << hresultText(decoded.result);
    }
    if (before >= 0) {
      EXPECT_LT(after - before, 100.0);
    }
  }
  if (tried == 0) GTEST_SKIP() << "no HEIF or AVIF codec is installed (WINCODEC_ERR_COMPONENTNOTFOUND)";
}

}  // namespace
