// The file object: opening by mode, reading whole files in pieces, misuse messages, writing.
#include "files/PFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/message_box_capture.h"
#include "support/temp_folder.h"

namespace {

// Drives PFile against real files in a temporary folder and compares what it reports with the
// bytes on disk. A PFile is built with a path and a mode, and open() must succeed before reads or
// writes work. Failures show in up to three ways, which the tests tell apart: the return value,
// the last error code and a message box. Tests that write keep the PFile in an inner block, so
// that it is destroyed before the file is opened again or read back.
std::vector<unsigned char> bytesCounting(size_t count) {
  std::vector<unsigned char> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  return bytes;
}

TEST(PFile, ReadsAFileInPiecesAndCountsThePosition) {
  TempFolder folder;
  // Byte i is (7i + 1) mod 256, which gives no value twice within 100 bytes, so data from a wrong
  // offset cannot match. Byte 22, where the second read starts, is 155.
  std::vector<unsigned char> content = bytesCounting(100);
  WString path = folder.write(TEXT("hundred.bin"), content);

  PFile file(path.c_str(), PFile::readOnly);
  ASSERT_TRUE(file.open());
  EXPECT_EQ(100u, file.getSize());
  unsigned char buffer[256];
  EXPECT_EQ(22u, file.read(buffer, 22));
  EXPECT_EQ(0, memcmp(buffer, content.data(), 22));
  // More is asked for than is left: 100 - 22 = 78 bytes come back, and the count tells the caller
  // how much of the buffer is valid.
  EXPECT_EQ(78u, file.read(buffer, 200));
  EXPECT_EQ(0, memcmp(buffer, content.data() + 22, 78));
  EXPECT_EQ(100u, file.getPosition());
  EXPECT_EQ(100u, file.getSize());
  // Reading at the end gives zero bytes and is not an error.
  EXPECT_EQ(0u, file.read(buffer, 10));
  EXPECT_EQ(PFile::noError, file.getLastError());
}

TEST(PFile, AnEmptyFileOpensWithSizeZero) {
  TempFolder folder;
  WString path = folder.write(TEXT("empty.txt"), std::string());
  PFile file(path.c_str(), PFile::readOnly);
  ASSERT_TRUE(file.open());
  EXPECT_EQ(0u, file.getSize());
  unsigned char buffer[4];
  // Zero bytes come back both when none are asked for and when none exist.
  EXPECT_EQ(0u, file.read(buffer, 0));
  EXPECT_EQ(0u, file.read(buffer, 4));
}

TEST(PFile, AMissingFileFailsSilentlyAndIsNotCreated) {
  TempFolder folder;
  WString path = folder.file(TEXT("missing.txt"));
  MessageBoxCapture boxes;
  PFile file(path.c_str(), PFile::readOnly);
  EXPECT_FALSE(file.open());
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(boxes.shown().empty());
  // Looked up after the failed open, to show that readOnly leaves no new file behind.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  PFile none(nullptr, PFile::readOnly);
  EXPECT_FALSE(none.open());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(PFile, ADeviceNameIsRefusedWithThePeripheralMessage) {
  TempFolder folder;
  WString path = folder.path() + TEXT("\\Com3.txt");
  MessageBoxCapture boxes;
  PFile file(path.c_str(), PFile::readOnly);
  EXPECT_FALSE(file.open());
  ASSERT_EQ(1u, boxes.shown().size());
  // The message keeps the spelling of the path, "Com3", although the comparison ignores case.
  EXPECT_EQ(WString(TEXT("The filename [Com3] is reserved for peripherals!")), boxes.shown()[0].text);
  EXPECT_EQ(WString(TEXT("Error in filename")), boxes.shown()[0].caption);
  // The refusal sets no error code, so the caller learns of it only from open() returning false.
  EXPECT_EQ(PFile::noError, file.getLastError());
}

TEST(PFile, ReadingWithoutOpeningShowsFileNonApertoEveryTime) {
  MessageBoxCapture boxes;
  PFile file(TEXT("never-opened.txt"), PFile::readOnly);
  unsigned char buffer[8];
  EXPECT_EQ(0u, file.read(buffer, 8));
  // The second failure must show its own box; the first does not silence later ones.
  EXPECT_EQ(0u, file.read(buffer, 8));
  ASSERT_EQ(2u, boxes.shown().size());
  for (const ShownMessageBox& box : boxes.shown()) {
    EXPECT_EQ(WString(TEXT("File non aperto")), box.caption);
    EXPECT_EQ(WString(TEXT("never-opened.txt")), box.text);
    if (MessageBoxCapture::seesType()) {
    EXPECT_EQ(MB_OK | MB_ICONEXCLAMATION, box.type);
  }
  }
  EXPECT_EQ(PFile::notOpen, file.getLastError());
}

TEST(PFile, ReadOnlyLetsOthersKeepWritingTheFile) {
  TempFolder folder;
  WString path = folder.write(TEXT("shared.txt"), std::string("abc"));
  PFile file(path.c_str(), PFile::readOnly);
  ASSERT_TRUE(file.open());
  // This open succeeds only if the PFile's handle shares writing. The writer in turn has to share
  // reading, because the PFile already holds the file open for it.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  DWORD written = 0;
  // Four bytes replace the three of "abc" from the start, so the file grows from 3 to 4. A reader
  // that trusted the size seen at opening would stop after "xyz".
  EXPECT_TRUE(WriteFile(writer, "xyz!", 4, &written, nullptr));
  CloseHandle(writer);
  unsigned char buffer[8];
  EXPECT_EQ(4u, file.read(buffer, 8));  // the size grew behind the reader's back
  EXPECT_EQ(4u, file.getSize());
}

TEST(PFile, WriteModesCreateKeepOrEmptyTheFile) {
  TempFolder folder;
  WString path = folder.file(TEXT("modes.txt"));
  {
    PFile created(path.c_str(), PFile::readWrite);  // missing: created
    ASSERT_TRUE(created.open());
    EXPECT_EQ(5u, created.write("hello", 5));
  }
  {
    PFile kept(path.c_str(), PFile::readWrite);  // existing: opened as it is
    ASSERT_TRUE(kept.open());
    EXPECT_EQ(5u, kept.getSize());
  }
  {
    // The five bytes of "hello" are still there at this point, so size zero proves that create
    // emptied the file.
    PFile emptied(path.c_str(), PFile::create);
    ASSERT_TRUE(emptied.open());
    EXPECT_EQ(0u, emptied.getSize());
  }
  EXPECT_TRUE(readWholeFile(path).empty());
  // A mode number outside the known ones makes open() fail even though the file exists.
  PFile unknown(path.c_str(), 9);
  EXPECT_FALSE(unknown.open());
}

TEST(PFile, UnicodeTextGetsTheMarkOnlyAtTheStartOfAFile) {
  TempFolder folder;
  WString path = folder.file(TEXT("lines.txt"));
  {
    PFile file(path.c_str(), PFile::create);
    ASSERT_TRUE(file.open());
    // Six characters at two bytes each make 12: the two bytes of the mark are written but not
    // counted.
    EXPECT_EQ(12u, file.writeUnicodeText(TEXT("41,a\r\n")));
    EXPECT_NE(0u, file.writeUnicodeText(TEXT("42,\u00e8")));
  }
  // The mark is expected once, in front of both texts, since the second write no longer starts at
  // position zero.
  std::vector<unsigned char> expected = {0xFF, 0xFE};
  std::vector<unsigned char> text = utf16leBytes(TEXT("41,a\r\n42,\u00e8"));
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(expected, readWholeFile(path));
}

TEST(PFile, AnsiTextReadsBackThroughTheAnsiCodePage) {
  TempFolder folder;
  WString path = folder.file(TEXT("ansi.txt"));
  {
    PFile file(path.c_str(), PFile::create);
    ASSERT_TRUE(file.open());
    // The byte count depends on the code page, for example one byte for the accented letter in a
    // Western page and two in UTF-8. Only a non-zero count is checked here, and the text is
    // compared after decoding.
    EXPECT_NE(0u, file.writeAnsiText(TEXT("1,Opacit\u00e0\r\n")));
  }
  std::vector<unsigned char> bytes = readWholeFile(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(0, bytes.back());  // no terminator written
  WCHAR back[64] = {};
  int length = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<int>(bytes.size()), back, 63);
  // MultiByteToWideChar adds no terminator when given an explicit byte count, so the string is
  // built from the returned length.
  EXPECT_EQ(WString(TEXT("1,Opacit\u00e0\r\n")), WString(back, static_cast<size_t>(length)));
}

TEST(PFile, ErrorTextsAreTheItalianTable) {
  const WCHAR* expected[] = {TEXT("Nessun Errore"),        TEXT("Gestore non allocato"),
                             TEXT("File non aperto"),      TEXT("Errore numero di user"),
                             TEXT("Errore in lettura"),    TEXT("Errore in scrittura"),
                             TEXT("Errore di posizionamento"), TEXT("Errore indefinito")};
  // The codes index the table directly, from 0 to 7. A code beyond it, such as 42, gets the same
  // text as 7.
  for (int code = 0; code < 8; ++code) EXPECT_EQ(WString(expected[code]), WString(PFile::errorText(code)));
  EXPECT_EQ(WString(TEXT("Errore indefinito")), WString(PFile::errorText(42)));
}

}  // namespace
