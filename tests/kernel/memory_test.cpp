// Conformance of global memory: fixed and moveable handles, lock counts, sizes, zero-byte
// blocks and bad handles.
#include "support/wide.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, FixedHandleIsThePointer) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 10);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(h, GlobalLock(h));
  EXPECT_EQ(10u, GlobalSize(h));
  // Fixed memory has no lock count; unlocking answers TRUE as documented.
  EXPECT_TRUE(GlobalUnlock(h));
  // Writes through the handle itself after the unlock: a fixed block stays usable without a lock.
  std::memset(h, 0x5A, 10);
  EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST(GlobalMemory, MoveableHandleCountsLocks) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(nullptr, h);
  void* p = GlobalLock(h);
  ASSERT_NE(nullptr, p);
  EXPECT_NE(h, p);
  // Fifteen characters and the terminator fill the 16 bytes exactly.
  std::memcpy(p, "sixteen bytes..", 16);
  // The second lock raises the count to two and must give the same address.
  EXPECT_EQ(p, GlobalLock(h));
  EXPECT_EQ(16u, GlobalSize(h));
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // A value that is neither 0 nor an expected error shows that the last unlock itself stores
  // NO_ERROR. FALSE alone cannot tell this success from the failure tested next.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with NO_ERROR
  EXPECT_EQ(DWORD{NO_ERROR}, GetLastError());
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(DWORD{ERROR_NOT_LOCKED}, GetLastError());
  // The contents must survive the time the block spent unlocked.
  void* again = GlobalLock(h);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(0, std::memcmp(again, "sixteen bytes..", 16));
  GlobalUnlock(h);
  EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST(GlobalMemory, ZeroInitClearsBothKinds) {
  // GPTR is fixed and GHND moveable, both with zero initialisation; GlobalLock gives a usable
  // address for either, so one loop body serves both.
  for (UINT flags : {UINT(GPTR), UINT(GHND)}) {
    SCOPED_TRACE(flags);
    HGLOBAL h = GlobalAlloc(flags, 64);
    ASSERT_NE(nullptr, h);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(nullptr, bytes);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0, bytes[i]);
    GlobalUnlock(h);
    EXPECT_EQ(nullptr, GlobalFree(h));
  }
}

TEST(GlobalMemory, ZeroByteMoveableBlockIsDiscarded) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, GlobalSize(h));
  SetLastError(0);
  // There is no memory behind the handle to lock, yet the handle is real and still has to be
  // freed.
  EXPECT_EQ(nullptr, GlobalLock(h));
  EXPECT_EQ(DWORD{ERROR_DISCARDED}, GetLastError());
  EXPECT_EQ(nullptr, GlobalFree(h));
  // A zero-byte fixed block still has an address of its own.
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(nullptr, fixed);
  EXPECT_EQ(fixed, GlobalLock(fixed));
  EXPECT_EQ(nullptr, GlobalFree(fixed));
}

TEST(GlobalMemory, NullHandlesAndImpossibleSizes) {
  // Null is also what a successful free returns, so freeing null counts as success.
  EXPECT_EQ(nullptr, GlobalFree(nullptr));
  SetLastError(0);
  EXPECT_EQ(0u, GlobalSize(nullptr));
  EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(nullptr));
  EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
  EXPECT_EQ(nullptr, GlobalLock(nullptr));
  for (UINT flags : {UINT(GMEM_FIXED), UINT(GMEM_MOVEABLE)}) {
    SetLastError(0);
    // The largest value SIZE_T can hold, which no address space can supply, so both kinds must
    // fail without a block to free.
    EXPECT_EQ(nullptr, GlobalAlloc(flags, SIZE_T(-1)));
    EXPECT_EQ(DWORD{ERROR_NOT_ENOUGH_MEMORY}, GetLastError());
  }
}

}  // namespace
