// Start-up without a definitions file: the pictures of the base folder itself, told apart by
// their signatures, at most twenty, chosen with the saver's generator when there are more.
#include "startup_fixture.h"

#include <algorithm>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "diagnostics/diagnostics.h"
#include "files/paths.h"
#include "host/folderPictures.h"
#include "imaging/PBitmap.h"
#include "sprites/random.h"
#include "support/message_box_capture.h"

namespace {

// The bundled samples, copied beside the test program by the build.
std::vector<unsigned char> sample(const WCHAR* name) {
  WCHAR path[MAX_PATH];
  getModuleFolder(MAX_PATH, path);
  joinPath(path, TEXT("samples"));
  joinPath(path, name);
  std::vector<unsigned char> bytes = readWholeFile(path);
  EXPECT_FALSE(bytes.empty()) << toUtf8(path);
  return bytes;
}

// The diagnostic lines of one start, where the platform shows them to the process (our layer
// writes them to stderr; under Windows only a debugger sees them, and this text is empty).
class Diagnostics {
 public:
  Diagnostics() {
    enableDiagnostics(true);
#ifndef _WIN32
    testing::internal::CaptureStderr();
#endif
  }
  ~Diagnostics() {
    if (!taken) text();
    enableDiagnostics(false);
  }
  const std::string& text() {
#ifndef _WIN32
    if (!taken) lines = testing::internal::GetCapturedStderr();
#endif
    taken = true;
    return lines;
  }

 private:
  std::string lines;
  bool taken = false;
};

// On Linux the text is checked; elsewhere it passes unchecked.
#ifndef _WIN32
#define EXPECT_DIAGNOSTIC(text, part) EXPECT_NE(std::string::npos, (text).find(part)) << (text)
#else
#define EXPECT_DIAGNOSTIC(text, part) (void)(text)
#endif

class FolderStartup : public Startup {
 protected:
  // "Path" at the folder and "File" at a name that is not there.
  void useFolder(const WCHAR* file = TEXT("qvScreenSaver.txt")) {
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
    writeRegKeyStr(TEXT("File"), file);
  }
  void hide(const WCHAR* name, const std::string& bytes) {
    const WString path = folder.write(name, bytes);
#ifdef _WIN32
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);  // a dot is no mark on Windows
#else
    (void)path;
#endif
  }
  // Numbered pictures pic000.bmp ... of widths 1, 2, ...
  void writePictures(int count) {
    for (int i = 0; i < count; ++i) {
      WCHAR name[32];
      wsprintfW(name, TEXT("pic%03d.bmp"), i);
      folder.write(name, keyedImage(i + 1, 2));
    }
  }
};

TEST_F(FolderStartup, TakesThePicturesOfTheFolderBySignatureInNameOrder) {
  const std::vector<unsigned char> png = sample(TEXT("heart.png"));
  folder.write(TEXT("ball.bmp"), sample(TEXT("ball.bmp")));
  folder.write(TEXT("moon.jpg"), sample(TEXT("moon.jpg")));
  folder.write(TEXT("flower.gif"), sample(TEXT("flower.gif")));
  folder.write(TEXT("gem.ico"), sample(TEXT("gem.ico")));
  folder.write(TEXT("heart.dat"), png);  // a PNG whatever its name
  folder.write(TEXT("notes.txt"), std::string("41,ball.bmp\r\n"));
  folder.write(TEXT("fake.jpg"), std::string("not a JPEG at all"));
  hide(TEXT(".hidden.png"), std::string(png.begin(), png.end()));
  const WString sub = folder.file(TEXT("sub.bmp"));
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
#ifndef _WIN32
  folder.write(TEXT("con.bmp"), sample(TEXT("ball.bmp")));  // a device name, never opened
  std::string fifo = toUtf8(folder.file(TEXT("pipe.bmp")));  // a read of it would wait for ever
  std::replace(fifo.begin(), fifo.end(), '\\', '/');
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
#endif
  useFolder();

  MessageBoxCapture boxes;
  Diagnostics diagnostics;
  ASSERT_TRUE(start());
  const std::string& text = diagnostics.text();
  EXPECT_TRUE(boxes.shown().empty());
  RemoveDirectoryW(sub.c_str());
  const WCHAR* expected[] = {TEXT("ball.bmp"), TEXT("flower.gif"), TEXT("gem.ico"), TEXT("heart.dat"), TEXT("moon.jpg")};
  ASSERT_EQ(5u, saver->shapes.count);
  for (std::uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(toUtf8(expected[i]));
    PBitmap image(folder.file(expected[i]).c_str());
    ASSERT_GT(image.getSize().cx, 0);
    EXPECT_EQ(image.getSize().cx, shapeAt(*saver, i)->width);
    EXPECT_EQ(image.getSize().cy, shapeAt(*saver, i)->height);
    EXPECT_EQ(std::int32_t(i), shapeAt(*saver, i)->index);
  }
  EXPECT_DIAGNOSTIC(text, "no definitions file");
  EXPECT_DIAGNOSTIC(text, "7 files listed, 7 probed, 5 pictures taken");
  EXPECT_DIAGNOSTIC(text, "image 44 (" + toUtf8(folder.path()) + "\\heart.dat): loaded, PNG");
}

TEST_F(FolderStartup, AnEmptyFileSettingAlsoTakesTheFolder) {
  writePictures(2);
  useFolder(TEXT(""));
  ASSERT_TRUE(start());
  EXPECT_EQ(2u, saver->shapes.count);
}

TEST_F(FolderStartup, AHundredPicturesGiveTwentyChosenByTheSeed) {
  writePictures(100);
  std::set<WString> choices[2];
  for (std::uint32_t seed : {1u, 2u}) {
    qvSrand(seed);
    const FolderPictures found = findFolderPictures(folder.path().c_str(), 20);
    ASSERT_TRUE(found.listed);
    EXPECT_EQ(100u, found.files);
    EXPECT_EQ(20u, found.probed);  // every file probed is a picture
    ASSERT_EQ(20u, found.names.size());
    EXPECT_TRUE(std::is_sorted(found.names.begin(), found.names.end()));
    choices[seed - 1] = std::set<WString>(found.names.begin(), found.names.end());
    EXPECT_EQ(20u, choices[seed - 1].size());
    qvSrand(seed);
    EXPECT_EQ(found.names, findFolderPictures(folder.path().c_str(), 20).names) << "the same seed, the same choice";
  }
  EXPECT_NE(choices[0], choices[1]);

  useFolder();
  ASSERT_TRUE(start());
  EXPECT_EQ(20u, saver->shapes.count);
}

TEST_F(FolderStartup, AFolderOfOtherFilesIsProbedOnlyUpToTheLimit) {
  for (int i = 0; i < 250; ++i) {
    WCHAR name[32];
    wsprintfW(name, TEXT("note%03d.txt"), i);
    folder.write(name, std::string("text"));
  }
  folder.write(TEXT("zz.bmp"), keyedImage(3, 3));
  qvSrand(7);
  const FolderPictures found = findFolderPictures(folder.path().c_str(), 20);
  EXPECT_EQ(251u, found.files);
  EXPECT_EQ(kProbeLimit, found.probed);
  EXPECT_LE(found.names.size(), 1u);
}

TEST_F(FolderStartup, AnExistingEmptyDefinitionsFileStillEndsTheSaver) {
  writePictures(3);
  folder.write(TEXT("qvScreenSaver.txt"), std::string());
  useFolder();
  Diagnostics diagnostics;
  EXPECT_FALSE(start());
  EXPECT_EQ(0u, saver->shapes.count);
  EXPECT_DIAGNOSTIC(diagnostics.text(), "no entries read from");
}

TEST_F(FolderStartup, WithoutPicturesOnlyTheBackgroundIsShown) {
  struct Case {
    const char* what;
    WString path;
    const char* reason;
  };
  folder.write(TEXT("readme.txt"), std::string("no pictures here"));
  folder.write(TEXT("empty.png"), std::string());
  const Case cases[] = {
      {"a base folder that does not exist", folder.path() + TEXT("\\missing"), "cannot be listed (error 3)"},
      {"a folder without pictures", folder.path(), "no picture among them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeRegKeyStr(TEXT("Path"), c.path.c_str());
    writeRegKeyStr(TEXT("File"), TEXT("qvScreenSaver.txt"));
    Diagnostics diagnostics;
    ASSERT_TRUE(start());
    EXPECT_EQ(0u, saver->shapes.count);
    EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi);
    saver->onTimer(99);
    EXPECT_DIAGNOSTIC(diagnostics.text(), c.reason);
    delete saver;
    saver = nullptr;
  }
}

}  // namespace
