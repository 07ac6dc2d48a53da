// The picture objects behind IPicture: bitmaps (with their key colour) and both kinds of
// metafile, their sizes in HIMETRIC, selection into DCs and rendering.
#include "ole_internal.h"
#include "../com.h"
#include "../gdi/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace qvwin::ole {

namespace {

constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kDotsPerInch = 96;  // our screen's resolution

// Adding half the divisor rounds to the nearest unit for sizes that are not negative: 10 pixels
// give 25448 / 96 = 265, where plain division would give 264. The product is formed in 64 bits so
// that a large size does not overflow.
LONG pixelsToHimetric(LONG pixels) {
  return LONG((std::int64_t(pixels) * kHimetricPerInch + kDotsPerInch / 2) / kDotsPerInch);
}

OLE_HANDLE asOleHandle(const void* handle) {
  // Our GDI handles are small numbers, as on Windows, where they fit 32 bits.
  return OLE_HANDLE(reinterpret_cast<UINT_PTR>(handle));
}

// The device point of a logical one on dc.
bool toDevice(HDC dc, double x, double y, POINT& out) {
  // LPtoDP takes whole logical units, so the point is rounded before the mapping. out is set only
  // on success.
  POINT p{LONG(std::lround(x)), LONG(std::lround(y))};
  if (!LPtoDP(dc, &p, 1)) return false;
  out = p;
  return true;
}

using qvwin::gdi::DeviceUnits;

// One class serves all four kinds. An object starts without a handle, and one of the adopt
// functions then gives it the handle and the HIMETRIC size that belong to its kind; the factories
// at the end of the file do both steps. From then on the picture owns the handle and deletes it in
// the destructor.
class Picture final : public com::Object<IPicture, &IID_IPicture> {
 public:
  // An icon holds pixels and a bitmap just as a bitmap picture does, but it cannot be selected
  // into a DC, always reports transparency and is always saved in its original bytes.
  enum class Kind { bitmap, icon, metafile, enhanced };

  Picture(Kind kind, std::vector<unsigned char> original)
      : kind_(kind), original_(std::move(original)) {}
  // A copy would hold the same GDI handles, and both destructors would delete them.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // ---- Properties ------------------------------------------------------------------------

  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* pHandle) override {
    // The handle stays the picture's own: the caller must not delete it, and it ends with the
    // picture.
    if (!pHandle) return E_POINTER;
    switch (kind_) {
      case Kind::bitmap:
      case Kind::icon:  // the layer has no icon objects: the icon's pixels as a bitmap
        *pHandle = asOleHandle(bitmap_);
        break;
      case Kind::metafile:
        *pHandle = asOleHandle(metafile_);
        break;
      case Kind::enhanced:
        *pHandle = asOleHandle(enhanced_);
        break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* phPal) override {
    if (!phPal) return E_POINTER;
    *phPal = palette_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE hPal) override {
    // The display is true-colour: the palette is kept and changes no pixel.
    palette_ = hPal;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* pType) override {
    if (!pType) return E_POINTER;
    *pType = kind_ == Kind::bitmap     ? SHORT(PICTYPE_BITMAP)
             : kind_ == Kind::icon     ? SHORT(PICTYPE_ICON)
             : kind_ == Kind::metafile ? SHORT(PICTYPE_METAFILE)
                                       : SHORT(PICTYPE_ENHMETAFILE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* pWidth) override {
    if (!pWidth) return E_POINTER;
    *pWidth = himetricWidth_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* pHeight) override {
    if (!pHeight) return E_POINTER;
    *pHeight = himetricHeight_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CurDC(HDC* phDC) override {
    if (!phDC) return E_POINTER;
    *phDC = currentDC_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* pKeep) override {
    if (!pKeep) return E_POINTER;
    *pKeep = keepOriginal_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL keep) override {
    keepOriginal_ = keep;
    return S_OK;
  }
  // Nobody can be connected to our pictures: there is no one to tell.
  HRESULT STDMETHODCALLTYPE PictureChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* pDwAttr) override {
    if (!pDwAttr) return E_POINTER;
    // A bitmap reports transparency only if the decoder met transparent pixels. A metafile may
    // leave parts of its rectangle undrawn, so both metafile kinds report it without looking at
    // the content.
    if (kind_ == Kind::bitmap)
      *pDwAttr = image_.transparent ? PICTURE_TRANSPARENT : 0;
    else if (kind_ == Kind::icon)
      *pDwAttr = PICTURE_TRANSPARENT;
    else
      *pDwAttr = PICTURE_SCALABLE | PICTURE_TRANSPARENT;
    return S_OK;
  }

  // ---- Selection and drawing -------------------------------------------------------------

  HRESULT STDMETHODCALLTYPE SelectPicture(HDC hDCIn, HDC* phDCOut,
                                          OLE_HANDLE* phBmpOut) override {
    // Only bitmaps go into DCs: an icon is drawn with Render, over what the DC holds.
    if (kind_ != Kind::bitmap) return E_FAIL;
    // Kept for phDCOut, because deselect clears currentDC_.
    HDC before = currentDC_;
    // A bitmap is in one DC at a time: it leaves the one it is in first.
    if (currentDC_ && hDCIn != currentDC_) deselect();
    if (hDCIn && hDCIn != currentDC_) {
      HGDIOBJ previous = SelectObject(hDCIn, bitmap_);
      // By now the bitmap has left its earlier DC, so after this failure it is selected nowhere
      // and the out parameters are not written.
      if (!previous) return E_FAIL;
      currentDC_ = hDCIn;
      displaced_ = previous;
    }
    if (phDCOut) *phDCOut = before;
    if (phBmpOut) *phBmpOut = asOleHandle(bitmap_);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy,
                                   OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                   LPCRECT) override {
    // The source extents are divisors in destX and destY, so zero must be refused before either is
    // called.
    if (!hDC || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;
    if (cx == 0 || cy == 0) return S_OK;
    // Source points are HIMETRIC with y up from the picture's bottom; each maps linearly
    // onto the destination rectangle in hDC's logical units.
    auto destX = [&](double sx) { return x + (sx - xSrc) * double(cx) / double(cxSrc); };
    // The usual call passes ySrc as the picture's height and cySrc as minus that height. With a
    // height of 2646, destY(2646) is y and destY(0) is y + cy, so the picture stands upright
    // although its own y axis points up.
    auto destY = [&](double sy) { return y + (sy - ySrc) * double(cy) / double(cySrc); };
    switch (kind_) {
      case Kind::bitmap:
      case Kind::icon:
        return renderBitmap(hDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc);
      case Kind::metafile:
        return renderMetafile(hDC, destX, destY);
      case Kind::enhanced: {
        // The whole picture's rectangle, even when only part of it was asked for: the rest lands
        // outside the destination rectangle. PlayEnhMetaFile takes logical units, so toDevice is
        // not needed here.
        RECT frame{LONG(std::lround(destX(0))), LONG(std::lround(destY(himetricHeight_))),
                   LONG(std::lround(destX(himetricWidth_))), LONG(std::lround(destY(0)))};
        return PlayEnhMetaFile(hDC, enhanced_, &frame) ? S_OK : E_FAIL;
      }
    }
    return E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* pStream, BOOL, LONG* pCbSize) override {
    if (!pStream) return E_POINTER;
    // Only a bitmap picture with keepOriginal_ cleared is written anew as a BMP; icons and
    // metafiles go out as the bytes they were loaded from, whatever the flag says.
    std::vector<unsigned char> bytes =
        kind_ != Kind::bitmap || keepOriginal_ ? original_ : bitmapFile();
    ULONG written = 0;
    HRESULT hr = pStream->Write(bytes.data(), ULONG(bytes.size()), &written);
    // Set even when Write failed, to the count that the stream reported.
    if (pCbSize) *pCbSize = LONG(written);
    return hr;
  }

  // ---- Construction ----------------------------------------------------------------------

  bool adoptImage(RasterImage image) {
    image_ = std::move(image);
    bitmap_ = CreateBitmap(image_.width, image_.height, 1, 32, image_.pixels.data());
    himetricWidth_ = pixelsToHimetric(image_.width);
    himetricHeight_ = pixelsToHimetric(image_.height);
    return bitmap_ != nullptr;
  }
  void adoptMetafile(HMETAFILE metafile, RECT bounds, int unitsPerInch) {
    metafile_ = metafile;
    // The bounds stay in the metafile's own units, since renderMetafile uses them as the window;
    // only the reported size is converted.
    bounds_ = bounds;
    roundHimetric(bounds, unitsPerInch);
  }
  void adoptEnhanced(HENHMETAFILE metafile, RECT frame) {
    enhanced_ = metafile;
    // The frame is already in 0.01 mm, which is HIMETRIC, so no conversion is needed.
    // enhancedMetafile has checked that both differences are positive and fit a LONG.
    himetricWidth_ = frame.right - frame.left;
    himetricHeight_ = frame.bottom - frame.top;
  }

 private:
  // Private, so that a picture cannot be a local variable or be deleted from outside; its life is
  // governed by its references. The bitmap must leave its DC first, as GDI does not delete a
  // bitmap that is still selected.
  ~Picture() {
    if (currentDC_) deselect();
    if (bitmap_) DeleteObject(bitmap_);
    if (metafile_) DeleteMetaFile(metafile_);
    if (enhanced_) DeleteEnhMetaFile(enhanced_);
  }

  // Sizes are rounded to the nearest HIMETRIC unit.
  void roundHimetric(RECT bounds, int unitsPerInch) {
    // A width of 1000 units at 1440 per inch gives (2540000 + 720) / 1440 = 1764. unitsPerInch
    // must not be zero, which placeableMetafile makes sure of.
    const std::int64_t half = unitsPerInch / 2;
    himetricWidth_ = LONG((std::int64_t(bounds.right - bounds.left) * kHimetricPerInch + half) /
                          unitsPerInch);
    himetricHeight_ = LONG((std::int64_t(bounds.bottom - bounds.top) * kHimetricPerInch + half) /
                           unitsPerInch);
  }

  // Puts back what the DC held before the picture came in. The DC must still exist at this point,
  // so a caller should take the picture out before deleting its DC.
  void deselect() {
    if (displaced_) SelectObject(currentDC_, displaced_);
    currentDC_ = nullptr;
    displaced_ = nullptr;
  }

  // The source rectangle, in the picture's pixels, onto the destination rectangle.
  HRESULT renderBitmap(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc,
                       LONG cxSrc, LONG cySrc) {
    const double w = image_.width, h = image_.height;
    POINT d0, d1;
    // Two opposite corners are enough, and they may come out in either order when cx, cy or the
    // DC's mapping flips an axis; span handles that.
    if (!toDevice(dc, x, y, d0) || !toDevice(dc, double(x) + cx, double(y) + cy, d1))
      return E_FAIL;
    // Source corners in pixels: x from the left, y from the top (HIMETRIC counts up).
    double s0x = xSrc * w / himetricWidth_, s1x = (double(xSrc) + cxSrc) * w / himetricWidth_;
    // ySrc is measured from the bottom and pixel rows from the top, hence the subtraction. In the
    // usual call, with ySrc the full height and cySrc its negative, s0y is 0 and s1y is h.
    double s0y = (himetricHeight_ - double(ySrc)) * h / himetricHeight_;
    double s1y = (himetricHeight_ - double(ySrc) - cySrc) * h / himetricHeight_;
    // Each axis: the part of the source inside the picture, and where it lands.
    struct Span {
      int from, to;        // source pixels, from < to
      LONG start, length;  // destination pixels, length > 0
      bool mirrored;
    };
    // Clips one axis to the picture and keeps the scale. For a 100-pixel width with s0 = 50, s1 =
    // 150 and the destination 0 to 200, pixels 50 to 100 remain and land on 0 to 100; the other
    // half stays untouched. False means that nothing is visible on this axis.
    auto span = [](double s0, double s1, LONG d0, LONG d1, double size, Span& out) {
      // Equal source ends would divide by zero in dest.
      if (s0 == s1 || d0 == d1) return false;
      auto dest = [&](double s) { return d0 + (s - s0) * (d1 - d0) / (s1 - s0); };
      const double lo = std::max(0.0, std::min(s0, s1)), hi = std::min(size, std::max(s0, s1));
      out.from = int(std::lround(lo));
      out.to = int(std::lround(hi));
      if (out.to <= out.from) return false;
      // The ends are mapped after rounding to whole pixels, so the destination matches the pixels
      // really copied and not the fractional edges.
      const double a = dest(out.from), b = dest(out.to);
      out.start = LONG(std::lround(std::min(a, b)));
      out.length = LONG(std::lround(std::max(a, b))) - out.start;
      // With s0 = 100, s1 = 0 and the destination 0 to 200, pixel 0 maps to 200 and pixel 100 to
      // 0, so b < a and the axis is reversed.
      out.mirrored = b < a;
      return out.length > 0;
    };
    Span sx, sy;
    // A source wholly outside the picture, or a part that rounds to nothing, counts as drawn.
    if (!span(s0x, s1x, d0.x, d1.x, w, sx) || !span(s0y, s1y, d0.y, d1.y, h, sy)) return S_OK;
    // The source part as it must appear, mirrored where the mapping asks for it.
    const int pw = sx.to - sx.from, ph = sy.to - sy.from;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pw;
    // A negative height makes the rows top-down like those of image_, so row 0 below is the top
    // one. At 32 bits a pixel the rows have no padding, and a row is exactly pw values.
    info.bmiHeader.biHeight = -ph;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP part = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!part) return E_OUTOFMEMORY;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int row = 0; row < ph; ++row) {
      // Mirroring is done in this copy, which lets the blit work with positive lengths only. For
      // rows 10 to 20, mirrored, the first output row is source row 19.
      const int sourceRow = sy.mirrored ? sy.to - 1 - row : sy.from + row;
      const std::uint32_t* from =
          image_.pixels.data() + std::size_t(sourceRow) * image_.width + sx.from;
      std::uint32_t* to = out + std::size_t(row) * pw;
      if (sx.mirrored)
        std::reverse_copy(from, from + pw, to);
      else
        std::copy(from, from + pw, to);
    }
    DeviceUnits device(dc);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = source ? SelectObject(source, part) : nullptr;
    BOOL drawn = FALSE;
    if (device.ok() && previous) {
      SetStretchBltMode(dc, COLORONCOLOR);
      drawn = image_.transparent ? TransparentBlt(dc, sx.start, sy.start, sx.length, sy.length,
                                                  source, 0, 0, pw, ph, image_.key)
                                 : StretchBlt(dc, sx.start, sy.start, sx.length, sy.length,
                                              source, 0, 0, pw, ph, SRCCOPY);
    }
    // part has to be out of the source DC before it can be deleted, and the steps below run
    // whether or not the drawing succeeded.
    if (previous) SelectObject(source, previous);
    if (source) DeleteDC(source);
    DeleteObject(part);
    return drawn ? S_OK : E_FAIL;
  }

  // As a metafile picture is drawn: its bounds are the window, the destination the viewport,
  // and the metafile's own window records take over from there.
  template <typename DestX, typename DestY>
  HRESULT renderMetafile(HDC dc, DestX destX, DestY destY) {
    POINT topLeft, bottomRight;
    // The viewport is set in device units, so the corners must be converted while the caller's
    // mapping is still in force, before the mode changes below.
    if (!toDevice(dc, destX(0), destY(himetricHeight_), topLeft) ||
        !toDevice(dc, destX(himetricWidth_), destY(0), bottomRight))
      return E_FAIL;
    if (topLeft.x == bottomRight.x || topLeft.y == bottomRight.y) return S_OK;  // nothing shows
    // The metafile's records can change the DC's mapping, pens and colours; RestoreDC below gives
    // the caller's state back even when playing fails.
    const int saved = SaveDC(dc);
    if (!saved) return E_FAIL;
    // The mode must come first: in the fixed modes the extent calls have no effect.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, bounds_.left, bounds_.top, nullptr);
    SetWindowExtEx(dc, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, nullptr);
    SetViewportOrgEx(dc, topLeft.x, topLeft.y, nullptr);
    // An extent may be negative, which mirrors the metafile on that axis.
    SetViewportExtEx(dc, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, nullptr);
    BOOL played = PlayMetaFile(dc, metafile_);
    RestoreDC(dc, saved);
    return played ? S_OK : E_FAIL;
  }

  // A 32-bit bottom-up BMP file of the pixels.
  std::vector<unsigned char> bitmapFile() const {
    const std::uint32_t pixelBytes = std::uint32_t(image_.pixels.size() * 4);
    // File header, info header, pixels: an image of 2 by 3 pixels makes 54 + 24 = 78 bytes. Fields
    // not written below stay zero, among them the compression, where zero means plain RGB.
    std::vector<unsigned char> file(14 + 40 + pixelBytes, 0);
    // BMP fields are little-endian, so the low byte goes first: 0x4D42 is stored as 0x42, 0x4D.
    auto put16 = [&](std::size_t at, std::uint32_t v) {
      file[at] = static_cast<unsigned char>(v);
      file[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    put16(0, 0x4D42);  // "BM"
    put32(2, std::uint32_t(file.size()));
    put32(10, 14 + 40);
    put32(14, 40);
    put32(18, std::uint32_t(image_.width));
    // A positive height declares bottom-up rows, which the copy below has to match.
    put32(22, std::uint32_t(image_.height));
    put16(26, 1);
    put16(28, 32);
    put32(34, pixelBytes);
    // The file's first row is the image's last. On a little-endian machine 0x00RRGGBB lies in
    // memory as blue, green, red, zero, which is the order BMP wants, so rows are copied whole.
    for (int row = 0; row < image_.height; ++row)
      std::memcpy(file.data() + 54 + std::size_t(row) * image_.width * 4,
                  image_.pixels.data() + std::size_t(image_.height - 1 - row) * image_.width,
                  std::size_t(image_.width) * 4);
    return file;
  }

  Kind kind_;
  // The bytes as loaded, for SaveAsFile.
  std::vector<unsigned char> original_;
  RasterImage image_;
  HBITMAP bitmap_ = nullptr;
  HMETAFILE metafile_ = nullptr;
  HENHMETAFILE enhanced_ = nullptr;
  RECT bounds_{};
  LONG himetricWidth_ = 0;
  LONG himetricHeight_ = 0;
  OLE_HANDLE palette_ = 0;
  BOOL keepOriginal_ = TRUE;
  HDC currentDC_ = nullptr;
  HGDIOBJ displaced_ = nullptr;  // what currentDC_ held before the picture came in
};

}  // namespace

IPicture* newBitmapPicture(RasterImage image, std::vector<unsigned char> original, bool icon) {
  auto* picture = new (std::nothrow)
      Picture(icon ? Picture::Kind::icon : Picture::Kind::bitmap, std::move(original));
  if (!picture) return nullptr;
  if (!picture->adoptImage(std::move(image))) {
    // Releasing the only reference destroys the half-built picture.
    picture->Release();
    return nullptr;
  }
  return picture;
}

IPicture* newMetafilePicture(HMETAFILE metafile, RECT bounds, int unitsPerInch,
                             std::vector<unsigned char> original) {
  auto* picture = new (std::nothrow) Picture(Picture::Kind::metafile, std::move(original));
  // The handle has not been adopted yet, so on null it still belongs to the caller, which deletes
  // it; after success the picture does. newEnhancedMetafilePicture keeps the same rule.
  if (!picture) return nullptr;
  picture->adoptMetafile(metafile, bounds, unitsPerInch);
  return picture;
}

IPicture* newEnhancedMetafilePicture(HENHMETAFILE metafile, RECT frame,
                                     std::vector<unsigned char> original) {
  auto* picture = new (std::nothrow) Picture(Picture::Kind::enhanced, std::move(original));
  if (!picture) return nullptr;
  picture->adoptEnhanced(metafile, frame);
  return picture;
}

}  // namespace qvwin::ole
