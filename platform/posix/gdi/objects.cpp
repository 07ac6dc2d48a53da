// The handle table, object counting and deferred deletion, and the object queries
// (DeleteObject, GetObjectW, GetObjectType, GetGuiResources).
#include "objects.h"

#include <cstring>

namespace qvwin::gdi {

namespace {

// Maps handle values to owned objects through one process-wide slot table. registerObject puts an
// object in a free slot and builds its handle from slot number and generation; lookup reverses
// that and rejects stale values. Objects selected into DC states carry a reference count, so
// DeleteObject either calls destroy at once or leaves that to the dropReference that reaches zero.
// The exported functions here take gdiMutex before touching the table; the internal helpers take
// no lock and rely on their caller holding it.
struct Slot {
  std::unique_ptr<Object> object;
  std::uint16_t generation = 0;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
  DWORD counted = 0;
  std::vector<std::unique_ptr<DeviceContext>> dcPool;
  std::vector<std::unique_ptr<Bitmap>> bitmapPool;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: objects may outlive static destruction
  return *t;
}

constexpr unsigned kGenerationBits = 16;
constexpr std::size_t kDcPoolLimit = 64;
constexpr std::size_t kBitmapPoolLimit = 64;

// Slot 0 with generation 1 gives 0x10001. Adding one to the index keeps every handle nonzero, so
// none equals null.
HGDIOBJ handleFor(std::uint32_t index, std::uint16_t generation) {
  return reinterpret_cast<HGDIOBJ>((std::uintptr_t(index) + 1) << kGenerationBits | generation);
}

Slot* slotFor(HGDIOBJ handle) {
  std::uintptr_t v = reinterpret_cast<std::uintptr_t>(handle);
  std::uintptr_t index = (v >> kGenerationBits);
  // Values below 0x10000 carry no slot number; without this test the decrement would wrap around.
  if (index == 0) return nullptr;
  --index;
  Table& t = table();
  if (index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  // A freed slot has no object, and a reused one has moved to another generation, so an old handle
  // fails either way.
  if (!s.object || s.generation != std::uint16_t(v & 0xFFFF)) return nullptr;
  return &s;
}

}  // namespace

std::recursive_mutex& gdiMutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

HGDIOBJ registerObject(std::unique_ptr<Object> object) {
  Table& t = table();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= (std::size_t(1) << 31)) return nullptr;
    t.slots.emplace_back();
    index = std::uint32_t(t.slots.size() - 1);
  }
  Slot& s = t.slots[index];
  // The generation survives in the slot between objects and skips 0 when it wraps, so 65535 is
  // followed by 1.
  if (++s.generation == 0) s.generation = 1;
  HGDIOBJ h = handleFor(index, s.generation);
  object->handle = h;
  // Read once here and again in destroy, so `stock` must be set before registration and stay
  // unchanged, or the count drifts.
  if (!object->stock) ++t.counted;
  s.object = std::move(object);
  return h;
}

Object* lookup(HGDIOBJ handle) {
  Slot* s = slotFor(handle);
  return s ? s->object.get() : nullptr;
}

DeviceContext* lookupDC(HDC hdc) { return lookupAs<DeviceContext>(hdc, Kind::dc); }

std::unique_ptr<DeviceContext> newDeviceContext() {
  Table& t = table();
  if (t.dcPool.empty()) return std::make_unique<DeviceContext>();
  std::unique_ptr<DeviceContext> dc = std::move(t.dcPool.back());
  t.dcPool.pop_back();
  return dc;
}

std::unique_ptr<Bitmap> newBitmapRecord() {
  Table& t = table();
  if (t.bitmapPool.empty()) return std::make_unique<Bitmap>();
  std::unique_ptr<Bitmap> b = std::move(t.bitmapPool.back());
  t.bitmapPool.pop_back();
  return b;
}

// Retires the handle first, then recycles a DC or bitmap into its pool while there is room;
// anything else is freed when `owned` goes out of scope. The caller's pointer must not be used
// afterwards.
void destroy(Object* object) {
  Slot* s = slotFor(object->handle);
  if (!s) return;
  Table& t = table();
  std::unique_ptr<Object> owned = std::move(s->object);
  t.free.push_back(
      std::uint32_t((reinterpret_cast<std::uintptr_t>(object->handle) >> kGenerationBits) - 1));
  if (!owned->stock) --t.counted;
  if (owned->kind == Kind::dc && t.dcPool.size() < kDcPoolLimit) {
    auto* dc = static_cast<DeviceContext*>(owned.release());
    // This only blanks the pointers. References held by the current and saved states have to be
    // dropped beforehand through dropStateReferences, or those objects never reach zero.
    dc->state = DcState{};
    dc->saved.clear();
    dc->changed = nullptr;
    dc->damage = nullptr;
    dc->external = Surface{};
    dc->hasSystemClip = false;
    dc->deletePending = false;
    dc->references = 0;
    dc->handle = nullptr;
    t.dcPool.emplace_back(dc);
  } else if (owned->kind == Kind::bitmap && t.bitmapPool.size() < kBitmapPoolLimit) {
    auto* b = static_cast<Bitmap*>(owned.release());
    b->memory.reset();  // the pixels go back to their own free list
    b->surface = Surface{};
    b->bits = nullptr;
    b->stride = 0;
    b->dibSection = false;
    b->dibHeader = BITMAPINFOHEADER{};
    b->selectedIn = nullptr;
    b->deletePending = false;
    b->references = 0;
    b->handle = nullptr;
    t.bitmapPool.emplace_back(b);
  }
}

void addReference(Object* object) {
  if (object) ++object->references;
}

// May destroy the object, so the caller must not touch the pointer again unless it holds another
// reference.
void dropReference(Object* object) {
  if (!object) return;
  if (--object->references == 0 && object->deletePending) destroy(object);
}

void addStateReferences(const DcState& s) {
  addReference(s.bitmap);
  addReference(s.brush);
  addReference(s.pen);
  addReference(s.font);
  addReference(s.palette);
}

void dropStateReferences(const DcState& s) {
  // Has to precede dropReference, which may destroy the bitmap. A bitmap held by a current and one
  // saved state has two references: the first drop keeps selectedIn, the second clears it.
  if (s.bitmap && s.bitmap->references == 1) s.bitmap->selectedIn = nullptr;
  dropReference(s.bitmap);
  dropReference(s.brush);
  dropReference(s.pen);
  dropReference(s.font);
  dropReference(s.palette);
}

DWORD liveObjectCount() { return table().counted; }

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  Guard guard(gdiMutex());
  Object* o = lookup(ho);
  if (!o || o->kind == Kind::dc || o->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->references > 0) {
    // The handle still resolves through lookup and still counts as live, but lookupAs refuses it
    // and a second DeleteObject fails.
    o->deletePending = true;
    return TRUE;
  }
  destroy(o);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Guard guard(gdiMutex());
  Object* o = lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::dc:
      return static_cast<DeviceContext*>(o)->type == DeviceContext::Type::memory ? OBJ_MEMDC
                                                                                 : OBJ_DC;
    case Kind::bitmap:
      return OBJ_BITMAP;
    case Kind::brush:
      return OBJ_BRUSH;
    case Kind::pen:
      return OBJ_PEN;
    case Kind::font:
      return OBJ_FONT;
    case Kind::palette:
      return OBJ_PAL;
  }
  return 0;
}

namespace {

// DIB section rows round up to 4 bytes, other bitmaps to 2: a 1-bit row 33 pixels wide takes 8
// bytes or 6. The 64-bit product keeps wide 32-bit rows from overflowing before the division.
LONG widthBytes(const Bitmap& b) {
  int bits = b.surface.oneBit() ? 1 : 32;
  if (b.dibSection) return LONG(((std::int64_t(b.surface.width) * bits + 31) / 32) * 4);
  return LONG(((std::int64_t(b.surface.width) * bits + 15) / 16) * 2);
}

BITMAP describe(const Bitmap& b) {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = b.surface.width;
  bm.bmHeight = b.surface.height;
  bm.bmWidthBytes = widthBytes(b);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = WORD(b.surface.oneBit() ? 1 : 32);
  bm.bmBits = b.dibSection ? b.bits : nullptr;
  return bm;
}

// A null buffer asks for the size; one that is too small gets 0 and stays untouched, with no last
// error set.
template <typename T>
int copyOut(const T& value, int c, LPVOID pv) {
  if (!pv) return int(sizeof(T));
  if (c < int(sizeof(T))) return 0;
  std::memcpy(pv, &value, sizeof(T));
  return int(sizeof(T));
}

}  // namespace

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  Guard guard(gdiMutex());
  Object* o = lookup(h);
  if (!o || o->kind == Kind::dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // With a null or smaller buffer a DIB section is answered as a plain BITMAP, so the size
      // query reports sizeof(BITMAP).
      if (b->dibSection && pv && c >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = describe(*b);
        ds.dsBmih = b->dibHeader;
        // Replaces whatever size the creator's header gave with the one the real row stride
        // yields.
        ds.dsBmih.biSizeImage = DWORD(std::int64_t(b->stride) * b->surface.height);
        if (b->dibHeader.biCompression == BI_BITFIELDS) {
          ds.dsBitfields[0] = 0xFF0000;
          ds.dsBitfields[1] = 0x00FF00;
          ds.dsBitfields[2] = 0x0000FF;
        }
        std::memcpy(pv, &ds, sizeof ds);
        return int(sizeof ds);
      }
      return copyOut(describe(*b), c, pv);
    }
    case Kind::brush:
      return copyOut(static_cast<Brush*>(o)->log, c, pv);
    case Kind::pen:
      return copyOut(static_cast<Pen*>(o)->log, c, pv);
    case Kind::font:
      return copyOut(static_cast<Font*>(o)->log, c, pv);
    case Kind::palette:
      // Yields just the number of entries as a WORD, not the colours.
      return copyOut(WORD(static_cast<Palette*>(o)->entries.size()), c, pv);
    case Kind::dc:
      break;
  }
  return 0;
}

DWORD WINAPI GetGuiResources(HANDLE hProcess, DWORD uiFlags) {
  // Compares with the constant pseudo handle, so any other handle value is refused.
  if (hProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (uiFlags != GR_GDIOBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard guard(gdiMutex());
  return liveObjectCount();
}
