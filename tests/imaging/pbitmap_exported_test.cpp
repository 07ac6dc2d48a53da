// Metafiles exported by Inkscape and LibreOffice Draw, loaded as the saver loads them: upright,
// on the button face, and like the exporter's own picture.
#include "imaging/PBitmap.h"

#include <gtest/gtest.h>

#include "ole/exported_metafiles.h"
#include "support/wine.h"

namespace {

// Wine's IPicture::Render plays an enhanced metafile into the destination rectangle as if its
// top were the picture's top: under MM_HIMETRIC, with the destination's y at the picture's
// bottom, the picture comes out upside down. The documented mapping takes the source's y up
// from the picture's bottom onto the destination, which is upright there.
// Turned over, the pictures Wine draws match the exporters' within the tolerance.
// Wine's SetWinMetaFileBits, without a METAFILEPICT, sizes the picture by all that the records
// draw, also what a clip rectangle trims: LibreOffice's WMF paints its page's background past
// the clip, so the picture shrinks. The documentation fits the metafile's window to the
// reference device's surface, which is what our layer does.
class ExportedMetafileLoading : public testing::TestWithParam<ExportedMetafile> {};

TEST_P(ExportedMetafileLoading, ComesOutUprightLikeTheExportersPicture) {
  const ExportedMetafile& metafile = GetParam();
  if (runningUnderWine() && metafile.kind == "emf")
    GTEST_SKIP() << "Wine draws enhanced metafile pictures upside down under MM_HIMETRIC";
  if (runningUnderWine() && metafile.kind == "wmf" && metafile.exporter == "libreoffice")
    GTEST_SKIP() << "Wine sizes a converted metafile by drawing its clip rectangle trims";
  const DWORD objects = gdiObjectCount();
  {
    PBitmap image(metafile.path().c_str());
    ASSERT_NE(nullptr, image.handle);
    Comparison c;
    ASSERT_TRUE(loadReference(metafile, c));
    c.picture = bitmapPixels(image.handle, c.width, c.height);
    ASSERT_FALSE(c.picture.empty());
    expectLikeTheExportersPicture(metafile, c);
  }
  EXPECT_EQ(objects, gdiObjectCount());
}

INSTANTIATE_TEST_SUITE_P(Exporters, ExportedMetafileLoading,
                         testing::ValuesIn(exportedMetafiles()),
                         [](const testing::TestParamInfo<ExportedMetafile>& info) {
                           return info.param.label();
                         });

}  // namespace
