// PBitmap: a GDI bitmap handle with an ownership flag. Loads any image file the platform decodes
// (Windows bitmaps, OLE pictures, placeable metafiles), copies, captures and draws bitmaps.
#pragma once

#include "winapi.h"

#include "imaging/fitting.h"
#include "imaging/pictureLoad.h"

// A photo decoded ahead on another thread (picturePrefetch.h), or the word that it was not.
struct DecodedPicture {
  bool decoded = false;  // false: the file is loaded as any other, on the thread that asks
  PictureLoad report;
  fitting::Pixels pixels;
};

class PBitmap {
 public:
  // Loads the file, upright and fitted to the primary screen; the object may end up without an
  // image, and report says why.
  explicit PBitmap(LPCWSTR fileName);
  // The same file, from what was decoded ahead of time when it was.
  PBitmap(LPCWSTR fileName, DecodedPicture&& decoded);
  // A device-dependent copy made with duplicate(nullptr).
  PBitmap(const PBitmap& other);
  // Captures the rectangle of dc at origin with the given size. A size that is not positive
  // in both directions gives an object without an image.
  PBitmap(HDC dc, const POINT& origin, const SIZE& size);
  PBitmap& operator=(const PBitmap&) = delete;

  virtual ~PBitmap();
  // An object that takes the bitmap over (null gives one without an image).
  static PBitmap* adopting(HBITMAP bitmap);
  // Each drawing returns false at once without an image or without a memory DC for dc.
  virtual bool drawStretched(HDC dc, const POINT& at, const SIZE& size) const;
  virtual bool draw(HDC dc, const POINT& at) const;
  virtual bool drawRect(HDC dc, const RECT& dst, const RECT& src) const;
  virtual bool tile(HDC dc, const RECT& area) const;

  // 0 x 0 without an image.
  SIZE getSize() const;
  // A new bitmap with the same pixels, compatible with reference (the screen when null); the
  // caller owns it. Null without an image or when the pixels could not be copied.
  HBITMAP duplicate(HDC reference) const;

  HBITMAP handle;  // null: no image
  bool owns;       // handle is deleted with the object
  PictureLoad report;  // what loading the file gave

 private:
  PBitmap(HBITMAP adopted, bool owns);
  void load(LPCWSTR fileName);
};

// The three steps of loading, exposed for the tests.
namespace pbitmap {

// A photo's file read and decoded to its upright, fitted pixels without any GDI object, for a
// thread of its own: true when that settles it (decoded, or refused with the reason in report),
// false when the file is for the loaders that must run on the thread making the bitmaps.
bool decodePhotoFile(LPCWSTR fileName, SIZE bound, PictureLoad& report, fitting::Pixels& pixels);

// A whole file as an OLE picture (the caller releases it). False for a missing, empty or
// unreadable file, one whose header claims a picture too large, or one that OleLoadPicture
// does not accept.
bool loadPictureFile(LPCWSTR fullPath, IPicture** picture);

// Plays a placeable metafile into rect of dc. False when the file has no valid 22-byte
// placeable header (key and checksum) or its records do not convert.
bool playPlaceableMetafile(LPCWSTR fileName, HDC dc, const RECT& rect);

// True when the name ends in ".wmf" in any case; names shorter than four characters never do.
bool hasMetafileExtension(LPCWSTR fileName);

}  // namespace pbitmap
