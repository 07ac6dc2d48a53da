// Metafiles as Inkscape and LibreOffice Draw write them, drawn by OleLoadPicture's picture
// with Render the way up the documentation gives, against each exporter's own picture.
#include <gtest/gtest.h>

#include "ole/exported_metafiles.h"
#include "support/temp_folder.h"

namespace {

class ExportedMetafileRendering : public testing::TestWithParam<ExportedMetafile> {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_P(ExportedMetafileRendering, LooksLikeTheExportersOwnPicture) {
  const ExportedMetafile& metafile = GetParam();
  const std::vector<unsigned char> bytes = readWholeFile(metafile.path());
  ASSERT_FALSE(bytes.empty());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, OleLoadPicture(stream, LONG(bytes.size()), FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(&picture)));
  stream->Release();
  OLE_XSIZE_HIMETRIC hmWidth = 0;
  OLE_YSIZE_HIMETRIC hmHeight = 0;
  picture->get_Width(&hmWidth);
  picture->get_Height(&hmHeight);
  const int width = (hmWidth * 96 + 1270) / 2540, height = (hmHeight * 96 + 1270) / 2540;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  Canvas canvas(width, height, rgbPixel(255, 255, 255));
  // In MM_TEXT the picture's top (source y = its height) goes to the destination's top.
  EXPECT_EQ(S_OK, picture->Render(canvas.dc(), 0, 0, width, height, 0, hmHeight, hmWidth,
                                  -hmHeight, nullptr));
  picture->Release();
  Comparison c;
  ASSERT_TRUE(loadReference(metafile, c));
  c.picture = canvas.pixels();
  c.width = width;
  c.height = height;
  expectLikeTheExportersPicture(metafile, c);
}

INSTANTIATE_TEST_SUITE_P(Exporters, ExportedMetafileRendering,
                         testing::ValuesIn(exportedMetafiles()),
                         [](const testing::TestParamInfo<ExportedMetafile>& info) {
                           return info.param.label();
                         });

}  // namespace
