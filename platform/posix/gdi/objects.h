// Private to platform/posix/gdi: the GDI objects behind the handles, the handle table that
// counts them, and the state of a device context with its coordinate transform.
#pragma once

#include "pixels.h"

#include "../damage.h"

#include "../include/qvwin/gdi.h"
#include "../include/qvwin/kernel.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qvwin::gdi {

// One lock for every GDI call: objects are shared between threads as on Windows.
std::recursive_mutex& gdiMutex();
using Guard = std::lock_guard<std::recursive_mutex>;

enum class Kind : std::uint8_t { dc, bitmap, brush, pen, font, palette };

struct DeviceContext;

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  HGDIOBJ handle = nullptr;
  bool stock = false;
  bool deletePending = false;  // DeleteObject while selected: goes when the last DC lets go
  int references = 0;          // selections in DC states, current and saved
};

// Pixel memory of bitmaps (pixel_memory.cpp). Blocks of bitmap sizes up to kMaxPooledPixels
// go back to a bounded free list per size class when their bitmap goes, so that a bitmap made
// and deleted on every frame reaches the heap only the first time; bigger blocks are mapped on
// their own (huge pages where the kernel allows them) and unmapped at once.
struct PixelDeleter {
  std::size_t capacity = 0;  // bytes of the block, at least what was asked
  void operator()(std::uint8_t* p) const;
};
using PixelMemory = std::unique_ptr<std::uint8_t, PixelDeleter>;
constexpr std::size_t kMaxPooledPixels = std::size_t(2) << 20;
// `bytes` of zeroed memory; null when memory runs out.
PixelMemory takePixelMemory(std::size_t bytes);
// The same, except that a recycled block comes back as its last bitmap left it; `dirty` says
// so (fresh memory is zeroed either way).
PixelMemory takePixelMemory(std::size_t bytes, bool& dirty);

struct Bitmap : Object {
  Bitmap() : Object(Kind::bitmap) {}
  Surface surface;
  PixelMemory memory;
  std::uint8_t* bits = nullptr;  // first byte in memory order (bmBits)
  int stride = 0;                // bytes per row in memory
  bool dibSection = false;
  BITMAPINFOHEADER dibHeader{};  // as the creator described it
  DeviceContext* selectedIn = nullptr;
  // What the pixels hold; for a DIB section only while damageOwned (ownDibSectionDamage).
  Damage damage;
  bool damageOwned = false;
};

struct Brush : Object {
  Brush() : Object(Kind::brush) {}
  LOGBRUSH log{};
};

struct Pen : Object {
  Pen() : Object(Kind::pen) {}
  LOGPEN log{};
};

struct Font : Object {
  Font() : Object(Kind::font) {}
  LOGFONTW log{};
};

struct Palette : Object {
  Palette() : Object(Kind::palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct DcState {
  Bitmap* bitmap = nullptr;  // memory DCs only
  Brush* brush = nullptr;
  Pen* pen = nullptr;
  Font* font = nullptr;
  Palette* palette = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  POINT position{0, 0};  // logical

  // Logical to device, rounded to the nearest pixel.
  POINT toDevice(LONG x, LONG y) const;
  void toDevice(double x, double y, double& dx, double& dy) const;
  POINT toLogical(LONG x, LONG y) const;
  // A logical rectangle given by origin and extent, in device pixels; the far corner is worked
  // out without overflow and extents are kept within an int.
  void toDeviceRect(int x, int y, int w, int h, int& dx, int& dy, int& dw, int& dh) const;
  // A logical length along x (or y) in device pixels, without sign.
  double scaleX() const;
  double scaleY() const;
};

struct DeviceContext : Object {
  DeviceContext() : Object(Kind::dc) {}
  enum class Type { memory, screen, external } type = Type::memory;
  Surface external;  // screen and external DCs draw here
  std::function<void(const RECT&)> changed;
  Damage* damage = nullptr;  // external DCs: what the owner's pixels hold (a window's frame)
  bool hasSystemClip = false;
  RECT systemClip{};  // device coordinates
  DcState state;
  std::vector<DcState> saved;

  // The pixels this DC draws into; null for a memory DC whose bitmap is gone (never the case
  // while the stock bitmap is in place).
  Surface* target();
  // The same without clearing memory that is pending a clear: for a blit destination, which
  // settles it only when the blit does not overwrite every pixel.
  Surface* targetUnsettled();
  // The device rectangle that drawing may touch: the target's bounds and the system clip.
  RECT clipBox();
  // The record of what the target holds, where GDI keeps one: a memory DC's 32-bit bitmap
  // (a DIB section only once its owner took the record), an external surface given one.
  Damage* trackedDamage();
  // Every drawing call ends here with what it may have changed (clipped, may be empty): the
  // target's record notes it and the owner of an external surface hears of it.
  void notify(const RECT& changed);
  // The owner only: for a change the record already describes.
  void tellOwner(const RECT& changed);
};

// ---- The handle table ----------------------------------------------------------------------

// Registers a new object and returns its handle; null when the table cannot grow.
HGDIOBJ registerObject(std::unique_ptr<Object> object);
// The live object of a handle, or null (null, stale or foreign values, stock included).
Object* lookup(HGDIOBJ handle);
template <typename T>
T* lookupAs(HGDIOBJ handle, Kind kind) {
  Object* o = lookup(handle);
  return o && o->kind == kind && !o->deletePending ? static_cast<T*>(o) : nullptr;
}
DeviceContext* lookupDC(HDC hdc);
// A memory DC for CreateCompatibleDC: reused storage when there is some, so that making and
// deleting a DC per frame allocates nothing.
std::unique_ptr<DeviceContext> newDeviceContext();
// A blank bitmap record, reused storage when there is some (as newDeviceContext).
std::unique_ptr<Bitmap> newBitmapRecord();
// Frees the object now (references must be 0) and its handle.
void destroy(Object* object);
// Selection bookkeeping; dropping the last reference of a pending object destroys it.
void addReference(Object* object);
void dropReference(Object* object);
void addStateReferences(const DcState& state);
void dropStateReferences(const DcState& state);
DWORD liveObjectCount();

// Stock objects, made on first use. index as for GetStockObject; null when not a stock index.
Object* stockObject(int index);
Bitmap* stockBitmap();

// ---- Shared helpers ------------------------------------------------------------------------

// Allocates a zeroed bitmap of the given format; null (with the last error set) for bad sizes
// or when memory runs out. Rows top-down. With clearLater, recycled memory is cleared on first
// use instead (Surface::zeroPending): only for bitmaps whose pixels nobody reaches but GDI.
std::unique_ptr<Bitmap> makeBitmap(int width, int height, Format format, bool clearLater = false);
// A DIB section: bottom-up unless topDown.
std::unique_ptr<Bitmap> makeDibSection(int width, int height, Format format, bool topDown,
                                       const std::uint32_t* colours);

// The largest bitmap the layer makes, in bytes: bigger requests fail as on Windows.
constexpr std::int64_t kMaxBitmapBytes = std::int64_t(1) << 30;

// The screen (screen.cpp).
SIZE screenSizeNow();
Surface* screenSurface();

}  // namespace qvwin::gdi
