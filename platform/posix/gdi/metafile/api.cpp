// The metafile calls: metafiles made from their bytes, kept behind handles, and played into
// DCs through playback and GDI's own calls.
#include "outputs.h"
#include "../gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace qvwin::metafile {

namespace {

struct Metafile {
  bool enhanced = false;
  std::vector<unsigned char> bytes;
  std::size_t objectSlots = 0;
  // Enhanced metafiles: the picture in pixels of the reference device, its resolution, and
  // for a converted Windows metafile the reference surface its window was mapped onto.
  bool converted = false;
  double frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
  double pixelsPerInchX = 96, pixelsPerInchY = 96;
  SIZE surface{};
};

// Handles are small numbers, as GDI's are, so that they fit an OLE_HANDLE; the high bits tell
// the two kinds apart and from GDI's objects.
constexpr std::uintptr_t kWindowsTag = 0x70000000, kEnhancedTag = 0x60000000;
constexpr std::size_t kMaxHandles = 0x000FFFFF;

struct Table {
  std::mutex mutex;
  std::vector<std::shared_ptr<Metafile>> slots;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be used during exit
  return *t;
}

void* add(std::shared_ptr<Metafile> m) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::size_t index = 0;
  while (index < t.slots.size() && t.slots[index]) ++index;
  if (index >= kMaxHandles) return nullptr;
  if (index == t.slots.size()) t.slots.emplace_back();
  const bool enhanced = m->enhanced;
  t.slots[index] = std::move(m);
  return reinterpret_cast<void*>((enhanced ? kEnhancedTag : kWindowsTag) | ((index + 1) << 8));
}

std::shared_ptr<Metafile> find(const void* handle, bool enhanced) {
  const auto v = reinterpret_cast<std::uintptr_t>(handle);
  if ((v & 0xF0000000u) != (enhanced ? kEnhancedTag : kWindowsTag) || (v & 0xFF)) return nullptr;
  const std::size_t index = ((v & 0x0FFFFFFFu) >> 8) - 1;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (index >= t.slots.size() || !t.slots[index] || t.slots[index]->enhanced != enhanced)
    return nullptr;
  return t.slots[index];
}

bool removeHandle(const void* handle, bool enhanced) {
  if (!find(handle, enhanced)) return false;
  const auto v = reinterpret_cast<std::uintptr_t>(handle);
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.slots[((v & 0x0FFFFFFFu) >> 8) - 1].reset();
  return true;
}

std::vector<unsigned char> copyOf(const BYTE* data, UINT size) {
  std::vector<unsigned char> out;
  if (data && size) out.assign(data, data + size);
  return out;
}

SIZE surfaceOf(HDC reference) {
  HDC dc = reference ? reference : GetDC(nullptr);
  SIZE s{dc ? GetDeviceCaps(dc, HORZRES) : 0, dc ? GetDeviceCaps(dc, VERTRES) : 0};
  if (!reference && dc) ReleaseDC(nullptr, dc);
  if (s.cx <= 0 || s.cy <= 0) s = SIZE{1920, 1080};
  return s;
}

// The mapping a converted Windows metafile starts with: its window onto the whole surface.
Mapping surfaceMapping(SIZE surface) {
  Mapping m;
  m.mode = MM_ANISOTROPIC;
  m.windowExtX = m.viewportExtX = surface.cx;
  m.windowExtY = m.viewportExtY = surface.cy;
  return m;
}

// Default attributes of a fresh DC, as playback of an enhanced metafile starts with them.
Attributes defaultAttributes() {
  HDC dc = CreateCompatibleDC(nullptr);
  Attributes a = dc ? GdiOutput::startingAttributes(dc) : Attributes{};
  if (dc) DeleteDC(dc);
  return a;
}

using qvwin::gdi::DeviceUnits;

// The pixels a DC can draw on: its bitmap's for a memory DC, the screen's otherwise.
RECT drawableArea(HDC dc) {
  BITMAP b{};
  if (GetObjectType(dc) == OBJ_MEMDC && GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof b, &b))
    return RECT{0, 0, b.bmWidth, b.bmHeight};
  return RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
}

}  // namespace

}  // namespace qvwin::metafile

using namespace qvwin::metafile;

HMETAFILE WINAPI SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData) {
  auto m = std::make_shared<Metafile>();
  m->bytes = copyOf(lpData, cbBuffer);
  if (!validWindowsMetafile(m->bytes, m->objectSlots)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return static_cast<HMETAFILE>(add(std::move(m)));
}

BOOL WINAPI DeleteMetaFile(HMETAFILE hmf) {
  if (removeHandle(hmf, false)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL WINAPI PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  std::shared_ptr<Metafile> m = find(hmf, false);
  if (!m || !GetObjectType(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The records act on the DC's own mapping and attributes, in copies: the DC is left as it
  // was, its pixels aside.
  Start start;
  start.mapping.mode = GetMapMode(hdc);
  POINT wo{}, vo{};
  SIZE we{1, 1}, ve{1, 1};
  GetWindowOrgEx(hdc, &wo);
  GetWindowExtEx(hdc, &we);
  GetViewportOrgEx(hdc, &vo);
  GetViewportExtEx(hdc, &ve);
  start.mapping.windowOrgX = wo.x;
  start.mapping.windowOrgY = wo.y;
  start.mapping.windowExtX = we.cx;
  start.mapping.windowExtY = we.cy;
  start.mapping.viewportOrgX = vo.x;
  start.mapping.viewportOrgY = vo.y;
  start.mapping.viewportExtX = ve.cx;
  start.mapping.viewportExtY = ve.cy;
  start.attributes = GdiOutput::startingAttributes(hdc);
  start.objectSlots = m->objectSlots;
  DeviceUnits device(hdc);
  if (!device.ok()) return FALSE;
  GdiOutput output(hdc, POINT{0, 0});
  Playback playback(output, start);
  playWindowsMetafile(m->bytes, playback);
  return TRUE;
}

HENHMETAFILE WINAPI SetWinMetaFileBits(UINT nSize, const BYTE* lpMeta16Data, HDC hdcRef,
                                       const METAFILEPICT* lpMFP) {
  auto m = std::make_shared<Metafile>();
  m->bytes = copyOf(lpMeta16Data, nSize);
  if (!validWindowsMetafile(m->bytes, m->objectSlots)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  m->enhanced = true;
  m->converted = true;
  m->surface = surfaceOf(hdcRef);
  m->frameRight = m->surface.cx;
  m->frameBottom = m->surface.cy;
  const bool windowIsPicture =
      lpMFP && (lpMFP->mm == MM_ANISOTROPIC || lpMFP->mm == MM_ISOTROPIC);
  if (!windowIsPicture) {
    // The picture is what the records draw: its bounds, measured by playing them.
    Start start;
    start.mapping = surfaceMapping(m->surface);
    start.attributes = defaultAttributes();
    start.objectSlots = m->objectSlots;
    BoundsOutput bounds;
    Playback measure(bounds, start);
    playWindowsMetafile(m->bytes, measure);
    // Only what lies on the surface is part of the picture: drawing past the window (a
    // background that a clip rectangle trims, say) does not make it larger.
    const RECT& b = bounds.bounds();
    const RECT onSurface{std::max<LONG>(b.left, 0), std::max<LONG>(b.top, 0),
                         std::min<LONG>(b.right, m->surface.cx),
                         std::min<LONG>(b.bottom, m->surface.cy)};
    if (bounds.any() && onSurface.right > onSurface.left && onSurface.bottom > onSurface.top) {
      m->frameLeft = onSurface.left;
      m->frameTop = onSurface.top;
      m->frameRight = onSurface.right;
      m->frameBottom = onSurface.bottom;
    }
  }
  return static_cast<HENHMETAFILE>(add(std::move(m)));
}

HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  auto m = std::make_shared<Metafile>();
  m->bytes = copyOf(pb, nSize);
  EnhancedHeader header;
  if (!validEnhancedMetafile(m->bytes, header)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  m->enhanced = true;
  m->objectSlots = header.objectSlots;
  // Without a usable size in millimetres the reference device is taken to be at 96 dpi.
  if (header.device.cx > 0 && header.millimetres.cx > 0)
    m->pixelsPerInchX = 25.4 * header.device.cx / header.millimetres.cx;
  if (header.device.cy > 0 && header.millimetres.cy > 0)
    m->pixelsPerInchY = 25.4 * header.device.cy / header.millimetres.cy;
  // The frame is in 0.01 mm.
  m->frameLeft = header.frame.left * m->pixelsPerInchX / 2540.0;
  m->frameTop = header.frame.top * m->pixelsPerInchY / 2540.0;
  m->frameRight = header.frame.right * m->pixelsPerInchX / 2540.0;
  m->frameBottom = header.frame.bottom * m->pixelsPerInchY / 2540.0;
  return static_cast<HENHMETAFILE>(add(std::move(m)));
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf) {
  if (removeHandle(hmf, true)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  std::shared_ptr<Metafile> m = find(hmf, true);
  if (!m || !lprect || !GetObjectType(hdc)) {
    SetLastError(!lprect ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The frame goes onto the rectangle's corners in device pixels.
  POINT corners[2] = {{lprect->left, lprect->top}, {lprect->right, lprect->bottom}};
  if (!LPtoDP(hdc, corners, 2)) return FALSE;
  const double frameW = m->frameRight - m->frameLeft, frameH = m->frameBottom - m->frameTop;
  if (frameW == 0 || frameH == 0) return TRUE;
  Placement placement;
  placement.scaleX = (corners[1].x - corners[0].x) / frameW;
  placement.scaleY = (corners[1].y - corners[0].y) / frameH;
  placement.offsetX = corners[0].x - m->frameLeft * placement.scaleX;
  placement.offsetY = corners[0].y - m->frameTop * placement.scaleY;
  // The picture is clipped to the rectangle: it is drawn into a copy of that part of the DC,
  // which then goes back.
  const RECT area = drawableArea(hdc);
  RECT clip{std::max(std::min(corners[0].x, corners[1].x), area.left),
            std::max(std::min(corners[0].y, corners[1].y), area.top),
            std::min(std::max(corners[0].x, corners[1].x), area.right),
            std::min(std::max(corners[0].y, corners[1].y), area.bottom)};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return TRUE;
  const int w = clip.right - clip.left, h = clip.bottom - clip.top;
  HDC copy = CreateCompatibleDC(hdc);
  HBITMAP pixels = copy ? CreateCompatibleBitmap(hdc, w, h) : nullptr;
  HGDIOBJ previous = pixels ? SelectObject(copy, pixels) : nullptr;
  BOOL done = FALSE;
  if (previous) {
    DeviceUnits device(hdc);
    BitBlt(copy, 0, 0, w, h, hdc, clip.left, clip.top, SRCCOPY);
    Start start;
    start.placement = placement;
    start.objectSlots = m->objectSlots;
    start.area = clip;
    start.attributes = GdiOutput::startingAttributes(copy);
    if (m->converted) {
      start.mapping = surfaceMapping(m->surface);
    } else {
      start.mapping.pixelsPerInchX = m->pixelsPerInchX;
      start.mapping.pixelsPerInchY = m->pixelsPerInchY;
    }
    {
      GdiOutput output(copy, POINT{clip.left, clip.top});
      Playback playback(output, start);
      if (m->converted)
        playWindowsMetafile(m->bytes, playback);
      else
        playEnhancedMetafile(m->bytes, playback);
    }
    done = BitBlt(hdc, clip.left, clip.top, w, h, copy, 0, 0, SRCCOPY);
    SelectObject(copy, previous);
  }
  if (pixels) DeleteObject(pixels);
  if (copy) DeleteDC(copy);
  return done;
}
