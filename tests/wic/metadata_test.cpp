// The EXIF orientation through a frame's metadata query reader, by path and by policy name.
#include <gtest/gtest.h>

#include <string>

#include "support/wine.h"
#include "wic/wic_support.h"

namespace {

// The reader of the frame, or a skip where Wine gives none for the format.
HRESULT frameReader(OpenedPicture& picture, const std::vector<unsigned char>& bytes,
                    Com<IWICMetadataQueryReader>& reader) {
  HRESULT hr = picture.open(bytes);
  if (SUCCEEDED(hr)) hr = picture.frame->GetMetadataQueryReader(reader.out());
  return hr;
}

// The value by name: VT_UI2's value, -1 when the name is not found, -2 for another failure or type.
int orientationBy(IWICMetadataQueryReader* reader, const WCHAR* name) {
  PROPVARIANT value;
  PropVariantInit(&value);
  const HRESULT hr = reader->GetMetadataByName(name, &value);
  int result = hr == WINCODEC_ERR_PROPERTYNOTFOUND ? -1 : -2;
  if (SUCCEEDED(hr) && value.vt == VT_UI2) result = value.uiVal;
  PropVariantClear(&value);
  return result;
}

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
    EXPECT_EQ(orientation, orientationBy(reader.get(), TEXT("/app1/ifd/{ushort=274}")));
    EXPECT_EQ(orientation, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
  }
}

TEST(Orientation, AJpegWithoutExifHasNone) {
  ComScope com;
  OpenedPicture picture;
  Com<IWICMetadataQueryReader> reader;
  const std::vector<unsigned char> bytes = wicFixture("photo.jpg");
  const HRESULT hr = frameReader(picture, bytes, reader);
  ASSERT_EQ(S_OK, hr) << hresultText(hr);
  EXPECT_EQ(-1, orientationBy(reader.get(), TEXT("/app1/ifd/{ushort=274}")));
  EXPECT_EQ(-1, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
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
  EXPECT_EQ(8, orientationBy(reader.get(), TEXT("/ifd/{ushort=274}")));
  EXPECT_EQ(8, orientationBy(reader.get(), TEXT("System.Photo.Orientation")));
}

}  // namespace
