// COM initialisation per thread, and the stream over global memory: reading, seeking, writing,
// size, clones, interfaces and the block's ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "support/wide.h"

namespace {

// Each successful CoInitialize, S_FALSE included, adds to the calling thread's count and needs its
// own CoUninitialize. Two calls are undone by two, so the last CoInitialize finds the count at
// zero and gives S_OK again.
TEST(ComInitialisation, IsCountedPerThread) {
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  HRESULT other = E_FAIL;
  // The new thread has a count of its own, so it gets S_OK although this thread is already
  // initialised twice. The join must come before other is read, since the lambda writes it by
  // reference.
  std::thread([&] {
    other = CoInitialize(nullptr);
    if (SUCCEEDED(other)) CoUninitialize();
  }).join();
  EXPECT_EQ(S_OK, other);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  CoUninitialize();
}

// Asks for exactly the text's length, without a terminator, so "0123456789" asks for 10 bytes. A
// movable block is known only by its handle, so it is locked to get an address and unlocked after
// the copy. The caller has to free it.
HGLOBAL blockWith(const char* text) {
  const size_t n = strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  void* p = GlobalLock(block);
  memcpy(p, text, n);
  GlobalUnlock(block);
  return block;
}

LARGE_INTEGER offset(LONGLONG v) {
  LARGE_INTEGER l;
  l.QuadPart = v;
  return l;
}

// A move of zero from the current position reports where the stream stands without shifting it.
// The 12345 makes a Seek that never fills in the result show up as a wrong number.
ULONGLONG position(IStream* s) {
  ULARGE_INTEGER at;
  at.QuadPart = 12345;
  EXPECT_EQ(S_OK, s->Seek(offset(0), STREAM_SEEK_CUR, &at));
  return at.QuadPart;
}

ULONGLONG streamSize(IStream* s) {
  STATSTG stat{};
  // STATFLAG_NONAME keeps Stat from allocating a name, so there is nothing to free here.
  EXPECT_EQ(S_OK, s->Stat(&stat, STATFLAG_NONAME));
  return stat.cbSize.QuadPart;
}

class HGlobalStream : public testing::Test {
 protected:
  void SetUp() override {
    block = blockWith("0123456789");
    // FALSE leaves the block with the fixture: the last Release does not free it, and TearDown
    // does so once the stream is gone.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, FALSE, &stream));
    ASSERT_NE(nullptr, stream);
  }
  void TearDown() override {
    if (stream) {
      // A count of zero shows that the test gave back each extra reference it took. A test that
      // releases the stream itself must set the pointer to null to skip this.
      EXPECT_EQ(0u, stream->Release());
    }
    GlobalFree(block);
  }
  // Reads from the current position, not from the start, and takes at most 64 bytes. Tests seek
  // first when they want other text than what lies ahead.
  std::string readAll() {
    char buffer[64];
    ULONG got = 0;
    EXPECT_EQ(S_OK, stream->Read(buffer, sizeof buffer, &got));
    return std::string(buffer, got);
  }
  HGLOBAL block = nullptr;
  IStream* stream = nullptr;
};

TEST_F(HGlobalStream, ReadsInPiecesAndGivesNothingAtTheEnd) {
  char buffer[20];
  ULONG got = 99;
  EXPECT_EQ(S_OK, stream->Read(buffer, 4, &got));
  EXPECT_EQ(4u, got);
  EXPECT_EQ(0, memcmp(buffer, "0123", 4));
  // Only 6 of the 20 bytes asked for are left. A short read is still S_OK, so the count alone
  // tells how much of the buffer is filled.
  EXPECT_EQ(S_OK, stream->Read(buffer, 20, &got));
  EXPECT_EQ(6u, got);
  EXPECT_EQ(0, memcmp(buffer, "456789", 6));
  EXPECT_EQ(S_OK, stream->Read(buffer, 20, &got));
  EXPECT_EQ(0u, got);
  // The count pointer is optional, here with the position already at the end.
  EXPECT_EQ(S_OK, stream->Read(buffer, 1, nullptr));
}

TEST_F(HGlobalStream, SeeksFromEachOrigin) {
  struct Case {
    LONGLONG move;
    DWORD origin;
    ULONGLONG expected;
  };
  // The cases share one stream, so their order matters: 3, then 3+2=5, then 5-1=4. From the end of
  // 10 bytes, -3 gives 7. Position 25 lies past the end and is still accepted.
  const Case cases[] = {
      {3, STREAM_SEEK_SET, 3}, {2, STREAM_SEEK_CUR, 5}, {-1, STREAM_SEEK_CUR, 4},
      {-3, STREAM_SEEK_END, 7}, {0, STREAM_SEEK_END, 10}, {0, STREAM_SEEK_SET, 0},
      {25, STREAM_SEEK_SET, 25},
  };
  for (const Case& c : cases) {
    ULARGE_INTEGER at;
    EXPECT_EQ(S_OK, stream->Seek(offset(c.move), c.origin, &at));
    EXPECT_EQ(c.expected, at.QuadPart) << c.move << " from " << c.origin;
  }
  EXPECT_EQ(S_OK, stream->Seek(offset(6), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ("6789", readAll());
}

TEST_F(HGlobalStream, RefusesToSeekBeforeTheStartAndStaysPut) {
  EXPECT_EQ(S_OK, stream->Seek(offset(4), STREAM_SEEK_SET, nullptr));
  // Each of the three moves would land on -1: directly, as 4-5, and as 10-11. The position must
  // still be 4 after all of them.
  EXPECT_TRUE(FAILED(stream->Seek(offset(-1), STREAM_SEEK_SET, nullptr)));
  EXPECT_TRUE(FAILED(stream->Seek(offset(-5), STREAM_SEEK_CUR, nullptr)));
  EXPECT_TRUE(FAILED(stream->Seek(offset(-11), STREAM_SEEK_END, nullptr)));
  EXPECT_EQ(4u, position(stream));
}

TEST_F(HGlobalStream, StatTellsTheSizeAndTheKind) {
  STATSTG stat{};
  // Starts as a non-null value so that the check below proves Stat itself cleared the name.
  stat.pwcsName = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(10u, stat.cbSize.QuadPart);
  EXPECT_EQ(DWORD(STGTY_STREAM), stat.type);
  EXPECT_EQ(nullptr, stat.pwcsName);
}

TEST_F(HGlobalStream, WritesIntoTheCallersBlock) {
  EXPECT_EQ(S_OK, stream->Seek(offset(2), STREAM_SEEK_SET, nullptr));
  ULONG written = 0;
  EXPECT_EQ(S_OK, stream->Write("ab", 2, &written));
  EXPECT_EQ(2u, written);
  EXPECT_EQ(4u, position(stream));
  // The stream is released before the block is looked at, which shows that the block outlives it
  // and holds the written bytes.
  EXPECT_EQ(0u, stream->Release());
  stream = nullptr;
  const char* p = static_cast<const char*>(GlobalLock(block));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(std::string("01ab456789"), std::string(p, 10));
  GlobalUnlock(block);
}

TEST_F(HGlobalStream, SetSizeShortensIt) {
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  EXPECT_EQ(S_OK, stream->SetSize(size));
  EXPECT_EQ(4u, streamSize(stream));
  // The position is still 0 after the resize, so this reads the whole shortened stream.
  EXPECT_EQ("0123", readAll());
}

TEST_F(HGlobalStream, ACloneSharesTheBytesAndHasItsOwnPosition) {
  EXPECT_EQ(S_OK, stream->Seek(offset(4), STREAM_SEEK_SET, nullptr));
  IStream* clone = nullptr;
  ASSERT_EQ(S_OK, stream->Clone(&clone));
  ASSERT_NE(nullptr, clone);
  // The clone starts where the original stood, at 4. From then on each moves alone: the clone
  // writes at 1 while the original stays at 4.
  EXPECT_EQ(4u, position(clone));
  EXPECT_EQ(S_OK, clone->Seek(offset(1), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, clone->Write("Z", 1, nullptr));
  EXPECT_EQ(4u, position(stream));
  EXPECT_EQ(S_OK, stream->Seek(offset(0), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ("0Z23456789", readAll());
  clone->Release();
}

TEST_F(HGlobalStream, CopyToMovesBytesToAnotherStream) {
  IStream* target = nullptr;
  // With no block given the stream allocates its own, and TRUE makes the last Release free it.
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &target));
  EXPECT_EQ(S_OK, stream->Seek(offset(3), STREAM_SEEK_SET, nullptr));
  ULARGE_INTEGER count, read, written;
  count.QuadPart = 4;
  EXPECT_EQ(S_OK, stream->CopyTo(target, count, &read, &written));
  EXPECT_EQ(4u, read.QuadPart);
  EXPECT_EQ(4u, written.QuadPart);
  EXPECT_EQ(7u, position(stream));
  EXPECT_EQ(4u, streamSize(target));
  // The copy leaves the target's position behind the 4 bytes written, so it must go back to 0
  // before they can be read.
  EXPECT_EQ(S_OK, target->Seek(offset(0), STREAM_SEEK_SET, nullptr));
  char buffer[8];
  ULONG got = 0;
  EXPECT_EQ(S_OK, target->Read(buffer, 8, &got));
  EXPECT_EQ(std::string("3456"), std::string(buffer, got));
  target->Release();
}

TEST_F(HGlobalStream, AnswersForItsInterfacesOnly) {
  for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
    void* p = nullptr;
    EXPECT_EQ(S_OK, stream->QueryInterface(*iid, &p));
    // Every interface asked for is answered with the same address, which is also what the cast
    // from void* below depends on.
    EXPECT_EQ(static_cast<void*>(stream), p);
    static_cast<IUnknown*>(p)->Release();
  }
  // A non-null start shows that a refused QueryInterface sets the result to null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_IPicture, &p));
  EXPECT_EQ(nullptr, p);
  // Getting 2 here means that the references taken in the loop were all returned.
  EXPECT_EQ(2u, stream->AddRef());
  EXPECT_EQ(1u, stream->Release());
}

TEST_F(HGlobalStream, DoesNotLockRegions) {
  ULARGE_INTEGER at, count;
  at.QuadPart = 0;
  count.QuadPart = 4;
  EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->LockRegion(at, count, 1));
  EXPECT_EQ(S_OK, stream->Commit(STGC_DEFAULT));
  EXPECT_EQ(S_OK, stream->Revert());
}

TEST(HGlobalStreamCreation, WithoutABlockMakesAGrowingStream) {
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  EXPECT_EQ(0u, streamSize(stream));
  ULONG written = 0;
  EXPECT_EQ(S_OK, stream->Write("hello", 5, &written));
  EXPECT_EQ(5u, written);
  // Seeking past the end does not grow the stream; the write there does. One byte at position 1000
  // makes the size 1001.
  EXPECT_EQ(S_OK, stream->Seek(offset(1000), STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, stream->Write("x", 1, &written));
  EXPECT_EQ(1001u, streamSize(stream));
  EXPECT_EQ(0u, stream->Release());
}

TEST(HGlobalStreamCreation, NeedsAPlaceForTheStream) {
  EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(nullptr, TRUE, nullptr));
}

}  // namespace
