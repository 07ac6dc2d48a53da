// Conformance of the run-time binding calls the saver makes: LoadLibraryW of the graphics
// runtimes, GetProcAddress of their entry points, and the documented failures.
#include "winapi.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadLibrary, TheGraphicsRuntimesLoadAndGiveTheirEntryPoints) {
  struct Case {
    LPCWSTR library;
    const char* entry;
  };
  const Case cases[] = {{TEXT("d3d9.dll"), "Direct3DCreate9"},
                        {TEXT("DDRAW.DLL"), "DirectDrawCreate"},
                        {TEXT("ddraw"), "DirectDrawCreate"}};  // ".dll" is implied
  for (const Case& c : cases) {
    HMODULE module = LoadLibraryW(c.library);
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, GetProcAddress(module, c.entry));
    // Names are exact: the export table is not searched without regard to case.
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchEntryPoint"));
    EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST(LoadLibrary, AMissingLibraryFailsWithModNotFound) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryW(TEXT("qv_no_such_runtime.dll")));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST(LoadLibrary, EachLoadIsCountedAndAHandleStaysValidUntilItsLastFree) {
  HMODULE first = LoadLibraryW(TEXT("d3d9.dll"));
  HMODULE second = LoadLibraryW(TEXT("d3d9.dll"));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second) << "one module, loaded twice";
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_NE(nullptr, GetProcAddress(first, "Direct3DCreate9"));
  EXPECT_TRUE(FreeLibrary(first));
}

}  // namespace
