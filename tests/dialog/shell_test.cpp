// The shell allocator and item lists through the Win32 API, on both targets: what the folder
// browser's caller relies on to read and free the browser's answer.
#include "winapi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ShellMalloc, IsOneAllocatorWhoseBlocksKeepTheirSizeAndContent) {
  IMalloc* a = nullptr;
  IMalloc* b = nullptr;
  ASSERT_EQ(SHGetMalloc(&a), S_OK);
  ASSERT_EQ(SHGetMalloc(&b), S_OK);
  EXPECT_EQ(a, b);

  auto* block = static_cast<unsigned char*>(a->Alloc(100));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(a->GetSize(block), SIZE_T(100));
  for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i);
  block = static_cast<unsigned char*>(a->Realloc(block, 5000));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(a->GetSize(block), SIZE_T(5000));
  bool kept = true;
  for (int i = 0; i < 100; ++i) kept = kept && block[i] == i;
  EXPECT_TRUE(kept) << "Realloc keeps the content";
  a->Free(block);
  a->Free(nullptr);  // freeing null is allowed

  void* iface = nullptr;
  EXPECT_EQ(a->QueryInterface(IID_IMalloc, &iface), S_OK);
  EXPECT_EQ(iface, static_cast<void*>(a));
  static_cast<IUnknown*>(iface)->Release();
  b->Release();
  a->Release();
}

TEST(ShellItemList, ANullListHasNoPath) {
  WCHAR path[MAX_PATH] = {'x', 0};
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
}

}  // namespace
