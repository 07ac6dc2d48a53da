// The EXIF orientation through a frame's metadata query reader, by path and by policy name.
#include <gtest/gtest.h>

#include <string>

#include "support/wide.h"
#include "support/wine.h"
#include "wic/wic_support.h"

namespace {

// The metadata reader of the picture's first frame.
HRESULT frameReader(OpenedPicture& picture, const std::vector<unsigned char>& bytes,
                    Com<IWICMetadataQueryReader>& reader) {
  HRESULT hr = picture.open(bytes);
  if (SUCCEEDED(hr)) hr = picture.frame->GetMetadataQueryReader(reader.out());
  return hr;
}

// The value by name: VT_UI2's value, -1 when the name is not found, -2 for another failure or
// type, with the result and the type for the messages.
struct Read {
  int value;
  std::string how;
};
Read orientationBy(IWICMetadataQueryReader* reader, const WCHAR* name) {
  PROPVARIANT value;
  PropVariantInit(&value);
  const HRESULT hr = reader->GetMetadataByName(name, &value);
  Read read{hr == WINCODEC_ERR_PROPERTYNOTFOUND ? -1 : -2,
            toUtf8(name) + ": " + hresultText(hr) + ", type " + std::to_string(value.vt)};
  if (SUCCEEDED(hr) && value.vt == VT_UI2) read.value = value.uiVal;
  PropVariantClear(&value);
  return read;
}

// Wine's metadata readers of JPEG and TIFF frames find no orientation (measured with Wine 8:
// GetMetadataByName gives WINCODEC_ERR_PROPERTYNOTFOUND for the paths even where the file has
// one, WINCODEC_ERR_PROPERTYNOTSUPPORTED, 0x88982F41, for the policy name): skipped there.
#define EXPECT_ORIENTATION(expected, read)                                                   \
  do {                                                                                       \
    const Read r = (read);                                                                   \
    if (r.value != (expected) && runningUnderWine())                                         \
      GTEST_SKIP() << "Wine's metadata reader does not give the orientation (" << r.how << ")"; \
    EXPECT_EQ((expected), r.value) << r.how;                                                 \
  } while (0)

TEST(Orientation, EachOfTheEightValuesOfAJpegIsRead) {
  ComScope com;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::string name = "orientation-" + std::to_string(orientation) + ".jpg";
    const std::vector<unsigned char> bytes = wicFixture(name.c_str());
    ASSERT_FALSE(bytes.empty());
    OpenedPicture picture;
    Com<IWICMetadataQueryReader> reader;
    const HRESULT hr = frameReader(picture, bytes, reader);
    ASSERT_EQ(S_OK, hr) << hresultText(hr);
    GUID container{};
    EXPECT_EQ(S_OK, reader->GetContainerFormat(&container));
    EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatJpeg, container)) << guidText(container);
    EXPECT_ORIENTATION(orientation, orientationBy(reader.get(), TEXT("/app1/ifd/{ushort=274}")));
    EXPECT_ORIENTATION(orientation, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
  }
}

TEST(Orientation, AJpegWithoutExifHasNone) {
  ComScope com;
  OpenedPicture picture;
  Com<IWICMetadataQueryReader> reader;
  const std::vector<unsigned char> bytes = wicFixture("photo.jpg");
  const HRESULT hr = frameReader(picture, bytes, reader);
  ASSERT_EQ(S_OK, hr) << hresultText(hr);
  EXPECT_ORIENTATION(-1, orientationBy(reader.get(), TEXT("/app1/ifd/{ushort=274}")));
  EXPECT_ORIENTATION(-1, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
}

TEST(Orientation, OfATiffIsInItsFirstDirectory) {
  ComScope com;
  OpenedPicture picture;
  Com<IWICMetadataQueryReader> reader;
  const std::vector<unsigned char> bytes = wicFixture("orientation-8.tif");
  const HRESULT hr = frameReader(picture, bytes, reader);
  ASSERT_EQ(S_OK, hr) << hresultText(hr);
  GUID container{};
  EXPECT_EQ(S_OK, reader->GetContainerFormat(&container));
  EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatTiff, container)) << guidText(container);
  EXPECT_ORIENTATION(8, orientationBy(reader.get(), TEXT("/ifd/{ushort=274}")));
  EXPECT_ORIENTATION(8, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
}

}  // namespace
