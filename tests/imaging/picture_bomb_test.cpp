// Pictures that claim 20000 x 20000 pixels in a few KB are refused before their pixels are
// decoded, on both products. A program of its own, so that the peak memory it reports is this
// test's. Time and memory are reported; only the refusal and a generous memory bound are
// asserted.
#include "imaging/PBitmap.h"
#include "imaging/wicDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files/PFile.h"
#include "ole/canvas.h"
#include "support/memory.h"

namespace {

TEST(PictureBomb, APngAndATiffOf20000SquaredAreRefusedInLittleMemory) {
  for (const WCHAR* name : {TEXT("bomb-20000.png"), TEXT("bomb-20000.tif")}) {
    SCOPED_TRACE(toUtf8(name));
    const double before = peakMegabytes();
    const DWORD start = GetTickCount();
    PBitmap picture(besideProgram(WString(TEXT("fixtures\\codecs\\")) + name).c_str());
    const DWORD elapsed = GetTickCount() - start;
    const double after = peakMegabytes();
    EXPECT_EQ(nullptr, picture.handle);
    std::printf("%s refused in %u ms, peak memory %.1f MB before, %.1f MB after\n",
                toUtf8(name).c_str(), unsigned(elapsed), before, after);
    // The pixels alone would take 1.6 GB.
    if (after >= 0) {
      EXPECT_LT(after - before, 100.0);
    }
  }
}

#ifdef _WIN32
// The decoder's own guard, without the header check before it: the frame's size is read and
// refused before CopyPixels.
TEST(PictureBomb, TheImagingComponentRefusesALargeFrameBeforeItsPixels) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  for (const WCHAR* name : {TEXT("bomb-20000.png"), TEXT("bomb-20000.tif")}) {
    SCOPED_TRACE(toUtf8(name));
    PFile file(besideProgram(WString(TEXT("fixtures\\codecs\\")) + name).c_str(), PFile::readOnly);
    ASSERT_TRUE(file.open());
    std::vector<BYTE> data(static_cast<std::size_t>(file.getSize()));
    ASSERT_EQ(data.size(), file.read(data.data(), DWORD(data.size())));
    const double before = peakMegabytes();
    const DWORD start = GetTickCount();
    PictureLoad report;
    HBITMAP bitmap = pbitmap::decodeWithImagingComponent(data.data(), DWORD(data.size()), SIZE{1920, 1080}, report);
    const DWORD elapsed = GetTickCount() - start;
    const double after = peakMegabytes();
    EXPECT_EQ(nullptr, bitmap);
    EXPECT_NE(nullptr, report.failure);
    EXPECT_EQ(20000, report.stored.cx);
    std::printf("the Imaging Component refused %s in %u ms, peak %.1f MB before, %.1f MB after\n",
                toUtf8(name).c_str(), unsigned(elapsed), before, after);
    if (after >= 0) {
      EXPECT_LT(after - before, 100.0);
    }
  }
  CoUninitialize();
}
#endif

}  // namespace
