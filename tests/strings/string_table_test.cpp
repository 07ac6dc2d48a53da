// The table's operations: lookups and the Msg fallback, the rules of updateString, the cursor,
// writing the cursor's entry back in both modes, and the round trip through a file.
#include "strings/setOfString.h"

#include "files/PFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/message_box_capture.h"
#include "support/temp_folder.h"
#include "table_support.h"

namespace {

void put(setOfString& table, std::int32_t id, LPCWSTR text) {
  table.updateString(id, text ? newText(text) : nullptr, true, true);
}

TEST(StringTable, GetMsgFallsBackToMsgAndTheId) {
  setOfString table;
  put(table, 41, TEXT("a.bmp"));
  put(table, 9, nullptr);
  struct Case {
    std::int32_t id;
    LPCWSTR text;
  };
  const Case cases[] = {{41, TEXT("a.bmp")},
                        {7, TEXT("Msg7")},
                        {-3, TEXT("Msg-3")},
                        {0, TEXT("Msg0")},
                        {9, TEXT("Msg9")},  // an entry whose text is null
                        {INT32_MAX, TEXT("Msg2147483647")},
                        {INT32_MIN, TEXT("Msg-2147483648")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LPCWSTR text = table.getMsg(c.id);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(WString(c.text), WString(text));
  }
  EXPECT_EQ(table.getString(41), table.getMsg(41)) << "an entry's own text, not a copy";
  EXPECT_EQ(nullptr, table.getString(7));
  EXPECT_EQ(nullptr, table.getString(9));
}

TEST(StringTable, OneFallbackBufferServesEveryTable) {
  setOfString first;
  setOfString second;
  LPCWSTR seven = first.getMsg(7);
  EXPECT_EQ(fallbackText, seven);
  LPCWSTR eight = second.getMsg(8);
  EXPECT_EQ(seven, eight);
  EXPECT_EQ(WString(TEXT("Msg8")), WString(seven)) << "the next fallback overwrites the text";
}

// getMsg asks getString through the virtual table, so a derived table's lookup is used.
class TableWithDefaults : public setOfString {
 public:
  LPCWSTR getString(std::int32_t id) override {
    LPCWSTR own = setOfString::getString(id);
    return own ? own : (id == 5 ? TEXT("five") : nullptr);
  }
};

TEST(StringTable, GetMsgLooksUpThroughTheVirtualTable) {
  TableWithDefaults table;
  put(table, 6, TEXT("six"));
  EXPECT_EQ(WString(TEXT("five")), WString(table.getMsg(5)));
  EXPECT_EQ(WString(TEXT("six")), WString(table.getMsg(6)));
  EXPECT_EQ(WString(TEXT("Msg4")), WString(table.getMsg(4)));
}

TEST(StringTable, UpdateStringAddsReplacesAndRemoves) {
  setOfString table;

  // Missing id, insertIfMissing not set: nothing, and the text stays the caller's.
  LPWSTR kept = newText(TEXT("kept"));
  table.updateString(1, kept, false, true);
  EXPECT_EQ(0, table.getCount());
  delete[] kept;

  // Missing id with a null text: an entry without text.
  table.updateString(2, nullptr, true, true);
  EXPECT_EQ(1, table.getCount());
  EXPECT_EQ(nullptr, table.getString(2));
  EXPECT_EQ(WString(TEXT("Msg2")), WString(table.getMsg(2)));

  // Missing id with a text: the table owns it.
  LPWSTR first = newText(TEXT("first"));
  table.updateString(3, first, true, false);
  EXPECT_EQ(first, table.getString(3));

  // Replacing with freeOld: the old text is freed by the table (a leak or a double free shows
  // under the sanitizers).
  LPWSTR second = newText(TEXT("second"));
  table.updateString(3, second, false, true);
  EXPECT_EQ(second, table.getString(3));

  // Replacing without freeOld: the old text is the caller's again.
  LPWSTR third = newText(TEXT("third"));
  table.updateString(3, third, false, false);
  EXPECT_EQ(third, table.getString(3));
  EXPECT_EQ(WString(TEXT("second")), WString(second));
  delete[] second;

  // The entry's own text again: nothing happens, even with freeOld.
  table.updateString(3, third, true, true);
  EXPECT_EQ(third, table.getString(3));
  EXPECT_EQ(WString(TEXT("third")), WString(table.getString(3)));

  // A null text removes the entry; without freeOld its text is the caller's again.
  table.updateString(3, nullptr, false, false);
  EXPECT_EQ(nullptr, table.getString(3));
  EXPECT_EQ(1, table.getCount());
  EXPECT_EQ(WString(TEXT("third")), WString(third));
  delete[] third;

  // With freeOld the removed entry's text is freed.
  put(table, 4, TEXT("four"));
  table.updateString(4, nullptr, true, true);
  EXPECT_EQ(nullptr, table.getString(4));
  EXPECT_EQ(std::string("2=(null) "), describeTable(table));
}

TEST(StringTable, RemovingAnEntryMovesTheCursorToTheNextOrElseThePrevious) {
  setOfString table;
  for (std::int32_t id : {10, 20, 30}) put(table, id, TEXT("x"));
  table.updateString(20, nullptr, false, true);
  EXPECT_EQ(30, table.currentId());
  table.updateString(30, nullptr, false, true);
  EXPECT_EQ(10, table.currentId());
  table.updateString(10, nullptr, false, true);
  EXPECT_EQ(0, table.currentId());
  EXPECT_EQ(nullptr, table.currentString());
  EXPECT_FALSE(table.moveFirst());
}

TEST(StringTable, TheCursorStepsInIdOrderAndStopsAtTheEnds) {
  setOfString table;
  EXPECT_FALSE(table.moveFirst());
  EXPECT_FALSE(table.moveLast());
  EXPECT_FALSE(table.moveNext());
  EXPECT_FALSE(table.movePrev());
  EXPECT_EQ(0, table.currentId());

  LPWSTR bytes = newText(TEXT("30,c\r\n-1,m\r\n10,a\r\n20,b"));
  table.addFromBuffer(lstrlenW(bytes), bytes, true);
  ASSERT_TRUE(table.moveLast());
  EXPECT_EQ(30, table.currentId());
  EXPECT_FALSE(table.moveNext());
  EXPECT_EQ(30, table.currentId());
  std::vector<std::int32_t> backwards = {table.currentId()};
  while (table.movePrev()) backwards.push_back(table.currentId());
  EXPECT_EQ((std::vector<std::int32_t>{30, 20, 10, -1}), backwards);
  EXPECT_EQ(WString(TEXT("1,m")), WString(table.currentString()));  // the sign is not skipped

  // A lookup that misses leaves the cursor on the entry before the id.
  EXPECT_EQ(nullptr, table.getString(25));
  EXPECT_EQ(20, table.currentId());

  table.clear();
  EXPECT_EQ(0, table.getCount());
  EXPECT_FALSE(table.moveFirst());
  EXPECT_EQ(0, table.currentId());
  put(table, 5, TEXT("again"));
  EXPECT_EQ(std::string("5=[again] "), describeTable(table));
}

TEST(StringTable, NegativeCountsAndNullBuffersLoadNothing) {
  setOfString table;
  LPWSTR adopted = newText(TEXT("41,a"));
  table.addFromBuffer(-1, adopted, true);  // freed all the same
  WString copy = TEXT("42,b");
  table.addFromBuffer(-5, copy.data(), false);
  table.addFromBuffer(3, nullptr, false);
  char* bytes = new char[5]{'4', '3', ',', 'c', 0};
  table.addFromAnsiBuffer(-2, bytes, true);
  table.addFromAnsiBuffer(0, nullptr, false);
  EXPECT_EQ(0, table.getCount());
  // Count 0 of a wide buffer: nothing either.
  table.addFromBuffer(0, copy.data(), false);
  EXPECT_EQ(0, table.getCount());
}

TEST(StringTable, ABufferLoadStopsAtAZeroCharacterInsideALine) {
  setOfString table;
  WString lines = TEXT("41,a");
  lines += WCHAR(0);
  lines += TEXT("hidden\r\n42,b");
  table.addFromBuffer(static_cast<std::int32_t>(lines.size()), lines.data(), false);
  EXPECT_EQ(describeEntries({{41, TEXT("a")}, {42, TEXT("b")}}), describeTable(table));
}

// The bytes a file holds after writing line in the mode.
std::vector<unsigned char> lineBytes(const WString& line, bool unicode, bool withMark) {
  if (!unicode) {
    std::string ascii = asciiBytes(line);
    return std::vector<unsigned char>(ascii.begin(), ascii.end());
  }
  return withMark ? utf16FileBytes(line) : utf16leBytes(line);
}

TEST(StringTable, WriteCurrentWritesOneEscapedLine) {
  struct Case {
    std::int32_t id;
    LPCWSTR text;
    LPCWSTR line;
  };
  const Case cases[] = {
      {5, TEXT("\t\r\n\r\n\\"), TEXT("5,\\t\\n\\\\\r\n")},
      {-12, TEXT("a,b c "), TEXT("-12,a,b c \r\n")},
      {7, nullptr, TEXT("7,\r\n")},
      {8, TEXT(""), TEXT("8,\r\n")},
      {INT32_MIN, TEXT("x"), TEXT("-2147483648,x\r\n")},
      {41, TEXT("c:\\dir\\a.bmp"), TEXT("41,c:\\\\dir\\\\a.bmp\r\n")},
      {3, TEXT("one\rtwo\n\nthree\n"), TEXT("3,one\\ntwo\\nthree\\n\r\n")},
      {9, TEXT("\\n"), TEXT("9,\\\\n\r\n")},
  };
  for (bool unicode : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (unicode ? "UTF-16, " : "ANSI, ") << c.id);
      TempFolder folder;
      WString path = folder.file(TEXT("out.txt"));
      setOfString table;
      put(table, c.id, c.text);
      ASSERT_TRUE(table.moveFirst());
      {
        PFile file(path.c_str(), PFile::create);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(table.writeCurrent(file, unicode));
      }
      EXPECT_EQ(lineBytes(c.line, unicode, true), readWholeFile(path));
    }
  }
}

TEST(StringTable, OnlyAnEmptyFileGetsTheMark) {
  TempFolder folder;
  WString path = folder.file(TEXT("two.txt"));
  setOfString table;
  put(table, 1, TEXT("a"));
  put(table, 2, TEXT("b"));
  {
    PFile file(path.c_str(), PFile::create);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(table.moveFirst());
    do EXPECT_TRUE(table.writeCurrent(file, true));
    while (table.moveNext());
  }
  EXPECT_EQ(utf16FileBytes(TEXT("1,a\r\n2,b\r\n")), readWholeFile(path));
}

TEST(StringTable, WriteCurrentOnAnEmptyTableWritesIdZero) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "ANSI");
    TempFolder folder;
    WString path = folder.file(TEXT("empty.txt"));
    setOfString table;
    {
      PFile file(path.c_str(), PFile::create);
      ASSERT_TRUE(file.open());
      EXPECT_TRUE(table.writeCurrent(file, unicode));
    }
    EXPECT_EQ(lineBytes(TEXT("0,\r\n"), unicode, true), readWholeFile(path));
  }
}

TEST(StringTable, WriteCurrentToAFileThatIsNotOpenFails) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "ANSI");
    setOfString table;
    put(table, 1, TEXT("a"));
    MessageBoxCapture boxes;
    PFile file(TEXT("never-opened.txt"), PFile::create);
    EXPECT_FALSE(table.writeCurrent(file, unicode));
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(WString(TEXT("File non aperto")), boxes.shown()[0].caption);
  }
}

// Except that runs of breaks come back as one CR LF, a null text comes back empty, id 0 is not
// read back, and the text of a negative id comes back behind its digits and the comma: only
// the digits at the very start of a line are skipped.
TEST(StringTable, WrittenEntriesReadBackTheSameExceptWhereTheFormatCannotTell) {
  struct Case {
    const char* name;
    bool unicode;
    LPCWSTR extraText;  // a text that needs the mode
  };
  const Case cases[] = {{"UTF-16", true, TEXT("\x00E9\x20AC\x00FC \x4E2D")}, {"ANSI", false, TEXT("caf\x00E9")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setOfString written;
    put(written, INT32_MIN, TEXT("min"));
    put(written, -5, TEXT("negative, with a comma"));
    put(written, 0, TEXT("id 0 is not read back"));
    put(written, 7, nullptr);
    put(written, 8, TEXT(""));
    put(written, 41, TEXT("c:\\pics\\a.bmp"));
    put(written, 42, TEXT("tab\there"));
    put(written, 43, TEXT("lines\r\n\r\nrun\rcr\nlf"));
    put(written, 44, TEXT("  blanks, \"quotes\"  "));
    put(written, 45, TEXT("back\\"));
    put(written, 46, TEXT("\\n is not a break"));
    put(written, 47, c.extraText);
    put(written, INT32_MAX, TEXT("max"));

    TempFolder folder;
    WString path = folder.file(TEXT("round.txt"));
    {
      PFile file(path.c_str(), PFile::create);
      ASSERT_TRUE(file.open());
      ASSERT_TRUE(written.moveFirst());
      do ASSERT_TRUE(written.writeCurrent(file, c.unicode));
      while (written.moveNext());
    }
    setOfString read(path.c_str());
    EXPECT_EQ(describeEntries({{INT32_MIN, TEXT("2147483648,min")},
                               {-5, TEXT("5,negative, with a comma")},
                               {7, TEXT("")},
                               {8, TEXT("")},
                               {41, TEXT("c:\\pics\\a.bmp")},
                               {42, TEXT("tab\there")},
                               {43, TEXT("lines\r\nrun\r\ncr\r\nlf")},
                               {44, TEXT("  blanks, \"quotes\"  ")},
                               {45, TEXT("back\\")},
                               {46, TEXT("\\n is not a break")},
                               {47, c.extraText},
                               {INT32_MAX, TEXT("max")}}),
              describeTable(read));
  }
}

}  // namespace
