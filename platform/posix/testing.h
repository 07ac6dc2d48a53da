// Test-only controls of the Linux layer: behaviour that tests must pin down and that the layer
// decides alone. Never included by the saver itself.
#pragma once

#include "damage.h"
#include "include/qvwin/base.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IDirectDrawSurface;
struct IDirect3DDevice9;

namespace qvtest {

// Which Windows family GetVersionExW reports (the layer reports the NT family by default).
enum class WindowsFamily { nt, win95, win98Me };
void setReportedWindowsFamily(WindowsFamily family);

// While set, LoadLibraryW fails with ERROR_MOD_NOT_FOUND for the library (d3d9.dll,
// ddraw.dll or d3dx9_43.dll), as on a Windows without that runtime; already loaded handles keep
// working. False for a name that is not one of the layer's libraries.
bool setLibraryMissing(const char* name, bool missing);

// While set, MessageBoxW calls this instead of showing anything and returns its result.
using MessageBoxHook = std::function<int(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)>;
void setMessageBoxHook(MessageBoxHook hook);

// The POSIX path of the file that holds HKEY_CURRENT_USER, instead of
// $XDG_CONFIG_HOME/qvScreenSaver/registry.reg; empty goes back to that default.
void setRegistryFile(const std::string& posixPath);

// ---- Windows and input (USER and the display) ---------------------------------------------
// The headless display is the test rig: windows are memory surfaces, input is fed here as the
// display would deliver it. The feed functions act only on the headless display and only on
// our own windows; otherwise they return false.

enum class MouseButton { left, middle, right, x1, x2 };
// Pointer events at client coordinates of the window.
bool feedMouseMove(HWND window, int x, int y);
bool feedMouseButton(HWND window, MouseButton button, bool down, int x, int y);
bool feedMouseWheel(HWND window, int notches);
// A key for the window that has the keyboard focus; vk is a virtual-key code.
bool feedKey(UINT vk, bool down);
// Another program takes the keyboard focus: the program is deactivated.
bool feedFocusLoss();

// A window of another program, as the parent of a preview: its handle, or null. Destroying
// it is what happens when that program closes it.
HWND createForeignWindow(int width, int height);
bool resizeForeignWindow(HWND window, int width, int height);
bool destroyForeignWindow(HWND window);

// What a window of ours shows: 0x00RRGGBB, rows top-down. Empty for any other handle.
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};
WindowPixels readWindowPixels(HWND window);
// Headless display only: what its presents have delivered of the window so far (the screen
// behind the frame memory), into `out`, whose storage is reused; false for any other window or
// display. And the pixels all presents of the process have copied.
bool readPresentedPixels(HWND window, WindowPixels& out);
std::uint64_t presentedPixelCount();

// Whether the display shows the cursor over our windows.
bool isCursorVisible();
// "headless" or "x11".
const char* displayName();

// The system tick on which timers fire: 15625 µs, as on a default Windows, unless set here.
// A period of zero restores the default.
void setSystemTick(std::chrono::microseconds period);

// While positive, the decoders (LoadImageW, OleLoadPicture, the DIBs of metafile records)
// refuse images of more pixels than this, as they refuse those above 64 megapixels, and GDI
// makes no bitmap larger (ERROR_NOT_ENOUGH_MEMORY). 0 goes back to the product's limits. For
// the fuzzers, so that an input claiming a huge picture costs no more than a small one.
void setImagePixelBudget(std::int64_t pixels);

// The screen size that GDI reports (GetDeviceCaps HORZRES and VERTRES, the screen DC); 0, 0
// goes back to the detected size.
void setScreenSize(int width, int height);

// While set, every blit takes GDI's general path instead of its fast paths.
void forceGeneralBlitPath(bool force);

// A solid fill of 32-bit pixels (GDI's, DirectDraw's colour fill, Direct3D's Clear) of at least
// this many bytes that finds its buffer cold streams past the cache, and so does a GDI copy of
// 32-bit pixels of that size; 0 goes back to the machine's own size, half its last-level cache
// and at least 4 MB.
void setFillStreamingBytes(std::int64_t bytes);

// The display's colour depth, as GetDeviceCaps(BITSPIXEL) reports it and DirectDraw's formats
// follow it: 32 or 16 (5-6-5); any other value goes back to the display's own depth (32 without
// a display).
void setDisplayBitDepth(int bits);

// What the record of a block of 32-bit pixels (damage.h) says and the pixels it describes,
// both read without touching either; no record and no pixels when there is none.
struct FrameRecord {
  const qvwin::Damage* record = nullptr;
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
};

// ---- DirectDraw ----------------------------------------------------------------------------

enum class DirectDrawCall { create, setCooperativeLevel, createPrimarySurface, createOffscreenSurface };
// From now on the call answers `result` (after its parameter checks) instead of doing its
// work; DD_OK makes it work again.
void failDirectDrawCall(DirectDrawCall call, HRESULT result);
// Every surface that exists now answers DDERR_SURFACELOST from its next call on, until Restore.
void loseDirectDrawSurfaces();
// The next `calls` IDirectDrawSurface::GetDC calls, on any surface, answer DDERR_WASSTILLDRAWING.
void setDirectDrawGetDCStillDrawing(int calls);
// DirectDraw objects and surfaces that are not released yet.
int liveDirectDrawObjects();
// No injected failures and no still-drawing answers left; lost surfaces stay lost.
void resetDirectDrawControls();
// A 32-bit off-screen surface's record; none for the primary surface, a 16-bit one or anything
// that is not a live surface.
FrameRecord directDrawSurfaceRecord(IDirectDrawSurface* surface);

// ---- Direct3D 9 ----------------------------------------------------------------------------

// While set, every Direct3D device is lost (TestCooperativeLevel, Reset and Present give
// D3DERR_DEVICELOST), as when its window cannot be shown; clearing it leaves every device
// needing a Reset (D3DERR_DEVICENOTRESET).
void setD3DDevicesLost(bool lost);
// Every Direct3D device that exists now needs a Reset, as after a loss that has already ended.
void requireD3DDeviceReset();
// While set, CreateTexture refuses sizes that are not powers of two (D3DERR_INVALIDCALL) and
// D3DXCreateTexture rounds sizes up to powers of two.
void setD3DTexturesPowerOfTwo(bool required);
// Creation failures while set: Direct3DCreate9 gives null, CreateDevice D3DERR_NOTAVAILABLE,
// CreateTexture (and so D3DXCreateTexture) D3DERR_OUTOFVIDEOMEMORY.
struct D3DFailures {
  bool create = false;
  bool createDevice = false;
  bool createTexture = false;
};
void setD3DFailures(const D3DFailures& failures);
// While set, every draw takes the device's general triangle path instead of its fast paths.
void forceD3DGeneralPath(bool force);
// While set, the device's fast paths keep to their SSE2 loops on processors with AVX2.
void forceD3DBaselineSimd(bool force);
// The record of a device's back buffer (device is one of ours).
FrameRecord d3dBackBufferRecord(IDirect3DDevice9* device);

}  // namespace qvtest
