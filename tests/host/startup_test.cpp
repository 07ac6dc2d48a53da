// Start-up from the settings, content loading, the tick and the GDI frame composer, on a plain
// window of the test's own.
#include "startup_fixture.h"

#include "files/paths.h"
#include "host/background.h"

namespace {

// Low values of r give rates from -2.2 up to about -0.6 and the top fifth gives 0.6 to 1.0, so the
// checked points leave a gap around zero where a sprite would hardly move.
TEST(StartRate, IsLopsidedAroundFourFifthsOfTheRange) {
  EXPECT_EQ(-2.2f, startRate(0));
  EXPECT_EQ(1.0f, startRate(32767));
  // 0.8 * 32767 = 26213.6: the smallest r above it starts just faster than 0.6, the largest below
  // it just faster than -0.6 the other way.
  EXPECT_GT(startRate(26214), 0.6f);
  // The margin of 0.0001 is tight but enough: from r = 0 to 26213 the rate climbs 1.6, about
  // 0.00006 for each step of r.
  EXPECT_LT(startRate(26214), 0.6001f);
  EXPECT_LT(startRate(26213), -0.6f);
  EXPECT_GT(startRate(26213), -0.6001f);
}

TEST_F(Startup, LoadsTheImagesOfIds41OnUntilTheFirstGap) {
  folder.write(TEXT("a.bmp"), keyedImage(8, 6));
  folder.write(TEXT("b.bmp"), keyedImage(5, 7));
  folder.write(TEXT("c.bmp"), keyedImage(3, 3));
  // 40 lies before the first identifier, and the missing 43 ends the loading, so 44 and 61 are not
  // reached. Every entry that must stay out names c.bmp, whose 3 by 3 size would show up in the
  // checks.
  useDefinitions("40,c.bmp\r\n41,a.bmp\r\n42,b.bmp\r\n44,c.bmp\r\n61,c.bmp\r\n");
  ASSERT_TRUE(start());
  ASSERT_EQ(2u, saver->shapes.count);
  EXPECT_EQ(8, shapeAt(*saver, 0)->width);
  EXPECT_EQ(6, shapeAt(*saver, 0)->height);
  EXPECT_EQ(5, shapeAt(*saver, 1)->width);
  EXPECT_EQ(1, shapeAt(*saver, 1)->index);
  // The laws of motion are chosen by the first tick, not by the start.
  EXPECT_EQ(0u, saver->motions.count);
  EXPECT_TRUE(saver->drawFrame == &qvScreenSaver::paintGdi);
  EXPECT_NE(nullptr, saver->backBitmap);
}

TEST_F(Startup, StartValuesStayInTheirRanges) {
  folder.write(TEXT("a.bmp"), keyedImage(4, 4));
  std::string lines;
  // Identifiers 41 to 60 give the twenty sprites, all from one picture.
  for (int id = 41; id <= 60; ++id) lines += std::to_string(id) + ",a.bmp\n";
  useDefinitions(lines);
  ASSERT_TRUE(start());
  ASSERT_EQ(20u, saver->shapes.count);
  for (std::uint32_t i = 0; i < 20; ++i) {
    const PShape& s = *shapeAt(*saver, i);
    // The two accepted ranges are those of startRate, with the gap between -0.6 and 0.6.
    for (float rate : {s.vx, s.vy}) {
      EXPECT_TRUE((rate >= 0.6f && rate <= 1.0f) || (rate >= -2.2f && rate < -0.6f)) << rate;
    }
    // The scale may start out growing or shrinking, so only the size of its rate is bounded.
    EXPECT_GE(std::abs(s.vscale), 0.001f);
    EXPECT_LE(std::abs(s.vscale), 0.006f);
    EXPECT_GE(s.scale, 0.5f);
    EXPECT_LE(s.scale, 1.0f);
    EXPECT_GE(s.x, 0.5f);
    EXPECT_LE(s.x, 320.5f);
    EXPECT_EQ(static_cast<std::int32_t>(i), s.index);
  }
}

TEST_F(Startup, AnImageNameIsJoinedToTheBaseFolderEvenWhenAbsolute) {
  CreateDirectoryW(folder.file(TEXT("sub")).c_str(), nullptr);
  folder.write(TEXT("sub\\a.bmp"), keyedImage(9, 2));
  // The file itself holds doubled backslashes, which the reader turns into single ones. The width
  // of 9 then proves that the picture came from the base folder's sub and not from the root of a
  // drive.
  useDefinitions("41,\\\\sub\\\\a.bmp\r\n");  // the table holds \sub\a.bmp
  ASSERT_TRUE(start());
  ASSERT_EQ(1u, saver->shapes.count);
  EXPECT_EQ(9, shapeAt(*saver, 0)->width);
  // The file goes first, since only an empty folder can be removed.
  DeleteFileW(folder.file(TEXT("sub\\a.bmp")).c_str());
  RemoveDirectoryW(folder.file(TEXT("sub")).c_str());
}

// Unlike a reserved device name, a file that is not there keeps its place in the list, as a sprite
// of width 0.
TEST_F(Startup, AMissingImageStillGivesAnEmptySprite) {
  useDefinitions("41,missing.bmp\r\n");
  ASSERT_TRUE(start());
  ASSERT_EQ(1u, saver->shapes.count);
  EXPECT_EQ(0, shapeAt(*saver, 0)->width);
}

TEST_F(Startup, AFirstStartStoresPathAndFile) {
  // The fixture's start() is not used, because it would write GraphicMode and this case needs an
  // empty key. The result is ignored, as it depends on what the program's folder holds.
  saver = new qvScreenSaver(window, 1);
  saver->start();  // the program's folder holds no definitions file: its own pictures stand in
  WCHAR path[MAX_PATH] = {};
  readRegKeyStr(TEXT("Path"), path, false);
  WCHAR programFolder[MAX_PATH];
  getModuleFolder(MAX_PATH, programFolder);
  EXPECT_EQ(WString(programFolder), WString(path));
  WCHAR file[MAX_PATH] = {};
  readRegKeyStr(TEXT("File"), file, false);
  EXPECT_EQ(WString(TEXT("qvScreenSaver.txt")), WString(file));
}

// A definitions file that exists is used as it is, even when it names nothing (without one the
// folder's own pictures stand in: folder_pictures_test.cpp).
TEST_F(Startup, FailsWithADefinitionsFileWithoutEntries) {
  struct Case {
    const char* why;
    const WCHAR* file;
  };
  // A folder under the "File" name counts as existing too, so the pictures beside it do not stand
  // in.
  const Case cases[] = {{"no strings", TEXT("heading.txt")}, {"empty", TEXT("empty.txt")}, {"a folder", TEXT("sub")}};
  folder.write(TEXT("heading.txt"), std::string("# a heading only\r\n"));
  folder.write(TEXT("empty.txt"), std::string());
  folder.write(TEXT("a.bmp"), keyedImage(4, 4));  // a picture that the folder rule would take
  const WString sub = folder.file(TEXT("sub"));
  CreateDirectoryW(sub.c_str(), nullptr);
  for (const Case& c : cases) {
    writeRegKeyStr(TEXT("Path"), folder.path().c_str());
    writeRegKeyStr(TEXT("File"), c.file);
    // Each row has a saver of its own on the stack, and the fixture's pointer stays null for
    // TearDown.
    qvScreenSaver attempt(window, 1);
    EXPECT_FALSE(attempt.start()) << c.why;
    EXPECT_EQ(0u, attempt.shapes.count) << c.why;
  }
  RemoveDirectoryW(sub.c_str());
  writeRegKeyStr(TEXT("Path"), TEXT(""));
  qvScreenSaver noFolder(window, 1);
  EXPECT_FALSE(noFolder.start());
}

TEST_F(Startup, ModeThreeMovesTheSpritesAndDrawsNothing) {
  folder.write(TEXT("a.bmp"), keyedImage(4, 4));
  useDefinitions("41,a.bmp\r\n");
  ASSERT_TRUE(start(3));
  EXPECT_TRUE(saver->drawFrame == nullptr);
  EXPECT_EQ(nullptr, saver->backBitmap);
  PShape& s = *shapeAt(*saver, 0);
  float x = s.x, y = s.y, scale = s.scale;
  saver->onTimer(99);
  // One changed value is enough, since the law chosen for the sprite need not alter all three.
  EXPECT_TRUE(s.x != x || s.y != y || s.scale != scale);
  saver->paint(nullptr);  // no composer: nothing happens
}

TEST_F(Startup, TheFirstTickChoosesALawPerSpriteAndKeepsIt) {
  folder.write(TEXT("a.bmp"), keyedImage(4, 4));
  useDefinitions("41,a.bmp\r\n42,a.bmp\r\n43,a.bmp\r\n");
  ASSERT_TRUE(start());
  saver->onTimer(99);
  ASSERT_EQ(3u, saver->motions.count);
  // The slots of motions hold small numbers, 0 to 2, and not pointers as those of shapes do. The
  // copy is compared after ten more ticks to show that no law was chosen again.
  std::vector<PPtrArray::Slot> laws(saver->motions.data, saver->motions.data + 3);
  for (PPtrArray::Slot law : laws) EXPECT_LT(law, 3u);
  for (int tick = 0; tick < 10; ++tick) saver->onTimer(1234);  // any identifier
  EXPECT_EQ(laws, std::vector<PPtrArray::Slot>(saver->motions.data, saver->motions.data + 3));
}

TEST_F(Startup, ATickWithoutSpritesDoesNothing) {
  useDefinitions("41,\r\n");  // one string, but its image cannot be made into a usable path
  ASSERT_TRUE(start());
  // The start may have made a sprite for the entry, so the list is emptied by hand to reach the
  // case under test.
  saver->shapes.deleteAll<PShape>();
  saver->onTimer(99);
  EXPECT_EQ(0u, saver->motions.count);
}

TEST_F(Startup, TheGdiFrameShowsTheBackgroundAndTheSpriteWithoutItsKeyColour) {
  folder.write(TEXT("a.bmp"), keyedImage(4, 4));
  useDefinitions("41,a.bmp\r\n");
  ASSERT_TRUE(start());
  PShape& s = *shapeAt(*saver, 0);
  // Positions are rounded to the nearest pixel, so the 4 by 4 sprite covers columns 11 to 14 and
  // rows 20 to 23.
  s.x = 10.5f;  // drawn at column 11
  s.y = 20.49f;  // drawn at row 20
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome frame.
  HBITMAP frame = CreateCompatibleBitmap(screen, 320, 240);
  HGDIOBJ old = SelectObject(target, frame);
  ReleaseDC(nullptr, screen);
  saver->paintGdi(target);

  // Taken far from the sprite. The background colour varies, so only upper limits are checked, and
  // the sprite's surroundings are compared with this pixel.
  COLORREF background = GetPixel(target, 300, 200);
  EXPECT_LE(GetRValue(background), 67);
  EXPECT_LE(GetGValue(background), 59);
  EXPECT_LE(GetBValue(background), 73);
  EXPECT_EQ(background, GetPixel(target, 11, 20));       // the key-coloured corner lets it through
  EXPECT_EQ(RGB(0xE0, 0x10, 0x10), GetPixel(target, 12, 20));
  // The last pixel of the sprite; columns 15 and 10 below lie just outside it on either side.
  EXPECT_EQ(RGB(0xE0, 0x10, 0x10), GetPixel(target, 14, 23));
  EXPECT_EQ(background, GetPixel(target, 15, 20));
  EXPECT_EQ(background, GetPixel(target, 10, 21));

  // A bitmap must be out of its context before it can be deleted.
  SelectObject(target, old);
  DeleteObject(frame);
  DeleteDC(target);
}

TEST_F(Startup, APreviewShowsTheTopLeftPartOfTheFullScreenFrame) {
  folder.write(TEXT("a.bmp"), keyedImage(30, 30));
  useDefinitions("41,a.bmp\r\n");
  ASSERT_TRUE(start());
  PShape& s = *shapeAt(*saver, 0);
  // The sprite covers columns 40 to 69 and rows 30 to 59, across the right and bottom edges of the
  // 64 by 48 preview.
  s.x = 40;
  s.y = 30;
  HDC screen = GetDC(nullptr);
  HDC full = CreateCompatibleDC(screen);
  HDC preview = CreateCompatibleDC(screen);
  HBITMAP fullBitmap = CreateCompatibleBitmap(screen, 320, 240);
  HBITMAP previewBitmap = CreateCompatibleBitmap(screen, 64, 48);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldFull = SelectObject(full, fullBitmap);
  HGDIOBJ oldPreview = SelectObject(preview, previewBitmap);
  backgroundColorState() = BackgroundColorState();  // calls 1 and 2: the colour stays the same
  saver->paintGdi(full);
  saver->paintGdi(preview);
  // Every third pixel in both directions is compared, which keeps the number of GetPixel calls
  // low.
  for (int y = 0; y < 48; y += 3)
    for (int x = 0; x < 64; x += 3) ASSERT_EQ(GetPixel(full, x, y), GetPixel(preview, x, y)) << x << "," << y;
  EXPECT_EQ(RGB(0xE0, 0x10, 0x10), GetPixel(preview, 50, 40));  // the sprite, cut by the preview's edge
  SelectObject(full, oldFull);
  SelectObject(preview, oldPreview);
  DeleteObject(fullBitmap);
  DeleteObject(previewBitmap);
  DeleteDC(full);
  DeleteDC(preview);
}

TEST_F(Startup, FramesLeaveTheGdiObjectCountAsTheyFoundIt) {
  folder.write(TEXT("a.bmp"), keyedImage(16, 16));
  useDefinitions("41,a.bmp\r\n42,a.bmp\r\n");
  ASSERT_TRUE(start());
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP frame = CreateCompatibleBitmap(screen, 320, 240);
  HGDIOBJ old = SelectObject(target, frame);
  ReleaseDC(nullptr, screen);
  saver->onTimer(99);
  saver->paintGdi(target);
  // Counted after one tick and one frame, so that objects made once and kept are in the baseline.
  // A single object leaked per frame would then add 1000.
  DWORD afterFirst = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int tick = 0; tick < 1000; ++tick) {
    saver->onTimer(99);
    saver->paintGdi(target);
  }
  EXPECT_EQ(afterFirst, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  SelectObject(target, old);
  DeleteObject(frame);
  DeleteDC(target);
}

}  // namespace
