// Frames over gdk-pixbuf: the size from the header, the pixels decoded once on the first copy
// and kept; JPEG frames also decode at 1/2, 1/4 and 1/8 through libjpeg's scaling.
#include "frame.h"

#include "../com.h"
#include "copy.h"

#include "../pixbuf/pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <new>

namespace qvwin::wic {

namespace {

// The order must stay ascending: GetClosestSize keeps the last entry that still fits, and the
// transform's CopyPixels takes the first entry whose size matches.
constexpr int kScales[] = {1, 2, 4, 8};

// Rows of RGB or RGBA samples into BGR or BGRA pixels; alpha that the source lacks is opaque.
template <int sourceChannels, int targetBytes>
void copyRows(const guchar* source, int sourceStride, BYTE* target, UINT targetStride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    // The row offset is widened before the multiplication, so a large picture does not overflow
    // int.
    const guchar* s = source + std::ptrdiff_t(y) * sourceStride;
    BYTE* t = target + std::size_t(y) * targetStride;
    for (int x = 0; x < width; ++x, s += sourceChannels, t += targetBytes) {
      t[0] = s[2];
      t[1] = s[1];
      t[2] = s[0];
      // With three source channels s[3] would be the next pixel's first sample, or lie past the
      // row, hence the constant. With a three-byte target the source's alpha is dropped, not
      // blended.
      if constexpr (targetBytes == 4) t[3] = sourceChannels == 4 ? s[3] : 0xFF;
    }
  }
}

using FrameObject = com::Object<IWICBitmapFrameDecode, &IID_IWICBitmapSource, &IID_IWICBitmapFrameDecode>;

// One frame of a picture. It holds a share of the encoded bytes, so it can outlive the decoder
// that made it, and it keeps at most one decoded size at a time.
class Frame final : public FrameObject, public IWICBitmapSourceTransform {
 public:
  Frame(SharedSource source, Format format, const Header& header)
      : source_(std::move(source)), format_(format), header_(header) {}

  // JPEG frames also answer to the transform.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    // A null ppvObject, any other interface, and the transform on a frame that is not JPEG all go
    // to the base, whose interface list does not name the transform.
    if (!ppvObject || riid != IID_IWICBitmapSourceTransform || format_ != Format::jpeg)
      return FrameObject::QueryInterface(riid, ppvObject);
    *ppvObject = static_cast<IWICBitmapSourceTransform*>(this);
    AddRef();
    return S_OK;
  }
  // Both base classes bring their own AddRef and Release; forwarding them here gives the two
  // interfaces one shared count.
  ULONG STDMETHODCALLTYPE AddRef() override { return FrameObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FrameObject::Release(); }

  // ---- IWICBitmapSource

  HRESULT STDMETHODCALLTYPE GetSize(UINT* puiWidth, UINT* puiHeight) override {
    if (!puiWidth || !puiHeight) return E_INVALIDARG;
    *puiWidth = UINT(header_.width);
    *puiHeight = UINT(header_.height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pPixelFormat) override {
    if (!pPixelFormat) return E_INVALIDARG;
    *pPixelFormat = nativeFormat();
    return S_OK;
  }
  // The layer reads no resolution from the files: every picture is at the screen's 96 dpi.
  HRESULT STDMETHODCALLTYPE GetResolution(double* pDpiX, double* pDpiY) override {
    if (!pDpiX || !pDpiY) return E_INVALIDARG;
    *pDpiX = *pDpiY = 96.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize,
                                       BYTE* pbBuffer) override {
    return copyAtScale(prc, 1, bytesPerPixel(nativeFormat()), cbStride, cbBufferSize, pbBuffer);
  }

  // ---- IWICBitmapFrameDecode

  HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** ppIMetadataQueryReader) override {
    if (!ppIMetadataQueryReader) return E_INVALIDARG;
    *ppIMetadataQueryReader = newQueryReader(source_, format_);
    return *ppIMetadataQueryReader ? S_OK : E_OUTOFMEMORY;
  }
  // The layer reads no colour profiles.
  HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT* pcActualCount) override {
    if (!pcActualCount) return E_INVALIDARG;
    *pcActualCount = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** ppIThumbnail) override {
    if (ppIThumbnail) *ppIThumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
  }

  // ---- IWICBitmapSourceTransform (JPEG)

  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT uiWidth, UINT uiHeight,
                                       WICPixelFormatGUID* pguidDstFormat, WICBitmapTransformOptions dstTransform,
                                       UINT nStride, UINT cbBufferSize, BYTE* pbBuffer) override {
    if (!pguidDstFormat || dstTransform != WICBitmapTransformRotate0) return E_INVALIDARG;
    if (*pguidDstFormat != GUID_WICPixelFormat24bppBGR) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // Only the exact sizes that GetClosestSize can give are accepted. A 1001x500 picture offers
    // 1001x500, 501x250, 251x125 and 126x63.
    for (int scale : kScales)
      if (scaledWidth(scale) == uiWidth && scaledHeight(scale) == uiHeight)
        return copyAtScale(prc, scale, 3, nStride, cbBufferSize, pbBuffer);
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* puiWidth, UINT* puiHeight) override {
    if (!puiWidth || !puiHeight) return E_INVALIDARG;
    int chosen = 1;
    // Ends on the smallest size that still covers the request both ways. For a 1001x500 picture
    // and a request of 300x100, 501x250 fits and 251x125 is too narrow, so scale 2 is chosen. A
    // request larger than the picture leaves scale 1, the full size.
    for (int scale : kScales)
      if (scaledWidth(scale) >= *puiWidth && scaledHeight(scale) >= *puiHeight) chosen = scale;
    *puiWidth = scaledWidth(chosen);
    *puiHeight = scaledHeight(chosen);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* pguidDstFormat) override {
    if (!pguidDstFormat) return E_INVALIDARG;
    *pguidDstFormat = GUID_WICPixelFormat24bppBGR;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions dstTransform,
                                                 BOOL* pfIsSupported) override {
    if (!pfIsSupported) return E_INVALIDARG;
    *pfIsSupported = dstTransform == WICBitmapTransformRotate0;
    return S_OK;
  }

 private:
  const GUID& nativeFormat() const {
    return header_.alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  }
  // Rounds up, as libjpeg does for its scaled output, so a side of at least one pixel never
  // becomes zero: 5 pixels at 1/4 give (5 + 3) / 4 = 2. decodeInto compares the decoded picture
  // with these values, so the rounding must agree with the decoder's.
  UINT scaledWidth(int scale) const { return UINT((header_.width + scale - 1) / scale); }
  UINT scaledHeight(int scale) const { return UINT((header_.height + scale - 1) / scale); }

  // The pixels at 1/scale, decoded unless they are the last ones decoded; a failure is kept too.
  HRESULT decode(int scale) {
    // One size is remembered, so a caller that alternates between two scales decodes each time.
    // decodedScale_ starts at 0, which is no scale, so the first call gets past this test.
    if (decodedScale_ == scale) return decodeResult_;
    pixels_.reset();  // the previous size goes before the next is made
    decodedScale_ = scale;
    decodeResult_ = decodeInto(scale);
    return decodeResult_;
  }
  HRESULT decodeInto(int scale) {
    // The limits hold for the whole picture whatever the scale: libjpeg's progressive decoding
    // keeps the coefficients of the whole picture.
    if (!pixbuf::withinLimits(header_.width, header_.height)) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    pixbuf::Request request;
    request.loader = loaderFor(format_);
    // At full size the request keeps its default dimensions; only a reduced size is asked for by
    // name.
    if (scale > 1) {
      request.width = int(scaledWidth(scale));
      request.height = int(scaledHeight(scale));
    }
    switch (pixbuf::load(source_->data, source_->size, request, pixels_)) {
      case pixbuf::Outcome::decoded:
        break;
      case pixbuf::Outcome::tooLarge:
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
      case pixbuf::Outcome::failed:
        return WINCODEC_ERR_BADIMAGE;
    }
    // A picture other than the one the header told of is not one to give.
    if (UINT(gdk_pixbuf_get_width(pixels_.get())) != scaledWidth(scale) ||
        UINT(gdk_pixbuf_get_height(pixels_.get())) != scaledHeight(scale)) {
      // Callers size their buffers, and checkCopy tests the rectangle, by the header's size.
      // Copying from a smaller picture would read past its end, so the pixels are dropped.
      pixels_.reset();
      return WINCODEC_ERR_BADIMAGE;
    }
    return S_OK;
  }

  HRESULT copyAtScale(const WICRect* prc, int scale, UINT pixelBytes, UINT stride, UINT bufferSize, BYTE* buffer) {
    WICRect rect;
    // Arguments are checked before decoding, so a bad call costs no decode. From here on the code
    // uses rect, not prc.
    HRESULT hr = checkCopy(prc, scaledWidth(scale), scaledHeight(scale), pixelBytes, stride, bufferSize, buffer, rect);
    if (FAILED(hr)) return hr;
    // An empty rectangle succeeds without decoding, so it says nothing about whether the picture
    // can be read.
    if (rect.Width == 0 || rect.Height == 0) return S_OK;
    if (FAILED(hr = decode(scale))) return hr;
    GdkPixbuf* p = pixels_.get();
    // The channel count comes from the decoded pixels, not from header_.alpha. If the header
    // promised alpha and the decoder gave three channels, the copy fills in opaque alpha.
    const int channels = gdk_pixbuf_get_n_channels(p);
    const int sourceStride = gdk_pixbuf_get_rowstride(p);
    // Rows may be padded, so the offset uses the row stride. With a stride of 304, three channels
    // and a rectangle at X 10, Y 2, it is 2 * 304 + 10 * 3 = 638 bytes.
    const guchar* source = gdk_pixbuf_read_pixels(p) + std::ptrdiff_t(rect.Y) * sourceStride +
                           std::ptrdiff_t(rect.X) * channels;
    // The channel counts are template arguments, so the layout is chosen once here and not for
    // each pixel.
    if (channels == 4 && pixelBytes == 4)
      copyRows<4, 4>(source, sourceStride, buffer, stride, rect.Width, rect.Height);
    else if (channels == 4)
      copyRows<4, 3>(source, sourceStride, buffer, stride, rect.Width, rect.Height);
    else if (pixelBytes == 4)
      copyRows<3, 4>(source, sourceStride, buffer, stride, rect.Width, rect.Height);
    else
      copyRows<3, 3>(source, sourceStride, buffer, stride, rect.Width, rect.Height);
    return S_OK;
  }

  const SharedSource source_;
  const Format format_;
  const Header header_;
  // This field, decodeResult_ and pixels_ change together in decode: pixels_ may be read only
  // after decode has returned success for the wanted scale.
  int decodedScale_ = 0;  // none yet
  HRESULT decodeResult_ = S_OK;
  pixbuf::Pixbuf pixels_;
};

}  // namespace

IWICBitmapFrameDecode* newFrame(SharedSource source, Format format, const Header& header) {
  return new (std::nothrow) Frame(std::move(source), format, header);
}

}  // namespace qvwin::wic
