// PBitmap: loading (LoadImageW, then the OLE picture loader with the placeable-metafile path),
// copying, capturing and drawing.
#include "imaging/PBitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/PFile.h"
#include "imaging/buttonFace.h"
#include "imaging/fitting.h"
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
// or icon drawn on the button face at its own size fitted to bound. Null when that cannot be
// done.
HBITMAP bitmapFromPicture(IPicture* picture, LPCWSTR fileName, SIZE bound, PictureLoad& report) {
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return nullptr;
  HBITMAP result = nullptr;
  HDC previousDC = nullptr;
  OLE_HANDLE selected = 0;
  HBITMAP temporary = nullptr;
  HGDIOBJ memoryPrevious = nullptr;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  SIZE drawnSize{0, 0};
  const bool isBitmap = SUCCEEDED(picture->SelectPicture(memory, &previousDC, &selected));
  bool drawn = isBitmap;
  if (!isBitmap) {
    // A metafile or an icon: drawn into a bitmap of its own size on the button-face colour.
    SHORT type = PICTYPE_UNINITIALIZED;
    if (SUCCEEDED(picture->get_Type(&type)) && type != PICTYPE_BITMAP &&
        pictureHimetricSize(picture, width, height)) {
      HDC screen = GetDC(nullptr);
      const SIZE natural = screen ? himetricToPixels(screen, width, height) : SIZE{0, 0};
      report.stored = natural;
      if (acceptablePictureSize(natural.cx, natural.cy)) {
        drawnSize = fitting::fittedSize(natural, bound);
        temporary = CreateCompatibleBitmap(screen, drawnSize.cx, drawnSize.cy);
      }
      if (screen) ReleaseDC(nullptr, screen);
      if (temporary) memoryPrevious = SelectObject(memory, temporary);
      if (memoryPrevious) {
        HBRUSH face = CreateSolidBrush(buttonFaceColor);
        RECT all{0, 0, drawnSize.cx, drawnSize.cy};
        if (face) {
          FillRect(memory, &all, face);
          DeleteObject(face);
        }
        SetMapMode(memory, MM_HIMETRIC);
        // The picture's own extent scaled as its pixels were: a fitted metafile is played at the
        // fitted size, not drawn large and shrunk.
        const LONG frameWidth = LONG(std::int64_t(width) * drawnSize.cx / natural.cx);
        const LONG frameHeight = LONG(std::int64_t(height) * drawnSize.cy / natural.cy);
        RECT frame{0, 0, frameWidth, -frameHeight};
        drawn = pbitmap::hasMetafileExtension(fileName) &&
                pbitmap::playPlaceableMetafile(fileName, memory, frame);
        if (!drawn)
          drawn = SUCCEEDED(picture->Render(memory, 0, -frameHeight, frameWidth, frameHeight, 0, 0, width,
                                            height, nullptr));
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
    } else if (copy) {
      size = drawnSize;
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
// missing, empty, unreadable or larger than 2 GB file, with the reason when report is given.
HGLOBAL readPictureFile(LPCWSTR fullPath, DWORD& bytes, PictureLoad* report = nullptr) {
  bytes = 0;
  auto fail = [&](LPCWSTR why) -> HGLOBAL {
    if (report) report->failure = why;
    return nullptr;
  };
  PFile file(fullPath, PFile::readOnly);
  if (!file.open()) return fail(TEXT("the file cannot be opened"));
  // OleLoadPicture takes the size as a LONG: larger files cannot be handed over whole.
  const std::uint64_t size = file.getSize();
  if (size == 0) return fail(TEXT("the file is empty"));
  if (size > 0x7FFFFFFF) return fail(TEXT("the file is larger than 2 GB"));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (!block) return fail(TEXT("there is not enough memory to read the file"));
  void* data = GlobalLock(block);
  const bool read = data && file.read(data, static_cast<DWORD>(size)) == size;
  if (data) GlobalUnlock(block);
  if (!read) {
    GlobalFree(block);
    return fail(TEXT("the file cannot be read"));
  }
  bytes = static_cast<DWORD>(size);
  return block;
}

// A bitmap larger than bound replaced by its area average at the fitted size. One that cannot
// be read or replaced is kept at its own size: a large sprite is better than none.
void fitToBound(HBITMAP& bitmap, SIZE bound, PictureLoad& report) {
  BITMAP description{};
  if (!GetObjectW(bitmap, sizeof description, &description)) return;
  const SIZE natural{description.bmWidth, description.bmHeight < 0 ? -description.bmHeight : description.bmHeight};
  if (report.stored.cx <= 0) report.stored = natural;
  report.loaded = natural;
  const SIZE shown = fitting::fittedSize(natural, bound);
  if (shown.cx == natural.cx && shown.cy == natural.cy) return;
  fitting::Pixels pixels;
  if (!fitting::readPixels(bitmap, pixels)) return;
  HBITMAP fitted = fitting::bitmapFromPixels(fitting::areaAverage(pixels, shown));
  if (!fitted) return;
  DeleteObject(bitmap);
  bitmap = fitted;
  report.loaded = shown;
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

enum class PhotoStep { decoded, failed, toPictureLoader };

// The checks made before any decoder reads a file's bytes, then the Imaging Component for the
// formats it takes: the upright, fitted pixels, a failure, or the word that the OLE picture
// loader should read it (its own formats, and a JPEG the Imaging Component refused). Touches
// no GDI object, so it may run on any thread with COM initialised.
PhotoStep decodePhoto(const unsigned char* data, DWORD bytes, SIZE bound, PictureLoad& report,
                      fitting::Pixels& pixels) {
  report.format = pbitmap::pictureFormatName(data, bytes);
  std::int64_t width = 0, height = 0;
  if (pbitmap::headerPictureSize(data, bytes, width, height) && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
    report.stored = SIZE{LONG(width), LONG(height)};
  // A bitmap whose header is cut short has nothing to show, and a decoder handed one may read
  // past its end (Wine's does, and then gives a picture of whatever lay there).
  if (lstrcmpW(report.format, TEXT("BMP")) == 0 && (report.stored.cx <= 0 || report.stored.cy <= 0)) {
    report.failure = TEXT("the file is damaged or cut short");
    return PhotoStep::failed;
  }
  if (!pbitmap::headerSizeAcceptable(data, bytes)) {
    report.failure = TEXT("it has more pixels than the saver decodes");
    return PhotoStep::failed;
  }
  if (pbitmap::pictureRoute(data, bytes) != pbitmap::PictureRoute::imagingComponent)
    return PhotoStep::toPictureLoader;
  if (pbitmap::decodePixelsWithImagingComponent(data, bytes, bound, report, pixels)) return PhotoStep::decoded;
  if (lstrcmpW(report.format, TEXT("JPEG")) == 0) {
    // OleLoadPicture reads JPEG too: a file that the Imaging Component refuses has one more try.
    report.failure = nullptr;
    report.error = S_OK;
    return PhotoStep::toPictureLoader;
  }
  if (lstrcmpW(report.format, TEXT("unknown")) == 0) report.failure = TEXT("it is not a picture the saver reads");
  return PhotoStep::failed;
}

// The pixels as the picture's bitmap; null, with the reason, when GDI cannot make it.
HBITMAP photoBitmap(const fitting::Pixels& pixels, PictureLoad& report) {
  HBITMAP bitmap = fitting::bitmapFromPixels(pixels);
  if (!bitmap) {
    report.loaded = SIZE{0, 0};
    report.failure = TEXT("there is not enough memory for its bitmap");
  }
  return bitmap;
}

// A picture file other than a Windows bitmap, routed by its signature, upright and fitted to
// bound; null when it cannot be loaded or is too large, with the reason in report. COM is
// initialised.
HBITMAP loadPicture(LPCWSTR fullPath, LPCWSTR fileName, SIZE bound, PictureLoad& report) {
  DWORD bytes = 0;
  HGLOBAL block = readPictureFile(fullPath, bytes, &report);
  if (!block) return nullptr;
  const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
  if (!data) {
    GlobalFree(block);
    report.failure = TEXT("the file cannot be read");
    return nullptr;
  }
  fitting::Pixels pixels;
  const PhotoStep step = decodePhoto(data, bytes, bound, report, pixels);
  if (step != PhotoStep::toPictureLoader) {
    GlobalUnlock(block);
    GlobalFree(block);
    return step == PhotoStep::decoded ? photoBitmap(pixels, report) : nullptr;
  }
  GlobalUnlock(block);
  IPicture* picture = nullptr;
  if (!olePictureFromBlock(block, bytes, &picture)) {
    report.failure = TEXT("the file is damaged or cut short");
    return nullptr;
  }
  HBITMAP result = bitmapFromPicture(picture, fileName, bound, report);
  // Released while COM is still initialised, not after.
  picture->Release();
  if (!result) {
    report.failure = TEXT("the picture could not be drawn into a bitmap");
    return nullptr;
  }
  clearUnusedBytes(result);
  fitToBound(result, bound, report);
  return result;
}

}  // namespace

namespace pbitmap {

bool decodePhotoFile(LPCWSTR fileName, SIZE bound, PictureLoad& report, fitting::Pixels& pixels) {
  WCHAR fullPath[MAX_PATH];
  const DWORD length = fileName ? GetFullPathNameW(fileName, MAX_PATH, fullPath, nullptr) : 0;
  if (length == 0 || length >= MAX_PATH) return false;
  DWORD bytes = 0;
  HGLOBAL block = readPictureFile(fullPath, bytes);
  if (!block) return false;
  const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
  PhotoStep step = PhotoStep::toPictureLoader;
  // A Windows bitmap is LoadImageW's, on the thread that makes the sprites.
  if (data && lstrcmpW(pbitmap::pictureFormatName(data, bytes), TEXT("BMP")) != 0) {
    const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
    step = decodePhoto(data, bytes, bound, report, pixels);
    if (comStarted) CoUninitialize();
  }
  if (data) GlobalUnlock(block);
  GlobalFree(block);
  if (step == PhotoStep::toPictureLoader) {
    report = PictureLoad{};
    pixels = fitting::Pixels{};
    return false;
  }
  return true;
}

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

PBitmap::PBitmap(LPCWSTR fileName, DecodedPicture&& decoded) : handle(nullptr), owns(true) {
  if (!decoded.decoded) {
    load(fileName);
    return;
  }
  report = decoded.report;
  if (!report.failure) handle = photoBitmap(decoded.pixels, report);
}

PBitmap* PBitmap::adopting(HBITMAP bitmap) { return new PBitmap(bitmap, true); }

PBitmap::PBitmap(HBITMAP adopted, bool owner) : handle(adopted), owns(owner) {
  if (!adopted) report.failure = TEXT("no bitmap was given");
  report.format = TEXT("bitmap");
  report.stored = report.loaded = getSize();
}

PBitmap::PBitmap(const PBitmap& other) : handle(other.duplicate(nullptr)), owns(true), report(other.report) {}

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
  if (!fileName) {
    report.failure = TEXT("no file is named");
    return;
  }
  const SIZE bound = fitting::screenBound();
  handle = static_cast<HBITMAP>(LoadImageW(nullptr, fileName, IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (handle) {
    report.format = TEXT("BMP");
    clearUnusedBytes(handle);
    fitToBound(handle, bound, report);
    return;
  }
  WCHAR fullPath[MAX_PATH];
  DWORD length = GetFullPathNameW(fileName, MAX_PATH, fullPath, nullptr);
  if (length == 0 || length >= MAX_PATH) {
    report.failure = TEXT("the path is too long");
    return;
  }
  // Only a successful CoInitialize is balanced: a failed one must not be undone.
  const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  handle = loadPicture(fullPath, fileName, bound, report);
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
