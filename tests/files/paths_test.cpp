// Path helpers and the Windows-family classification.
#include "files/paths.h"

#include <gtest/gtest.h>

#include "support/message_box_capture.h"
#include "support/wide.h"

namespace {

// Checks five free functions, mostly by running tables of inputs and expected answers through
// them. joinPath edits the folder buffer in place and answers with the new length, or -1 when the
// result would not fit, so these tests look at both buffer and return value. Where a reserved name
// may raise a message box, a MessageBoxCapture is created before the call and its record is read
// afterwards. The module folder test feeds its result back through joinPath to prove that the two
// agree on separators.
struct JoinCase {
  const WCHAR* folder;
  const WCHAR* name;
  const WCHAR* joined;
};

TEST(JoinPath, AddsOneSeparatorAndAppendsTheNameUnchanged) {
  // A separator is added unless the folder is empty or already ends in one. The name is never
  // trimmed, so "\abs.bmp" yields two backslashes in a row, and an empty name still leaves the
  // folder with a trailing one.
  const JoinCase cases[] = {
      {TEXT("C:\\Data"), TEXT("pics\\a.bmp"), TEXT("C:\\Data\\pics\\a.bmp")},
      {TEXT("C:\\Data\\"), TEXT("a.bmp"), TEXT("C:\\Data\\a.bmp")},
      {TEXT(""), TEXT("a.bmp"), TEXT("a.bmp")},
      {TEXT("C:\\Data"), TEXT("\\abs.bmp"), TEXT("C:\\Data\\\\abs.bmp")},
      {TEXT("C:\\Data"), TEXT(""), TEXT("C:\\Data\\")},
      {TEXT("C:"), TEXT("x.txt"), TEXT("C:\\x.txt")},
  };
  for (const JoinCase& c : cases) {
    WCHAR folder[MAX_PATH];
    // joinPath writes into its first argument, so the constant from the table is copied into a
    // buffer of MAX_PATH characters first.
    lstrcpynW(folder, c.folder, MAX_PATH);
    int length = joinPath(folder, c.name);
    EXPECT_EQ(WString(c.joined), WString(folder)) << toUtf8(c.folder) << " + " << toUtf8(c.name);
    // The length leaves out the terminator: "C:\Data\" and "a.bmp" give 8 + 5 = 13.
    EXPECT_EQ(lstrlenW(c.joined), length);
  }
}

TEST(JoinPath, RefusesAJoinLongerThanThePathBufferAndLeavesTheFolderAlone) {
  // The buffer is MAX_PATH wide; a canary behind it shows any write past its end.
  WCHAR buffer[MAX_PATH + 16];
  for (WCHAR& c : buffer) c = TEXT('#');
  WString folder(250, TEXT('f'));
  lstrcpynW(buffer, folder.c_str(), MAX_PATH);

  // The 260 characters would need a 261st place for the terminator. The refusal must leave the
  // folder whole, because the next join starts from the same buffer.
  EXPECT_EQ(-1, joinPath(buffer, TEXT("123456789")));  // 250 + 1 + 9 = 260 characters: no room
  EXPECT_EQ(folder, WString(buffer));

  // 250 + 1 + 8 = 259 characters, and the terminator takes the last of the 260 places.
  EXPECT_EQ(MAX_PATH - 1, joinPath(buffer, TEXT("12345678")));  // exactly fills the buffer
  EXPECT_EQ(folder + TEXT("\\12345678"), WString(buffer));
  for (int i = MAX_PATH; i < MAX_PATH + 16; ++i) EXPECT_EQ(TEXT('#'), buffer[i]) << i;
}

TEST(IsReservedFileName, ComparesTheBaseNameWithTheDeviceNames) {
  struct Case {
    const WCHAR* path;
    bool reserved;
  };
  // The base name starts after the last slash, backslash or colon and loses only its last
  // extension: "LPT1.a.b" is compared as "LPT1.a" and does not match. Case is ignored, and a port
  // needs exactly one digit from 1 to 9.
  const Case cases[] = {
      {TEXT("D:\\x\\con.txt"), true},  {TEXT("lpt9"), true},          {TEXT("Com1.log"), true},
      {TEXT("C:\\dir\\prn.dat"), true}, {TEXT("pics/CON"), true},      {TEXT("cOm5"), true},
      {TEXT("LPT1.a.b"), false},        {TEXT("COM10"), false},        {TEXT("CONFIG.SYS"), false},
      {TEXT("LPT"), false},             {TEXT("con.tar.gz"), false},   {TEXT("COM0"), false},
      {TEXT("AUX"), false},             {TEXT("NUL"), false},          {TEXT(""), false},
      {TEXT("C:\\con\\a.txt"), false},  {TEXT("C:\\dir\\"), false},    {TEXT("C:con"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reserved, isReservedFileName(c.path, false)) << toUtf8(c.path);
  EXPECT_FALSE(isReservedFileName(nullptr, false));
}

TEST(IsReservedFileName, LongNamesAreNotReservedAndOverflowNothing) {
  WString longBase(300, TEXT('a'));
  EXPECT_FALSE(isReservedFileName(longBase.c_str(), true));
  WString longExtension = TEXT("con.") + WString(300, TEXT('x'));
  EXPECT_FALSE(isReservedFileName(longExtension.c_str(), true));
  WString exactly255(255, TEXT('b'));
  EXPECT_FALSE(isReservedFileName(exactly255.c_str(), false));
  // Only the last component is limited: a deep folder still has its device name found.
  WString deepFolder = WString(400, TEXT('d')) + TEXT("\\con.txt");
  MessageBoxCapture boxes;
  EXPECT_TRUE(isReservedFileName(deepFolder.c_str(), true));
  EXPECT_EQ(1u, boxes.shown().size());
}

TEST(IsReservedFileName, TellsTheUserTheBaseNameWhenAsked) {
  MessageBoxCapture boxes;
  EXPECT_TRUE(isReservedFileName(TEXT("C:\\dir\\prn.dat"), true));
  // A fatal check, since the lines below index the first box.
  ASSERT_EQ(1u, boxes.shown().size());
  EXPECT_EQ(WString(TEXT("The filename [prn] is reserved for peripherals!")), boxes.shown()[0].text);
  EXPECT_EQ(WString(TEXT("Error in filename")), boxes.shown()[0].caption);
  if (MessageBoxCapture::seesType()) {
    EXPECT_EQ(MB_OK | MB_ICONEXCLAMATION, boxes.shown()[0].type);
  }

  // Neither call may add a box: the first is told to stay silent, the second has an ordinary name.
  // The count therefore stays at one.
  EXPECT_TRUE(isReservedFileName(TEXT("C:\\dir\\prn.dat"), false));
  EXPECT_FALSE(isReservedFileName(TEXT("C:\\dir\\print.dat"), true));
  EXPECT_EQ(1u, boxes.shown().size());
}

TEST(GetModuleFolder, GivesTheProgramsFolderWithoutTrailingSeparator) {
  WCHAR program[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  ASSERT_GT(length, 0u);
  // GetModuleFileNameW returns the buffer size when it has to cut the path, so a smaller length
  // proves that the path is whole.
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));

  WCHAR folder[MAX_PATH];
  getModuleFolder(MAX_PATH, folder);
  int folderLength = lstrlenW(folder);
  ASSERT_GT(folderLength, 0);
  EXPECT_NE(TEXT('\\'), folder[folderLength - 1]);
  // The program file stands in that folder under its own name.
  WString programPath(program);
  WString baseName = programPath.substr(programPath.find_last_of(TEXT('\\')) + 1);
  WCHAR joined[MAX_PATH];
  lstrcpynW(joined, folder, MAX_PATH);
  ASSERT_GT(joinPath(joined, baseName.c_str()), 0);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(joined)) << toUtf8(joined);
}

TEST(GetModuleFolder, ATruncatedProgramPathGivesNoFolder) {
  WCHAR small[8 + 4];
  for (WCHAR& c : small) c = TEXT('#');
  // The function is told of 8 places out of 12. A cut path must give an empty string, not a wrong
  // folder, and the four places behind must keep their '#'.
  getModuleFolder(8, small);
  EXPECT_EQ(0, small[0]);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(TEXT('#'), small[i]);
}

TEST(DupString, CopiesAndTurnsNullIntoEmpty) {
  // The caller owns the result and frees it with delete[], even the empty string made from null.
  LPWSTR empty = dupString(nullptr);
  EXPECT_EQ(WString(), WString(empty));
  delete[] empty;
  const WCHAR* original = TEXT("Opacit\u00e0");
  LPWSTR copy = dupString(original);
  EXPECT_NE(original, copy);
  EXPECT_EQ(WString(original), WString(copy));
  delete[] copy;
}

TEST(SystemClass, ClassifiesEveryVersionRecord) {
  struct Case {
    DWORD platform, major, minor;
    SystemClass expected;
  };
  // On the VER_PLATFORM_WIN32_WINDOWS platform the major version is compared before the minor:
  // 3.95 is win95 despite its high minor number, while 4.10 and 5.0 are win98Me. Unknown platforms
  // fall back to win95 whatever their version, as does a null record.
  const Case cases[] = {
      {VER_PLATFORM_WIN32_NT, 10, 0, SystemClass::nt},        {VER_PLATFORM_WIN32_NT, 4, 0, SystemClass::nt},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, SystemClass::win95}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, SystemClass::win98Me},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, SystemClass::win98Me}, {VER_PLATFORM_WIN32_WINDOWS, 5, 0, SystemClass::win98Me},
      {VER_PLATFORM_WIN32_WINDOWS, 3, 95, SystemClass::win95}, {VER_PLATFORM_WIN32s, 3, 10, SystemClass::win95},
      {7, 10, 0, SystemClass::win95},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    EXPECT_EQ(c.expected, systemClassOf(&version)) << c.platform << " " << c.major << "." << c.minor;
  }
  EXPECT_EQ(SystemClass::win95, systemClassOf(nullptr));
}

TEST(SystemClass, TheRunningSystemIsOfTheNtFamily) {
  EXPECT_FALSE(isWin95());
  EXPECT_FALSE(isWin98Me());
}

}  // namespace
