// Hostile definitions files: big files and garbage load in linear time, megabyte lines are read
// whole, and an odd UTF-16 byte count is safe.
#include "strings/setOfString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <time.h>
#endif

#include "support/temp_folder.h"
#include "table_support.h"

namespace {

class Random {
 public:
  explicit Random(std::uint32_t seed) : state(seed) {}
  unsigned next() {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  }
  unsigned char byte() { return static_cast<unsigned char>(next() >> 3); }

 private:
  std::uint32_t state;
};

constexpr int kDistinctIds = 5000;

// Definitions lines with ids cycling over kDistinctIds values, between remarks, blank lines and
// text lines. The texts use no escapes, so the last text of every id is known.
struct Definitions {
  std::string bytes;
  std::int32_t lastId = 0;
  std::string lastText;
};

Definitions makeDefinitions(size_t size, std::uint32_t seed) {
  Random random(seed);
  Definitions d;
  d.bytes.reserve(size + 128);
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789 .,;_-";
  for (unsigned line = 0; d.bytes.size() < size; ++line) {
    switch (random.next() % 10) {
      case 0:
        d.bytes += "# remark, not an entry\r\n";
        break;
      case 1:
        d.bytes += "\r\n\n";
        break;
      case 2:
        d.bytes += "Sprites of the night sky\n";
        break;
      default: {
        std::int32_t id = static_cast<std::int32_t>(line % kDistinctIds) + 1;
        std::string text;
        for (unsigned n = 5 + random.next() % 50; n > 0; --n) text += letters[random.next() % (sizeof letters - 1)];
        d.bytes += std::to_string(id) + "," + text + "\r\n";
        d.lastId = id;
        d.lastText = text;
      }
    }
  }
  return d;
}

std::string makeGarbage(size_t size, std::uint32_t seed) {
  Random random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random.byte());
  return bytes;
}

// The time the loading thread spent, not the clock on the wall: another process on a busy
// machine takes turns on the core but adds nothing to this. Windows' thread times tick too
// coarsely for this, so there the wall clock serves, kept honest by the fastest of three.
double threadSeconds() {
#ifdef _WIN32
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
#endif
}

// The larger file is ten times the smaller: linear time gives a ratio near 10, quadratic 100.
constexpr size_t kSmall = 2u << 20;
constexpr size_t kLarge = 20u << 20;
constexpr double kRatioBound = 30.0;
constexpr double kTimeFloor = 0.02;  // below this the small load measures mostly noise

// Loads the small and the large file in turn, three times each, and compares the fastest load of
// each; check(table, which) runs on every table loaded (which: 0 for the small file, 1 the large).
template <class Check>
void expectLinearLoads(const std::string& small, const std::string& large, Check check) {
  TempFolder folder;
  const WString paths[] = {folder.write(TEXT("small.txt"), small), folder.write(TEXT("large.txt"), large)};
  double fastest[] = {1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(which == 0 ? "small file" : "large file");
      setOfString table;
      const double started = threadSeconds();
      table.addFromFile(paths[which].c_str());
      fastest[which] = std::min(fastest[which], threadSeconds() - started);
      check(table, which);
    }
  }
  EXPECT_LT(fastest[1], kRatioBound * std::max(fastest[0], kTimeFloor))
      << small.size() << " bytes took " << fastest[0] << " s, " << large.size() << " bytes took " << fastest[1]
      << " s";
}

TEST(DefinitionsBadInput, LargeDefinitionFilesLoadInLinearTime) {
  const Definitions files[] = {makeDefinitions(kSmall, 7), makeDefinitions(kLarge, 7)};
  for (const Definitions& d : files)
    ASSERT_FALSE(IsTextUnicode(d.bytes.data(), static_cast<int>(d.bytes.size()), nullptr));
  expectLinearLoads(files[0].bytes, files[1].bytes, [&](setOfString& table, int which) {
    EXPECT_EQ(kDistinctIds, table.getCount());
    LPCWSTR last = table.getString(files[which].lastId);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(files[which].lastText, toUtf8(last));
  });
}

TEST(DefinitionsBadInput, GarbageLoadsInLinearTimeAndLeavesAConsistentTable) {
  expectLinearLoads(makeGarbage(kSmall, 11), makeGarbage(kLarge, 11),
                    [](setOfString& table, int) { describeTable(table); });  // walks every entry, checks the count
}

TEST(DefinitionsBadInput, AFileOfLineBreaksOnlyLoadsNothingInLinearTime) {
  auto lineBreaks = [](size_t size) {
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) bytes += "\r\n\n\r";
    return bytes;
  };
  expectLinearLoads(lineBreaks(kSmall), lineBreaks(kLarge),
                    [](setOfString& table, int) { EXPECT_EQ(0, table.getCount()); });
}

// One line of a megabyte, through a UTF-16 file, a wide buffer and an ANSI buffer.
TEST(DefinitionsBadInput, AMegabyteLineIsReadWhole) {
  const size_t mega = 1u << 20;
  struct Case {
    const char* name;
    std::string line;
    std::int32_t id;  // 0: no entry
    std::string text;
  };
  const Case cases[] = {
      {"a long text", std::string("41,") + std::string(mega, 'x'), 41, std::string(mega, 'x')},
      {"a long number", std::string(mega, '9') + ",x", INT32_MAX, "x"},
      {"a long negative number", std::string("-") + std::string(mega, '7') + ",y", INT32_MIN, std::string(mega, '7') + ",y"},
      {"long blanks before the id", std::string(mega, ' ') + "41,a", 41, std::string(mega - 1, ' ') + "41,a"},
      {"long escapes", std::string("41,") + std::string(mega, '\\'), 41, std::string(mega / 2, '\\')},
      {"long signs", std::string(mega, '-') + "41,a", 0, ""},
      {"no number", std::string(mega, 'q'), 0, ""},
  };
  for (const Case& c : cases) {
    WString wide(c.line.begin(), c.line.end());
    for (int route = 0; route < 3; ++route) {
      SCOPED_TRACE(testing::Message() << c.name << ", route " << route);
      TempFolder folder;
      setOfString table;
      WString lines = wide + TEXT("\r\n60,end");
      if (route == 0) {
        table.addFromFile(folder.write(TEXT("long.txt"), utf16FileBytes(lines)).c_str());
      } else if (route == 1) {
        table.addFromBuffer(static_cast<std::int32_t>(lines.size()), newText(lines), true);
      } else {
        std::string bytes = c.line + "\r\n60,end";
        table.addFromAnsiBuffer(static_cast<std::int32_t>(bytes.size()), bytes.data(), false);
      }
      EXPECT_EQ(c.id ? 2 : 1, table.getCount());
      EXPECT_EQ(WString(TEXT("end")), WString(table.getMsg(60)));
      if (c.id) {
        LPCWSTR text = table.getString(c.id);
        ASSERT_NE(nullptr, text);
        EXPECT_TRUE(toUtf8(text) == c.text) << "text of " << lstrlenW(text) << " characters";
      }
    }
  }
}

TEST(DefinitionsBadInput, AnOddUtf16ByteCountIsSafe) {
  // A long UTF-16 file with its mark and one byte more: UTF-16 all the same, the half
  // character at the end dropped.
  WString lines;
  for (int id = 1; id <= 1000; ++id) {
    std::string number = std::to_string(id);
    lines += TEXT("\r\n") + WString(number.begin(), number.end()) + TEXT(",t");
  }
  std::vector<unsigned char> bytes = utf16FileBytes(lines);
  bytes.push_back('z');
  TempFolder folder;
  setOfString table(folder.write(TEXT("odd.txt"), bytes).c_str());
  EXPECT_EQ(1000, table.getCount());
  EXPECT_EQ(WString(TEXT("t")), WString(table.getMsg(1000)));
  EXPECT_EQ(WString(TEXT("t")), WString(table.getMsg(999)));
}

}  // namespace
