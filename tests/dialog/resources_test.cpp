// The rest of resources/qvScreenSaver.rc as Windows reads it from the program (the Linux build
// carries only its dialogs): the description string, the icon sizes and the version block.
// Built for Windows only.
#include "support/wide.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Resources, StringOneIsTheDescriptionInTheListOfScreenSavers) {
  WCHAR text[64] = {};
  ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 1, text, 64), 0);
  EXPECT_EQ(toUtf8(text), "Lumivo Saver");
}

TEST(Resources, IconGroupHundredHasItsThreeSizes) {
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100),
                                               IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size) << "an image of its own, not a scaled one";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(Resources, TheVersionBlockNamesTheProduct) {
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  LPWSTR value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), TEXT("\\StringFileInfo\\041004B0\\ProductName"),
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(toUtf8(value), "Lumivo Saver");
}

}  // namespace
