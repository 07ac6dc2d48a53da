// The definitions-file format: one table of line cases read through every route (ANSI file,
// UTF-16 file, wide buffer copied or adopted, ANSI buffer), the encoding marks, and the files
// that add nothing.
#include "strings/setOfString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/message_box_capture.h"
#include "support/temp_folder.h"
#include "support/wine.h"
#include "table_support.h"

namespace {

// One input and the whole table it must leave behind. The entries stand in ascending id order, the
// order in which the table's cursor steps.
struct LineCase {
  const char* name;
  // Ends at its first zero character when it becomes a WString, so a case here cannot contain one;
  // files with zero bytes are built from byte vectors further down.
  LPCWSTR lines;
  std::vector<ExpectedEntry> entries;
};

// The id and the start of the text are found separately. Only digits at the very start of a line
// are skipped for the text, then one more character whatever it is. In " 41,a" no digit comes
// first, so the blank is taken as the separator and "41,a" is left; "-5,x" loses its sign the same
// way and keeps "5,x"; in "43c.bmp" the c goes. Ids are clamped before they are stored, so
// 2147483648 lands on INT32_MAX and replaces the text "max" with "over". A backslash before a
// character with no special meaning is dropped, as is one at the end of a line.
const LineCase lineCases[] = {
    {"two lines, CR LF", TEXT("41,a.bmp\r\n42,b.bmp\r\n"), {{41, TEXT("a.bmp")}, {42, TEXT("b.bmp")}}},
    {"last line without a break", TEXT("41,a.bmp\r\n42,b.bmp"), {{41, TEXT("a.bmp")}, {42, TEXT("b.bmp")}}},
    {"one line only", TEXT("60,z.png"), {{60, TEXT("z.png")}}},
    {"ignored lines",
     TEXT("\r\n\r\nSprites\r\n#41,x\r\n;42,y\r\n0,zero\r\n000,zero\r\n-0,zero\r\n+,sign\r\n43,c\r\n"),
     {{43, TEXT("c")}}},
    {"CR alone, LF alone and runs of both",
     TEXT("41,a\r42,b\n43,c\r\r\n\n\r\n44,d\n\n\r"),
     {{41, TEXT("a")}, {42, TEXT("b")}, {43, TEXT("c")}, {44, TEXT("d")}}},
    {"only line breaks", TEXT("\r\n\n\r\r\n"), {}},
    {"digits only, and digits with a comma", TEXT("41\r\n42,\r\n43\r"), {{41, TEXT("")}, {42, TEXT("")}, {43, TEXT("")}}},
    {"one separator of any kind is skipped",
     TEXT("41;a.bmp\r\n42 b.bmp\r\n43c.bmp\r\n44,,x\r\n45\tt"),
     {{41, TEXT("a.bmp")}, {42, TEXT("b.bmp")}, {43, TEXT(".bmp")}, {44, TEXT(",x")}, {45, TEXT("t")}}},
    {"blanks before the id are skipped for the id but not for the text",
     TEXT(" 41,a\r\n\t42,b\r\n\v\f 43,c\r\n  44,d"),
     {{41, TEXT("41,a")}, {42, TEXT("42,b")}, {43, TEXT("\f 43,c")}, {44, TEXT(" 44,d")}}},
    {"signs", TEXT("-5,x\r\n+6,y\r\n- 7,z\r\n--8,w\r\n+-9,v"), {{-5, TEXT("5,x")}, {6, TEXT("6,y")}}},
    {"leading zeros", TEXT("0041,a\r\n-007,b"), {{-7, TEXT("007,b")}, {41, TEXT("a")}}},
    {"the text is kept as it is", TEXT("41,a, b ,c  \r\n42, \"q\" ;"), {{41, TEXT("a, b ,c  ")}, {42, TEXT(" \"q\" ;")}}},
    {"the last of equal ids wins", TEXT("41,first\r\n42,x\r\n41,second"), {{41, TEXT("second")}, {42, TEXT("x")}}},
    {"the order of lines does not matter", TEXT("50,e\r\n10,a\r\n-3,n\r\n30,c"),
     {{-3, TEXT("3,n")}, {10, TEXT("a")}, {30, TEXT("c")}, {50, TEXT("e")}}},
    {"escapes",
     TEXT("41,one\\ntwo\r\n42,a\\tb\r\n43,c:\\\\d\\\\e\r\n44,c:\\dir\\file\r\n45,end\\\r\n46,\\N\\x\\,"),
     {{41, TEXT("one\r\ntwo")},
      {42, TEXT("a\tb")},
      {43, TEXT("c:\\d\\e")},
      {44, TEXT("c:dirfile")},
      {45, TEXT("end")},
      {46, TEXT("Nx,")}}},
    {"ids at the ends of the 32-bit range",
     TEXT("2147483647,max\r\n-2147483648,min"),
     {{INT32_MIN, TEXT("2147483648,min")}, {INT32_MAX, TEXT("max")}}},
    {"an id above the range is stored as the largest",
     TEXT("2147483647,max\r\n2147483648,over"),
     {{INT32_MAX, TEXT("over")}}},
    {"an id far above the range is stored as the largest",
     TEXT("99999999999999999999999999999,huge"),
     {{INT32_MAX, TEXT("huge")}}},
    {"an id below the range is stored as the smallest",
     TEXT("-2147483648,min\r\n-2147483649,under\r\n-99999999999999999999,far"),
     {{INT32_MIN, TEXT("99999999999999999999,far")}}},
};

// The table built from the lines, loaded through each route.
enum class Route { ansiFile, unicodeFile, bufferCopy, bufferAdopted, ansiBufferCounted, ansiBufferToZero };

// The name goes into the trace of a failure, since the same case runs once for each route.
const char* routeName(Route route) {
  switch (route) {
    case Route::ansiFile: return "ANSI file";
    case Route::unicodeFile: return "UTF-16 file with FF FE";
    case Route::bufferCopy: return "addFromBuffer, copied";
    case Route::bufferAdopted: return "addFromBuffer, adopted";
    case Route::ansiBufferCounted: return "addFromAnsiBuffer, counted, freed";
    case Route::ansiBufferToZero: return "addFromAnsiBuffer, to the zero byte, kept";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on that path
  // too.
  return "?";
}

// Turns the same wide text into the form the route needs and loads it into the table. The lines
// have to be plain ASCII, because three of the routes narrow them to one byte per character.
// Routes that take a buffer put extra text behind its end, so reading too far changes the entries.
void load(setOfString& table, Route route, const WString& lines, TempFolder& folder) {
  switch (route) {
    case Route::ansiFile: {
      std::string bytes = asciiBytes(lines);
      // Plain ASCII text is no Unicode text for the platform's test.
      if (!bytes.empty()) {
        // A precondition of the route: if the platform took these bytes for UTF-16, the load could
        // leave the 8-bit path and the case would no longer test it.
        EXPECT_FALSE(IsTextUnicode(bytes.data(), static_cast<int>(bytes.size()), nullptr));
      }
      table.addFromFile(folder.write(TEXT("ansi.txt"), bytes).c_str());
      break;
    }
    case Route::unicodeFile: {
      std::vector<unsigned char> bytes = utf16FileBytes(lines);
      // The counterpart of the ANSI check: with the mark in front, the platform must recognise the
      // bytes as UTF-16.
      EXPECT_TRUE(IsTextUnicode(bytes.data(), static_cast<int>(bytes.size()), nullptr));
      table.addFromFile(folder.write(TEXT("unicode.txt"), bytes).c_str());
      break;
    }
    case Route::bufferCopy: {
      // The extra word joins the last line when that has no break: "60,z.png" would come back as
      // "z.pngIGNORED" if the count were overrun.
      WString copy = lines + TEXT("IGNORED");  // beyond the count
      // The memory belongs to the WString, so the flag must be false; a table that freed it would
      // cause a double free.
      table.addFromBuffer(static_cast<std::int32_t>(lines.size()), copy.data(), false);
      // Compares the whole buffer, including the part beyond the count, so unescaping or cutting
      // lines in place would show.
      EXPECT_EQ(lines + TEXT("IGNORED"), copy) << "a copied buffer is left alone";
      break;
    }
    case Route::bufferAdopted:
      // Ownership passes to the table with the last argument, so nothing here deletes the text.
      table.addFromBuffer(static_cast<std::int32_t>(lines.size()), newText(lines), true);
      break;
    case Route::ansiBufferCounted: {
      // After a final line break this would add an entry 99; without one it would lengthen the
      // last text.
      std::string bytes = asciiBytes(lines) + "99,beyond the count";
      // Allocated with new[] because the table frees it. The block has no terminating zero, so
      // only the count passed below marks the end.
      char* source = new char[bytes.size()];
      std::memcpy(source, bytes.data(), bytes.size());
      // The count of wide characters serves as the byte count because the lines are ASCII.
      table.addFromAnsiBuffer(static_cast<std::int32_t>(lines.size()), source, true);
      break;
    }
    case Route::ansiBufferToZero: {
      std::string bytes = asciiBytes(lines);
      // The vector keeps ownership of the bytes, which is why the load below is told not to free
      // them.
      std::vector<char> source(bytes.begin(), bytes.end());
      source.push_back(0);
      // Copies the characters without the string's own terminator, so the zero pushed before them
      // is the one that must stop the load.
      for (char c : std::string("99,after the zero")) source.push_back(c);
      // For an ANSI buffer a count of 0 means "read up to the zero byte", whereas for
      // addFromBuffer a count of 0 loads nothing.
      table.addFromAnsiBuffer(0, source.data(), false);
      break;
    }
  }
}

TEST(DefinitionsFormat, EveryLineCaseReadsTheSameThroughEveryRoute) {
  const Route routes[] = {Route::ansiFile,      Route::unicodeFile,       Route::bufferCopy,
                          Route::bufferAdopted, Route::ansiBufferCounted, Route::ansiBufferToZero};
  for (const LineCase& c : lineCases) {
    for (Route route : routes) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << routeName(route));
      // A new folder and a new table for each route: loads add to what a table already holds, so a
      // shared one could hide a route that reads nothing.
      TempFolder folder;
      setOfString table;
      load(table, route, c.lines, folder);
      // Both sides are compared as text, so an extra, missing or changed entry shows up in one
      // message.
      EXPECT_EQ(describeEntries(c.entries), describeTable(table));
    }
  }
}

// Id 42 is in both files: the second load must replace its text, leave 41 alone and add 43. A null
// path gives an empty table.
TEST(DefinitionsFormat, TheConstructorLoadsItsFileAndLaterFilesAddAndReplace) {
  TempFolder folder;
  WString first = folder.write(TEXT("first.txt"), std::string("41,a.bmp\r\n42,b.bmp\r\n"));
  WString second = folder.write(TEXT("second.txt"), std::string("42,B.bmp\r\n43,c.bmp\r\n"));
  setOfString table(first.c_str());
  EXPECT_EQ(describeEntries({{41, TEXT("a.bmp")}, {42, TEXT("b.bmp")}}), describeTable(table));
  table.addFromFile(second.c_str());
  EXPECT_EQ(describeEntries({{41, TEXT("a.bmp")}, {42, TEXT("B.bmp")}, {43, TEXT("c.bmp")}}), describeTable(table));
  setOfString none(nullptr);
  EXPECT_EQ(0, none.getCount());
}

// Bytes whose reading depends on the platform's Unicode test: the expected entries for each
// verdict. The marks are dropped only on the UTF-16 path, and never swap bytes.
struct EncodingCase {
  const char* name;
  // Must hold at least two bytes, because the test looks at the first two for the mark.
  std::vector<unsigned char> bytes;
  std::vector<ExpectedEntry> asUnicode;
  std::vector<ExpectedEntry> asAnsi;
};

// Puts the text between head and tail, in little-endian order whatever mark the head holds. The
// tail is there for a single extra byte that makes the count odd.
std::vector<unsigned char> concat(std::vector<unsigned char> head, const WString& text,
                                  std::vector<unsigned char> tail = {}) {
  std::vector<unsigned char> body = utf16leBytes(text);
  head.insert(head.end(), body.begin(), body.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Unmarked text read as ANSI shows why one case expects id 4: its bytes are '4', 0, '1', 0 and so
// on, so the number stops at the first zero and the text is empty. The second line adds nothing,
// because the zero byte after the LF comes before its '4'. With a mark in front, the first line
// does not start with a digit either, so no entry is left.
TEST(DefinitionsFormat, EncodingMarksAreDroppedOnTheUtf16Path) {
  const WString lines = TEXT("41,a\r\n42,b");
  const std::vector<ExpectedEntry> both = {{41, TEXT("a")}, {42, TEXT("b")}};
  // As ANSI, the zero high bytes end every line after its first character.
  const EncodingCase cases[] = {
      {"FF FE", concat({0xFF, 0xFE}, lines), both, {}},
      {"FE FF, followed by little-endian text", concat({0xFE, 0xFF}, lines), both, {}},
      {"00 00 FE FF, four bytes dropped and no more", concat({0x00, 0x00, 0xFE, 0xFF}, lines), both, {}},
      {"no mark", concat({}, lines), both, {{4, TEXT("")}}},
      {"FF FE and the first line is a text", concat({0xFF, 0xFE}, TEXT("Sprites\r\n60,\x00E9\x20AC.png")),
       {{60, TEXT("\x00E9\x20AC.png")}}, {}},
      {"FF FE and nothing else", {0xFF, 0xFE}, {}, {}},
      {"odd byte count: the half character at the end is dropped", concat({0xFF, 0xFE}, TEXT("41,a"), {'b'}),
       {{41, TEXT("a")}}, {}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // FF FE is UTF-16 whatever the platform's test says (it refuses an odd byte count).
    const bool marked = c.bytes[0] == 0xFF && c.bytes[1] == 0xFE;
    // For unmarked files the platform is asked about the same bytes the table will load, so the
    // expectation follows its verdict instead of fixing one.
    const bool unicode = marked || IsTextUnicode(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr);
    TempFolder folder;
    setOfString table(folder.write(TEXT("marks.txt"), c.bytes).c_str());
    EXPECT_EQ(describeEntries(unicode ? c.asUnicode : c.asAnsi), describeTable(table))
        << (unicode ? "read as UTF-16" : "read as ANSI");
  }
}

// Files as editors write them, with the one reading both products give them: a mark decides
// the encoding before any guess, 8-bit text is UTF-8 when it is valid UTF-8, and zero bytes are
// characters that end no more than their line's text.
TEST(DefinitionsFormat, EveryKindOfFileReadsTheSameOnBothProducts) {
  // Joins text and zero bytes, which one string literal could not carry through strlen.
  auto bytesOf = [](std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  // Stops at the first zero, so zero bytes have to be added as parts of their own.
  auto text = [](const char* s) { return std::vector<unsigned char>(s, s + std::strlen(s)); };
  const std::vector<unsigned char> nul = {0};
  const std::vector<ExpectedEntry> ab = {{41, TEXT("a.bmp")}, {42, TEXT("b.bmp")}};
  // The result for three encodings: C3 A8 in UTF-8 and E8 in Windows-1252 both give U+00E8, and E2
  // 82 AC and 80 both give U+20AC. The dot after each escape also ends it; a hex digit there would
  // be read as part of the character.
  const std::vector<ExpectedEntry> accented = {{41, TEXT("caff\x00E8.png")}, {42, TEXT("\x20AC.bmp")}};
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::vector<ExpectedEntry> entries;
    // Set where the reading rests on an IsTextUnicode test that Wine does not run.
    const char* wineLacks = nullptr;
  };
  // Where a zero byte follows "a.bmp", the x behind it is lost with the rest of that line, but the
  // CR LF still ends the line and 42 is read. In the file of a mark and '4', that byte is half a
  // character, so no id 4 may appear.
  const Case cases[] = {
      {"UTF-16 LE with its mark and an odd byte count",
       concat({0xFF, 0xFE}, TEXT("41,a.bmp\r\n42,b.bmp"), {'x'}), ab},
      {"UTF-16 LE with its mark and one byte more than the mark", {0xFF, 0xFE, '4'}, {}},
      {"UTF-16 LE with its mark and a zero character on a line of its own",
       concat({0xFF, 0xFE}, WString(TEXT("41,a.bmp\r\n")) + WCHAR(0) + TEXT("\r\n42,b.bmp")), ab},
      {"8-bit text with a line of zero bytes", bytesOf({text("41,a.bmp\r\n"), nul, nul, text("\r\n42,b.bmp\r\n")}), ab},
      {"8-bit text with a zero byte after a name", bytesOf({text("41,a.bmp"), nul, text("x\r\n42,b.bmp")}), ab,
       "its CR LF falls in one UTF-16 word, an illegal character that Wine's IsTextUnicode does not look "
       "for, so Wine takes the file for UTF-16"},
      {"UTF-8 with its mark", bytesOf({{0xEF, 0xBB, 0xBF}, text("41,caff\xC3\xA8.png\r\n42,\xE2\x82\xAC.bmp")}),
       accented},
      {"UTF-8 with its mark and nothing else", {0xEF, 0xBB, 0xBF}, {}},
      {"UTF-8 without a mark", text("41,caff\xC3\xA8.png\r\n42,\xE2\x82\xAC.bmp\r\n"), accented},
      {"Windows-1252", text("41,caff\xE8.png\r\n42,\x80.bmp\r\n"), accented},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes over this one case and prints the reason; the other cases still run under Wine.
    if (c.wineLacks && runningUnderWine()) {
      std::printf("skipped under Wine: %s: %s\n", c.name, c.wineLacks);
      continue;
    }
    TempFolder folder;
    setOfString table(folder.write(TEXT("defs.txt"), c.bytes).c_str());
    EXPECT_EQ(describeEntries(c.entries), describeTable(table));
  }
}

// Neither E9 before a dot nor a lone 80 is valid UTF-8, so the file falls back to Windows-1252.
// Byte 80 tells that code page from Latin-1: it must become U+20AC, not U+0080.
TEST(DefinitionsFormat, AnAnsiByteOutsideAsciiBecomesItsWindows1252Character) {
  TempFolder folder;
  setOfString table(folder.write(TEXT("accents.txt"), std::string("41,caf\xE9.bmp\r\n42,\x80.bmp\r\n")).c_str());
  EXPECT_EQ(describeEntries({{41, TEXT("caf\x00E9.bmp")}, {42, TEXT("\x20AC.bmp")}}), describeTable(table));
}

TEST(DefinitionsFormat, FilesWithoutContentAddNothingAndSayNothing) {
  TempFolder folder;
  struct Case {
    const char* name;
    WString path;
  };
  // The missing paths are only composed, not created, and the last case passes the folder itself
  // as the file.
  const Case cases[] = {
      {"empty file", folder.write(TEXT("empty.txt"), std::string())},
      {"missing file", folder.file(TEXT("missing.txt"))},
      {"missing folder", folder.path() + TEXT("\\no-such-folder\\a.txt")},
      {"a folder", folder.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up before the table, because the constructor already loads the file and a message could
    // appear there.
    MessageBoxCapture boxes;
    setOfString table(c.path.c_str());
    EXPECT_EQ(0, table.getCount());
    // An empty table has no entry for the cursor, so the id reads 0 and the text null.
    EXPECT_FALSE(table.moveFirst());
    EXPECT_EQ(0, table.currentId());
    EXPECT_EQ(nullptr, table.currentString());
    EXPECT_TRUE(boxes.shown().empty());
  }
  MessageBoxCapture boxes;
  setOfString table(nullptr);
  // A null path is tried both in the constructor and in a later load; neither may add an entry or
  // show a message.
  table.addFromFile(nullptr);
  EXPECT_EQ(0, table.getCount());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.file(TEXT("missing.txt")).c_str()))
      << "loading a missing file creates nothing";
}

TEST(DefinitionsFormat, ADeviceNameShowsTheFileObjectsMessageAndAddsNothing) {
  TempFolder folder;
  // One name has an extension and the other has mixed case and none, so both forms must be
  // recognised as devices.
  for (LPCWSTR name : {TEXT("con.txt"), TEXT("Com3")}) {
    SCOPED_TRACE(toUtf8(name));
    WString path = folder.path() + TEXT("\\") + name;
    MessageBoxCapture boxes;
    setOfString table(path.c_str());
    // The second load of the same path shows that the message comes again and not just the first
    // time.
    table.addFromFile(path.c_str());
    EXPECT_EQ(0, table.getCount());
    // Stops the test on a wrong count, since the lines below index the first message.
    ASSERT_EQ(2u, boxes.shown().size()) << "one message for each load";
    EXPECT_EQ(WString(TEXT("Error in filename")), boxes.shown()[0].caption);
    WString base(name);
    // "con.txt" is cut to "con". "Com3" has no dot, so find returns npos and substr keeps the
    // whole name; the message must show the name in brackets without its extension.
    base = base.substr(0, base.find(TEXT('.')));
    EXPECT_NE(WString::npos, boxes.shown()[0].text.find(TEXT("[") + base + TEXT("]")));
  }
}

}  // namespace
