// PTraspBitmap: the TransparentBlt path and the mask path of the transparent drawing.
#include "imaging/PTraspBitmap.h"

#include "files/paths.h"

namespace {

// Draws a bitmap at the object's position, leaving out pixels that match its top-left pixel.
// Windows 95, 98 and Me take the mask route, other systems TransparentBlt. The mask route works on
// a copy of the image, merges the captured background into it and copies the finished rectangle
// back, so the original image is not altered. The helpers pair each memory DC with the object it
// displaced, which must be restored before the DC is deleted.
bool bitmapSize(HBITMAP bitmap, LONG& width, LONG& height) {
  BITMAP description{};
  if (!bitmap || !GetObjectW(bitmap, sizeof description, &description)) return false;
  width = description.bmWidth;
  height = description.bmHeight;
  return true;
}

// Selects bitmap into the new memory DC dc; the caller restores and deletes.
struct Selection {
  HDC dc;
  HGDIOBJ previous;
};

// A null previous means the bitmap is not selected, though dc may still exist, so callers test
// previous before drawing and call release either way.
Selection selectInto(HDC compatibleWith, HBITMAP bitmap) {
  HDC dc = CreateCompatibleDC(compatibleWith);
  HGDIOBJ previous = dc && bitmap ? SelectObject(dc, bitmap) : nullptr;
  return Selection{dc, previous};
}

void release(const Selection& s) {
  if (!s.dc) return;
  if (s.previous) SelectObject(s.dc, s.previous);
  DeleteDC(s.dc);
}

}  // namespace

PTraspBitmap::PTraspBitmap(PBitmap* bitmap, const POINT& at, bool ownsBitmap)
    : PTraspBitmapBase(at), bitmap(bitmap), ownsBitmap(ownsBitmap) {}

PTraspBitmap::~PTraspBitmap() {
  if (ownsBitmap && bitmap) delete bitmap;
}

void PTraspBitmap::draw(HDC dc) {
  if (bitmap && bitmap->handle) drawTransparent(dc, *bitmap);
}

RECT& PTraspBitmap::getRect(RECT& out) {
  out = RECT{0, 0, 0, 0};
  if (!bitmap || !bitmap->handle) return out;
  SIZE size = bitmap->getSize();
  // Right and bottom are exclusive: x = 10 with a width of 32 gives right = 42.
  out = RECT{x, y, x + size.cx, y + size.cy};
  return out;
}

void PTraspBitmap::drawTransparent(HDC dc, const PBitmap& image) const {
  if (isWin95() || isWin98Me())
    drawWithMask(dc, image);
  else
    drawWithTransparentBlt(dc, image);
}

void PTraspBitmap::drawWithTransparentBlt(HDC dc, const PBitmap& image) const {
  LONG w, h;
  if (!bitmapSize(image.handle, w, h)) return;
  Selection memory = selectInto(dc, image.handle);
  if (memory.previous) {
    // The key is read from the image itself, so its corner pixel must have the colour meant to
    // vanish.
    COLORREF key = GetPixel(memory.dc, 0, 0);
    TransparentBlt(dc, x, y, w, h, memory.dc, 0, 0, w, h, key);
  }
  release(memory);
}

void PTraspBitmap::drawWithMask(HDC dc, const PBitmap& image) const {
  LONG w, h;
  if (!bitmapSize(image.handle, w, h)) return;
  HBITMAP work = CreateCompatibleBitmap(dc, w, h);
  if (!work) return;
  {
    Selection target = selectInto(dc, work);
    Selection source = selectInto(dc, image.handle);
    if (target.previous && source.previous)
      BitBlt(target.dc, 0, 0, w, h, source.dc, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one DC at a time; work must be free before maskBlend
    // selects it.
    release(source);
    release(target);
  }
  {
    // Captured before anything is drawn at this place. If the capture fails, the handle is null
    // and maskBlend goes on without it.
    PBitmap background(dc, POINT{x, y}, SIZE{w, h});
    maskBlend(dc, work, background.handle);
  }
  Selection result = selectInto(dc, work);
  // A plain copy is enough, since the key pixels now hold the background.
  if (result.previous) BitBlt(dc, x, y, w, h, result.dc, 0, 0, SRCCOPY);
  release(result);
  DeleteObject(work);
}

// Leaves the result in sprite. For a background of 0x123456, a key pixel becomes 0 OR 0x123456,
// while any other pixel keeps its own colour OR 0.
void maskBlend(HDC dc, HBITMAP sprite, HBITMAP background) {
  LONG w, h;
  if (!bitmapSize(sprite, w, h)) return;
  HDC a = CreateCompatibleDC(dc);
  if (!a) return;
  // makeMask: 1 where the sprite has its key colour, 0 elsewhere.
  HGDIOBJ aPrevious = SelectObject(a, sprite);
  HDC m = CreateCompatibleDC(a);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ mPrevious = m && mask ? SelectObject(m, mask) : nullptr;
  COLORREF key = GetPixel(a, 0, 0);
  // Blitting colour to monochrome sets a bit to 1 where the source pixel equals the source DC's
  // background colour.
  COLORREF aBackground = SetBkColor(a, key);
  BitBlt(m, 0, 0, w, h, a, 0, 0, SRCCOPY);
  // The default white must return: the later AND expands mask bits of 1 to this DC's background
  // colour, and only white leaves sprite pixels unchanged.
  SetBkColor(a, aBackground);
  if (aPrevious) SelectObject(a, aPrevious);

  HDC b = CreateCompatibleDC(dc);
  HGDIOBJ bPrevious = b && background ? SelectObject(b, background) : nullptr;
  // Keeps the background under key pixels and blackens it under the sprite.
  BitBlt(b, 0, 0, w, h, m, 0, 0, SRCAND);
  // The flipped mask now does the opposite for the sprite, blackening its key pixels.
  BitBlt(m, 0, 0, w, h, m, 0, 0, DSTINVERT);
  aPrevious = SelectObject(a, sprite);
  BitBlt(a, 0, 0, w, h, m, 0, 0, SRCAND);
  // Without the background there is nothing to lay under the sprite.
  if (bPrevious) BitBlt(a, 0, 0, w, h, b, 0, 0, SRCPAINT);

  if (mPrevious) SelectObject(m, mPrevious);
  if (bPrevious) SelectObject(b, bPrevious);
  if (aPrevious) SelectObject(a, aPrevious);
  if (mask) DeleteObject(mask);
  if (b) DeleteDC(b);
  if (m) DeleteDC(m);
  DeleteDC(a);
}
