// Linux only: a saver starting while the dialog rewrites its settings. A string that another
// process lengthens between the size query and the data query must still be read, never
// replaced by the caller's default.
#include "registry/private_hive.h"
#include "registry/spawn_writer.h"
#include "settings/regSettings.h"
#include "support/wide.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(SettingsRace, AValueThatChangesLengthWhileItIsReadIsNeverOverwritten) {
  PrivateHive hive;
  Child writer = spawnWriter({hive.file(), "flip", "Software\\Zelkor_Programs\\qvScreenSaver", "File"}, true);
  char ready = 0;
  ASSERT_EQ(read(writer.output, &ready, 1), 1);

  const WString shortText = TEXT("a"), longText(200, TEXT('b'));
  int wrong = 0;
  for (int i = 0; i < 2000 && wrong == 0; ++i) {
    WCHAR buffer[MAX_PATH] = TEXT("DEFAULT");
    readRegKeyStr(TEXT("File"), buffer, true);
    if (buffer != shortText && buffer != longText) {
      ++wrong;
      ADD_FAILURE() << "read " << i << " gave \"" << toUtf8(buffer) << "\"";
    }
  }
  kill(writer.pid, SIGKILL);
  waitFor(writer.pid);
  close(writer.output);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
