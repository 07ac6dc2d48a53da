// GetLastInputInfo: only the documented size is accepted, and without input the time stands
// still and is never ahead of GetTickCount.
#include "winapi.h"

#include <gtest/gtest.h>

namespace {

TEST(UserLastInput, OnlyTheDocumentedSizeIsAccepted) {
  const UINT sizes[] = {0, sizeof(LASTINPUTINFO) - 1, sizeof(LASTINPUTINFO) + 1,
                        2 * sizeof(LASTINPUTINFO), 0xFFFFFFFFu};
  for (UINT size : sizes) {
    LASTINPUTINFO info{size, 0};
    EXPECT_FALSE(GetLastInputInfo(&info)) << "cbSize " << size;
  }
  LASTINPUTINFO info{sizeof info, 0};
  EXPECT_TRUE(GetLastInputInfo(&info));
}

TEST(UserLastInput, WithoutInputTheTimeStandsStill) {
  LASTINPUTINFO first{sizeof first, 0};
  ASSERT_TRUE(GetLastInputInfo(&first));
  for (int i = 0; i < 20; ++i) {
    Sleep(5);
    LASTINPUTINFO again{sizeof again, 0};
    ASSERT_TRUE(GetLastInputInfo(&again));
    EXPECT_EQ(again.dwTime, first.dwTime) << "call " << i;
    EXPECT_GE(LONG(GetTickCount() - again.dwTime), 0) << "call " << i;
  }
}

}  // namespace
