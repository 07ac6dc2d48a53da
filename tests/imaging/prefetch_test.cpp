// Photos decoded ahead on worker threads give the sprites' images exactly as a load on the
// start-up's own thread does, in order, whatever the mix of files.
#include "imaging/picturePrefetch.h"

#include <gtest/gtest.h>

#include "ole/canvas.h"

namespace {

TEST(PicturePrefetch, GivesEachFileAsALoadOnTheCallingThreadWould) {
  const WCHAR* names[] = {
      TEXT("fixtures\\photos\\large.jpg"),    TEXT("samples\\ball.bmp"),  TEXT("fixtures\\photos\\orient-6.jpg"),
      TEXT("samples\\heart.png"),             TEXT("no such file.png"),   TEXT("fixtures\\photos\\panorama.png"),
      TEXT("samples\\flower.gif"),            TEXT("samples\\moon.jpg"),  TEXT("fixtures\\photos\\orient-3.jpg"),
  };
  std::vector<std::basic_string<WCHAR>> files;
  for (const WCHAR* name : names) files.push_back(besideProgram(name));
  // Three rounds: the workers race the taker differently each time.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PicturePrefetch prefetch(files, fitting::screenBound());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(toUtf8(names[i]));
      PBitmap ahead(files[i].c_str(), prefetch.take(i));
      PBitmap here(files[i].c_str());
      ASSERT_EQ(here.handle == nullptr, ahead.handle == nullptr);
      EXPECT_EQ(here.report.failure == nullptr, ahead.report.failure == nullptr);
      if (!here.handle) continue;
      int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      EXPECT_EQ(bitmapPixels(here.handle, w1, h1), bitmapPixels(ahead.handle, w2, h2));
      EXPECT_EQ(w1, w2);
      EXPECT_EQ(h1, h2);
      EXPECT_EQ(here.report.orientation, ahead.report.orientation);
    }
  }
}

TEST(PicturePrefetch, DropsWhatIsNotTaken) {
  std::vector<std::basic_string<WCHAR>> files(6, besideProgram(TEXT("fixtures\\photos\\large.jpg")));
  PicturePrefetch prefetch(files, fitting::screenBound());
  EXPECT_NE(nullptr, PBitmap(files[0].c_str(), prefetch.take(0)).handle);
  // The rest goes with the object, with the workers that may be decoding them.
}

}  // namespace
