// Linux only: several processes on one registry file. Writers that run at once lose nothing,
// and a writer killed at any moment leaves a file that still parses.
#include "registry/private_hive.h"
#include "registry/reg_file_check.h"
#include "registry/spawn_writer.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>

#include <unistd.h>

namespace {

// Each test hands the path of a private hive's file to helper processes, waits for them to end,
// then judges the result twice: by parsing the file's text and by reading values back through the
// registry API. The key path must match the one in the writer program, or the queries find
// nothing.
const WString kKey = TEXT("Software\\qvScreenSaver-tests\\Processes");

// Asks for the size first, then for the data. Any failure gives an empty vector, so a missing
// value and an empty one look alike to the caller.
std::vector<BYTE> query(const WString& name) {
  HKEY key = nullptr;
  std::vector<BYTE> data;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) data.clear();
  }
  RegCloseKey(key);
  return data;
}

// Widens ASCII to little-endian UTF-16 with its terminator, the form REG_SZ data takes: 400
// characters become 802 bytes.
std::vector<BYTE> textBytes(const std::string& ascii) {
  std::vector<BYTE> out;
  for (char c : ascii) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
  PrivateHive hive;
  const int count = 1000;
  Child a = spawnWriter({hive.file(), "counter", "A", std::to_string(count)}, false);
  Child b = spawnWriter({hive.file(), "counter", "B", std::to_string(count)}, false);
  // Both writers are already running before the first wait; waiting between the spawns would run
  // them one after the other and test nothing.
  int statusA = waitFor(a.pid), statusB = waitFor(b.pid);
  ASSERT_TRUE(WIFEXITED(statusA) && WIFEXITED(statusB));
  EXPECT_EQ(WEXITSTATUS(statusA), 0) << "updates of A lost (100: a write failed)";
  EXPECT_EQ(WEXITSTATUS(statusB), 0) << "updates of B lost (100: a write failed)";

  EXPECT_EQ(firstMalformedLine(readTextFile(hive.file())), "");
  // The writers count from 0, so 1000 writes end at 999 = 3 * 256 + 231, low byte first.
  const std::vector<BYTE> last = {0xE7, 0x03, 0, 0};  // 999
  EXPECT_EQ(query(TEXT("A")), last);
  EXPECT_EQ(query(TEXT("B")), last);
}

TEST(RegistryProcesses, AWriterKilledAtAnyMomentLeavesAFileThatParses) {
  PrivateHive hive;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const std::string sentinelText(400, 's');
  const std::vector<BYTE> sentinel = textBytes(sentinelText);
  ASSERT_EQ(RegSetValueExW(key, TEXT("Sentinel"), 0, REG_SZ, sentinel.data(), static_cast<DWORD>(sentinel.size())), ERROR_SUCCESS);
  RegCloseKey(key);

  std::mt19937 random(20240);
  std::uniform_int_distribution<int> pause(0, 4000);  // microseconds after the first round
  for (int round = 0; round < 200; ++round) {
    Child child = spawnWriter({hive.file(), "forever"}, true);
    char ready = 0;
    // Blocks until the writer has stored both its values once, so Counter exists even when the
    // pause is 0. A writer that dies earlier closes the pipe, and read returns 0.
    ASSERT_EQ(read(child.output, &ready, 1), 1) << "round " << round;
    usleep(static_cast<useconds_t>(pause(random)));
    kill(child.pid, SIGKILL);
    // Reaping the child first ensures that it no longer writes while the file is checked.
    int status = waitFor(child.pid);
    close(child.output);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped by itself";

    ASSERT_EQ(firstMalformedLine(readTextFile(hive.file())), "") << "round " << round;
    ASSERT_EQ(query(TEXT("Sentinel")), sentinel) << "round " << round;
    // The number depends on when the kill landed, so only the DWORD's size is checked.
    ASSERT_EQ(query(TEXT("Counter")).size(), 4u) << "round " << round;
  }
}

}  // namespace
