// The reasons behind the device wrappers' exceptions, as the fallback's diagnostic line gives
// them: the call that failed with its HRESULT, a missing runtime, or the thrown text itself.
#include "present/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "present/PD3DPresenter.h"
#include "present/PDDraw.h"
#include "present/fake_d3d9.h"
#include "support/wide.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

// What one run of caught leaves behind. Both fields come from the same exception, so a test can
// compare the bare thrown text with the fuller reason made from it.
struct Caught {
  std::string message;  // the thrown const char*, or empty
  // The text caughtDeviceFailure wrote, as UTF-8, or "nothing thrown" when the action returned
  // normally, so that a case which fails to throw shows as a mismatch.
  std::string reason;
};

Caught caught(const std::function<void()>& action) {
  Caught out;
  try {
    action();
    out.reason = "nothing thrown";
  } catch (...) {
    WCHAR reason[256];
    // Called inside the handler because it is given only a buffer and its length in WCHARs: the
    // exception itself can be reached only while it is being handled.
    caughtDeviceFailure(reason, 256);
    out.reason = toUtf8(reason);
    try {
      // Thrown again so that a typed handler can pick out a const char*. Any other type ends in
      // the empty handler and leaves message empty.
      throw;
    } catch (const char* message) {
      out.message = message;
    } catch (...) {
    }
  }
  return out;
}

// An arbitrary value, not a window that was created. It serves only where construction is expected
// to fail.
HWND const someWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242));

TEST(DeviceFailure, TheReasonNamesTheCallAndItsResultOrTheThrownText) {
  fake::Direct3D refusing;
  refusing.createResult = D3DERR_NOTAVAILABLE;
  DDSURFACEDESC palettised{};
  // The palette flag beside the RGB one is what makes this format unacceptable to PDDPixelFormat.
  palettised.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {"no Direct3D object", [] { PD3DPresenter presenter(someWindow, nullptr); }, "Direct3DCreate9(...) failed",
       "Direct3DCreate9 returned null"},
      {"CreateDevice refused", [&] { PD3DPresenter presenter(someWindow, &refusing); }, "Direct3DCreateDevice9(...) failed",
       "CreateDevice 0x8876086a"},
      {"a wrapper that notes nothing", [&] { PDDPixelFormat format(palettised); },
       "Direct Draw: Non-RGB formats not supported", "Direct Draw: Non-RGB formats not supported"},
      {"out of memory", [] { throw std::bad_alloc(); }, "", "out of memory"},
      {"another standard exception", [] { throw std::runtime_error("a sprite that cannot draw"); }, "",
       "a sprite that cannot draw"},
      {"anything else", [] { throw 42; }, "", "an unknown exception"},
  };
  // Clears a note another test may have left, which the first case would otherwise report instead
  // of its own reason.
  noteRuntimeBinding(nullptr);
  for (const Case& c : cases) {
    Caught got = caught(c.action);
    EXPECT_EQ(c.message, got.message) << c.what;
    EXPECT_EQ(c.reason, got.reason) << c.what;
  }
}

TEST(DeviceFailure, ANotedReasonIsToldOnceAndOnlyForItsOwnMessage) {
  // Static, so that the lambdas below can use it without capturing it.
  static const char* const message = "Cannot perform a bltFast";
  EXPECT_EQ("BltFast 0x887601c2", caught([] { throwDeviceFailure(message, TEXT("BltFast 0x%08x"), 0x887601C2u); }).reason);
  // The same message thrown again without a note: its own text, not the old reason.
  EXPECT_EQ(message, caught([] { throw message; }).reason);
  // Another message after a note: its own text.
  Caught other = caught([] {
    // The note made here belongs to message, but a different text leaves the handler, so "BltFast
    // 0x00000001" must not appear.
    try {
      throwDeviceFailure(message, TEXT("BltFast 0x%08x"), 1u);
    } catch (const char*) {
      throw "Cannot get DC from surface";
    }
  });
  EXPECT_EQ("Cannot get DC from surface", other.reason);
}

TEST(DeviceFailure, AMissingRuntimeNotedByTheBindingIsTheReason) {
  noteRuntimeBinding(TEXT("d3d9.dll not loaded, error 126"));
  EXPECT_EQ("d3d9.dll not loaded, error 126", caught([] { PD3DPresenter presenter(someWindow, nullptr); }).reason);
  // Used once: the next failure has its own reason.
  EXPECT_EQ("Direct3DCreate9 returned null", caught([] { PD3DPresenter presenter(someWindow, nullptr); }).reason);
}

#ifndef _WIN32

// Our layer can take a library away or make a call fail, as a Windows without the runtime or
// a driver that refuses would.
TEST(DeviceFailure, TheRunTimeBindingAndEveryDirectDrawCallGiveTheirReasons) {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = TEXT("qvFailureTest");
  RegisterClassW(&c);
  HWND window = CreateWindowExW(0, TEXT("qvFailureTest"), TEXT(""), WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  // The off-screen surface comes before the primary one, so the primary case is reached only after
  // the other succeeded.
  auto surfaces = [window] {
    PDDraw dd;
    // Not an expected reason in any case: if the level is refused, the comparison fails with this
    // text.
    if (dd.dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != DD_OK) throw "no level";
    PDDSurface back(dd, 64, 48);
    PDDSurface primary(dd);
  };
  struct Case {
    const char* library;  // taken away, or null
    qvtest::DirectDrawCall call;
    // When false, call is not used and Call::create merely fills the field.
    bool fails;
    std::function<void()> action;
    const char* reason;
  };
  using Call = qvtest::DirectDrawCall;
  const Case cases[] = {
      {"d3d9.dll", Call::create, false, [window] { PD3DPresenter presenter(window); },
       "d3d9.dll not loaded, error 126"},
      {"ddraw.dll", Call::create, false, [] { PDDraw dd; }, "ddraw.dll not loaded, error 126"},
      {nullptr, Call::create, true, [] { PDDraw dd; }, "DirectDrawCreate 0x80004005"},
      {nullptr, Call::createOffscreenSurface, true, surfaces, "CreateSurface (off-screen) 0x80004005"},
      {nullptr, Call::createPrimarySurface, true, surfaces, "CreateSurface (primary) 0x80004005"},
  };
  for (const Case& c : cases) {
    // Drops the failure set by the previous case.
    qvtest::resetDirectDrawControls();
    if (c.library) qvtest::setLibraryMissing(c.library, true);
    if (c.fails) qvtest::failDirectDrawCall(c.call, DDERR_GENERIC);
    EXPECT_EQ(c.reason, caught(c.action).reason) << (c.library ? c.library : c.reason);
    // Given back at once, since the DirectDrawCreate cases need ddraw.dll again after it was taken
    // away.
    if (c.library) qvtest::setLibraryMissing(c.library, false);
  }
  qvtest::resetDirectDrawControls();
  DestroyWindow(window);
}

#endif

}  // namespace
