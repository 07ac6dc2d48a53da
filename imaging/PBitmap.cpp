// PBitmap: loading (LoadImageW, then the OLE picture loader with the placeable-metafile path),
// copying, capturing and drawing.
#include "imaging/PBitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/PFile.h"
#include "imaging/buttonFace.h"
#include "imaging/pictureFormat.h"
#include "imaging/wicDecoder.h"

namespace {

using pbitmap::acceptablePictureSize;

// A memory DC compatible with another, holding one bitmap until it goes out of scope.
class MemoryDC {
 public:
  MemoryDC(HDC compatibleWith, HBITMAP bitmap) : dc_(CreateCompatibleDC(compatibleWith)) {
    if (dc_ && bitmap) previous_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDC() {
    if (previous_) SelectObject(dc_, previous_);
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  // False when there is no DC or the bitmap could not be selected.
  bool ready() const { return dc_ && previous_; }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// The stretch mode COLORONCOLOR on dc while in scope.
class ColorOnColor {
 public:
  explicit ColorOnColor(HDC dc) : dc_(dc), previous_(SetStretchBltMode(dc, COLORONCOLOR)) {}
  ~ColorOnColor() {
    if (previous_) SetStretchBltMode(dc_, previous_);
  }
  ColorOnColor(const ColorOnColor&) = delete;
  ColorOnColor& operator=(const ColorOnColor&) = delete;

 private:
  HDC dc_;
  int previous_;
};

// A picture size in HIMETRIC converted to pixels on dc under MM_HIMETRIC; dc keeps its mode.
SIZE himetricToPixels(HDC dc, OLE_XSIZE_HIMETRIC width, OLE_YSIZE_HIMETRIC height) {
  int previous = SetMapMode(dc, MM_HIMETRIC);
  POINT p{width, -height};
  BOOL ok = LPtoDP(dc, &p, 1);
  if (previous) SetMapMode(dc, previous);
  return ok ? SIZE{p.x, p.y} : SIZE{0, 0};
}

bool pictureHimetricSize(IPicture* picture, OLE_XSIZE_HIMETRIC& width,
                         OLE_YSIZE_HIMETRIC& height) {
  return SUCCEEDED(picture->get_Width(&width)) && SUCCEEDED(picture->get_Height(&height));
}

// The fourth byte of a 32-bit pixel is not part of its colour, but files and decoders may fill
// it (Wine's JPEG reader writes 0xFF there) and TransparentBlt compares it with the key (Wine's
// onto DIBs, ours onto every bitmap), so nothing would be transparent. Cleared once at load,
// in bands to bound the memory taken.
void clearUnusedBytes(HBITMAP bitmap) {
  BITMAP description{};
  if (!GetObjectW(bitmap, sizeof description, &description) || description.bmBitsPixel != 32)
    return;
  const LONG width = description.bmWidth;
  const LONG height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
  if (width <= 0 || height <= 0) return;
  const LONG band = std::max<LONG>(1, (LONG(1) << 18) / width);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(std::min(band, height)));
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  for (LONG start = 0; start < height; start += band) {
    const UINT lines = UINT(std::min(band, height - start));
    if (GetDIBits(screen, bitmap, UINT(start), lines, pixels.data(), &info, DIB_RGB_COLORS) !=
        int(lines))
      break;
    const std::size_t count = std::size_t(width) * lines;
    bool dirty = false;
    for (std::size_t i = 0; i < count; ++i) dirty |= (pixels[i] >> 24) != 0;
    if (!dirty) continue;
    for (std::size_t i = 0; i < count; ++i) pixels[i] &= 0xFFFFFF;
    SetDIBits(screen, bitmap, UINT(start), lines, pixels.data(), &info, DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, screen);
}

// A loaded picture as a bitmap compatible with the screen: a bitmap picture copied, a metafile
// or icon drawn on the button face at its own size. Null when that cannot be done.
HBITMAP bitmapFromPicture(IPicture* picture, LPCWSTR fileName) {
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return nullptr;
  HBITMAP result = nullptr;
  HDC previousDC = nullptr;
  OLE_HANDLE selected = 0;
  HBITMAP temporary = nullptr;
  HGDIOBJ memoryPrevious = nullptr;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  const bool isBitmap = SUCCEEDED(picture->SelectPicture(memory, &previousDC, &selected));
  bool drawn = isBitmap;
  if (!isBitmap) {
    // A metafile or an icon: drawn into a bitmap of its own size on the button-face colour.
    SHORT type = PICTYPE_UNINITIALIZED;
    if (SUCCEEDED(picture->get_Type(&type)) && type != PICTYPE_BITMAP &&
        pictureHimetricSize(picture, width, height)) {
      HDC screen = GetDC(nullptr);
      SIZE pixels = screen ? himetricToPixels(screen, width, height) : SIZE{0, 0};
      if (acceptablePictureSize(pixels.cx, pixels.cy))
        temporary = CreateCompatibleBitmap(screen, pixels.cx, pixels.cy);
      if (screen) ReleaseDC(nullptr, screen);
      if (temporary) memoryPrevious = SelectObject(memory, temporary);
      if (memoryPrevious) {
        HBRUSH face = CreateSolidBrush(buttonFaceColor);
        RECT all{0, 0, pixels.cx, pixels.cy};
        if (face) {
          FillRect(memory, &all, face);
          DeleteObject(face);
        }
        SetMapMode(memory, MM_HIMETRIC);
        RECT frame{0, 0, width, -height};
        drawn = pbitmap::hasMetafileExtension(fileName) &&
                pbitmap::playPlaceableMetafile(fileName, memory, frame);
        if (!drawn)
          drawn = SUCCEEDED(picture->Render(memory, 0, -height, width, height, 0, 0, width, height,
                                            nullptr));
      }
    }
  }
  if (drawn) {
    HDC copy = CreateCompatibleDC(memory);
    SIZE size{0, 0};
    if (copy && isBitmap) {
      OLE_HANDLE handle = 0;
      BITMAP description{};
      if (SUCCEEDED(picture->get_Handle(&handle)) &&
          GetObjectW(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), sizeof description,
                     &description))
        size = SIZE{description.bmWidth, description.bmHeight};
    } else if (copy && pictureHimetricSize(picture, width, height)) {
      size = himetricToPixels(copy, width, height);
    }
    if (copy && acceptablePictureSize(size.cx, size.cy)) {
      result = CreateCompatibleBitmap(memory, size.cx, size.cy);
      HGDIOBJ copyPrevious = result ? SelectObject(copy, result) : nullptr;
      if (copyPrevious) {
        SetMapMode(memory, MM_TEXT);
        SetMapMode(copy, MM_TEXT);
        BOOL copied = BitBlt(copy, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        SelectObject(copy, copyPrevious);
        if (!copied) {
          DeleteObject(result);
          result = nullptr;
        }
      } else if (result) {
        DeleteObject(result);
        result = nullptr;
      }
    }
    if (copy) DeleteDC(copy);
  }
  if (temporary) {
    if (memoryPrevious) SelectObject(memory, memoryPrevious);
    DeleteObject(temporary);
  } else if (isBitmap) {
    picture->SelectPicture(previousDC, nullptr, nullptr);
  }
  DeleteDC(memory);
  return result;
}

// The whole file in a movable global block (the caller frees it) and its size; null for a
// missing, empty, unreadable or larger than 2 GB file.
HGLOBAL readPictureFile(LPCWSTR fullPath, DWORD& bytes) {
  bytes = 0;
  PFile file(fullPath, PFile::readOnly);
  if (!file.open()) return nullptr;
  // OleLoadPicture takes the size as a LONG: larger files cannot be handed over whole.
  const std::uint64_t size = file.getSize();
  if (size == 0 || size > 0x7FFFFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (!block) return nullptr;
  void* data = GlobalLock(block);
  const bool read = data && file.read(data, static_cast<DWORD>(size)) == size;
  if (data) GlobalUnlock(block);
  if (!read) {
    GlobalFree(block);
    return nullptr;
  }
  bytes = static_cast<DWORD>(size);
  return block;
}

// OleLoadPicture over a stream that takes the block (freed in every case).
bool olePictureFromBlock(HGLOBAL block, DWORD bytes, IPicture** picture) {
  *picture = nullptr;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);  // the stream did not take it
    return false;
  }
  HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture));
  stream->Release();
  if (FAILED(hr) || !*picture) {
    if (*picture) (*picture)->Release();
    *picture = nullptr;
    return false;
  }
  return true;
}

// A picture file other than a Windows bitmap, routed by its signature; null when it cannot be
// loaded or is too large. COM is initialised.
HBITMAP loadPicture(LPCWSTR fullPath, LPCWSTR fileName) {
  DWORD bytes = 0;
  HGLOBAL block = readPictureFile(fullPath, bytes);
  if (!block) return nullptr;
  const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
  if (!data || !pbitmap::headerSizeAcceptable(data, bytes)) {
    if (data) GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
#ifdef _WIN32
  // On Linux the platform's picture loader reads these formats as well, so they take the OLE
  // path there.
  if (pbitmap::pictureRoute(data, bytes) == pbitmap::PictureRoute::imagingComponent) {
    HBITMAP decoded = pbitmap::decodeWithImagingComponent(data, bytes);
    GlobalUnlock(block);
    GlobalFree(block);
    return decoded;
  }
#endif
  GlobalUnlock(block);
  IPicture* picture = nullptr;
  if (!olePictureFromBlock(block, bytes, &picture)) return nullptr;
  HBITMAP result = bitmapFromPicture(picture, fileName);
  if (result) clearUnusedBytes(result);
  // Released while COM is still initialised, not after.
  picture->Release();
  return result;
}

}  // namespace

namespace pbitmap {

bool hasMetafileExtension(LPCWSTR fileName) {
  if (!fileName) return false;
  int length = lstrlenW(fileName);
  return length >= 4 && lstrcmpiW(fileName + length - 4, TEXT(".wmf")) == 0;
}

bool loadPictureFile(LPCWSTR fullPath, IPicture** picture) {
  *picture = nullptr;
  DWORD bytes = 0;
  HGLOBAL block = readPictureFile(fullPath, bytes);
  if (!block) return false;
  const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
  const bool acceptable = data && headerSizeAcceptable(data, bytes);
  if (data) GlobalUnlock(block);
  if (!acceptable) {
    GlobalFree(block);
    return false;
  }
  return olePictureFromBlock(block, bytes, picture);
}

bool playPlaceableMetafile(LPCWSTR fileName, HDC dc, const RECT& rect) {
  PFile file(fileName, PFile::readOnly);
  if (!file.open()) return false;
  const std::uint64_t size = file.getSize();
  if (size < 22 || size > 0x7FFFFFFF) return false;
  unsigned char header[22];
  if (file.read(header, sizeof header) != sizeof header) return false;
  auto word = [&](int offset) { return WORD(header[offset] | header[offset + 1] << 8); };
  const DWORD key = DWORD(word(0)) | DWORD(word(2)) << 16;
  WORD checksum = 0;
  for (int offset = 0; offset < 20; offset += 2) checksum ^= word(offset);
  if (key != 0x9AC6CDD7 || checksum != word(20)) return false;
  const UINT count = static_cast<UINT>(size - 22);
  BYTE* records = new BYTE[count ? count : 1];
  bool played = false;
  if (file.read(records, count) == count) {
    HENHMETAFILE metafile = SetWinMetaFileBits(count, records, dc, nullptr);
    if (metafile) {
      PlayEnhMetaFile(dc, metafile, &rect);
      DeleteEnhMetaFile(metafile);
      played = true;
    }
  }
  delete[] records;
  return played;
}

}  // namespace pbitmap

PBitmap::PBitmap(LPCWSTR fileName) : handle(nullptr), owns(true) { load(fileName); }

PBitmap::PBitmap(const PBitmap& other) : handle(other.duplicate(nullptr)), owns(true) {}

PBitmap::PBitmap(HDC dc, const POINT& origin, const SIZE& size) : handle(nullptr), owns(true) {
  if (size.cx <= 0 || size.cy <= 0) return;
  handle = CreateCompatibleBitmap(dc, size.cx, size.cy);
  if (!handle) return;
  bool copied;
  {
    MemoryDC capture(dc, handle);
    copied = capture.ready() &&
             BitBlt(capture.get(), 0, 0, size.cx, size.cy, dc, origin.x, origin.y, SRCCOPY);
  }
  if (!copied) {
    DeleteObject(handle);
    handle = nullptr;
  }
}

PBitmap::~PBitmap() {
  if (owns && handle) DeleteObject(handle);
}

void PBitmap::load(LPCWSTR fileName) {
  if (!fileName) return;
  handle = static_cast<HBITMAP>(LoadImageW(nullptr, fileName, IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (handle) {
    clearUnusedBytes(handle);
    return;
  }
  WCHAR fullPath[MAX_PATH];
  DWORD length = GetFullPathNameW(fileName, MAX_PATH, fullPath, nullptr);
  if (length == 0 || length >= MAX_PATH) return;
  // Only a successful CoInitialize is balanced: a failed one must not be undone.
  const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  handle = loadPicture(fullPath, fileName);
  if (comStarted) CoUninitialize();
}

SIZE PBitmap::getSize() const {
  BITMAP description{};
  if (!handle || !GetObjectW(handle, sizeof description, &description)) return SIZE{0, 0};
  return SIZE{description.bmWidth, description.bmHeight};
}

HBITMAP PBitmap::duplicate(HDC reference) const {
  if (!handle) return nullptr;
  BITMAP description{};
  if (!GetObjectW(handle, sizeof description, &description)) return nullptr;
  HDC dc = reference ? reference : GetDC(nullptr);
  HPALETTE previousPalette = nullptr;
  if (dc) {
    previousPalette =
        SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(dc);
  }
  HBITMAP copy = nullptr;
  {
    MemoryDC source(dc, handle);
    if (dc) {
      copy = CreateCompatibleBitmap(dc, description.bmWidth, description.bmHeight);
    } else {
      // The source's bits are in its own row order: the copy starts blank and is filled by
      // the blit like the other.
      BITMAP blank = description;
      blank.bmBits = nullptr;
      copy = CreateBitmapIndirect(&blank);
    }
    bool copied = false;
    if (copy) {
      MemoryDC target(dc, copy);
      copied = source.ready() && target.ready() &&
               BitBlt(target.get(), 0, 0, description.bmWidth, description.bmHeight,
                      source.get(), 0, 0, SRCCOPY);
    }
    if (copy && !copied) {
      DeleteObject(copy);
      copy = nullptr;
    }
  }
  if (dc) {
    if (previousPalette) SelectPalette(dc, previousPalette, FALSE);
    if (!reference) ReleaseDC(nullptr, dc);
  }
  return copy;
}

bool PBitmap::draw(HDC dc, const POINT& at) const {
  if (!handle) return false;
  MemoryDC source(dc, handle);
  if (!source.ready()) return false;
  SIZE size = getSize();
  return BitBlt(dc, at.x, at.y, size.cx, size.cy, source.get(), 0, 0, SRCCOPY) != FALSE;
}

bool PBitmap::drawStretched(HDC dc, const POINT& at, const SIZE& size) const {
  if (!handle) return false;
  SIZE natural = getSize();
  if (size.cx == natural.cx && size.cy == natural.cy) return draw(dc, at);
  MemoryDC source(dc, handle);
  if (!source.ready()) return false;
  ColorOnColor mode(dc);
  return StretchBlt(dc, at.x, at.y, size.cx, size.cy, source.get(), 0, 0, natural.cx,
                    natural.cy, SRCCOPY) != FALSE;
}

bool PBitmap::drawRect(HDC dc, const RECT& dst, const RECT& src) const {
  if (!handle) return false;
  MemoryDC source(dc, handle);
  if (!source.ready()) return false;
  const LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const LONG sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw == sw && dh == sh)
    return BitBlt(dc, dst.left, dst.top, dw, dh, source.get(), src.left, src.top, SRCCOPY) !=
           FALSE;
  ColorOnColor mode(dc);
  return StretchBlt(dc, dst.left, dst.top, dw, dh, source.get(), src.left, src.top, sw, sh,
                    SRCCOPY) != FALSE;
}

bool PBitmap::tile(HDC dc, const RECT& area) const {
  if (!handle) return false;
  MemoryDC source(dc, handle);
  if (!source.ready()) return false;
  SIZE size = getSize();
  // A bitmap without extent would never advance.
  if (size.cx <= 0 || size.cy <= 0) return false;
  // 64-bit steps: an area that reaches the end of the coordinate range must not overflow.
  for (std::int64_t y = area.top; y < area.bottom; y += size.cy)
    for (std::int64_t x = area.left; x < area.right; x += size.cx)
      if (!BitBlt(dc, int(x), int(y), size.cx, size.cy, source.get(), 0, 0, SRCCOPY))
        return false;
  return true;
}
