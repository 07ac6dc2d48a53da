// The format converter between 24bppBGR, 32bppBGR and 32bppBGRA: the source's pixels copied
// straight into the caller's buffer and widened or narrowed there, row by row.
#include "converter.h"

#include "../com.h"
#include "copy.h"

#include <new>
#include <vector>

namespace qvwin::wic {

namespace {

// Three bytes a pixel at the start of the row become four, the fourth opaque. From the end, so
// that no pixel is overwritten before it is read.
void widenRow(BYTE* row, int width) {
  for (int x = width - 1; x >= 0; --x) {
    const BYTE b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
    row[4 * x] = b;
    row[4 * x + 1] = g;
    row[4 * x + 2] = r;
    row[4 * x + 3] = 0xFF;
  }
}

void narrowRow(const BYTE* source, BYTE* target, int width) {
  for (int x = 0; x < width; ++x, source += 4, target += 3) {
    target[0] = source[0];
    target[1] = source[1];
    target[2] = source[2];
  }
}

void opaqueRow(BYTE* row, int width) {
  for (int x = 0; x < width; ++x) row[4 * x + 3] = 0xFF;
}

class FormatConverter final
    : public com::Object<IWICFormatConverter, &IID_IWICBitmapSource, &IID_IWICFormatConverter> {
 public:
  HRESULT STDMETHODCALLTYPE GetSize(UINT* puiWidth, UINT* puiHeight) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    return source_->GetSize(puiWidth, puiHeight);
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pPixelFormat) override {
    if (!pPixelFormat) return E_INVALIDARG;
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    *pPixelFormat = target_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* pDpiX, double* pDpiY) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    return source_->GetResolution(pDpiX, pDpiY);
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override {
    return source_ ? WINCODEC_ERR_PALETTEUNAVAILABLE : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    UINT width = 0, height = 0;
    HRESULT hr = source_->GetSize(&width, &height);
    if (FAILED(hr)) return hr;
    WICRect rect;
    const UINT sourceBytes = bytesPerPixel(sourceFormat_), targetBytes = bytesPerPixel(target_);
    if (FAILED(hr = checkCopy(prc, width, height, targetBytes, cbStride, cbBufferSize, pbBuffer, rect))) return hr;
    if (rect.Width == 0 || rect.Height == 0) return S_OK;
    if (sourceBytes == 4 && targetBytes == 3) {
      // The source's rows are wider than the caller's: each passes through one row of our own.
      std::vector<BYTE> row(std::size_t(rect.Width) * 4);
      for (INT y = 0; y < rect.Height; ++y) {
        const WICRect line{rect.X, rect.Y + y, rect.Width, 1};
        if (FAILED(hr = source_->CopyPixels(&line, UINT(row.size()), UINT(row.size()), row.data()))) return hr;
        narrowRow(row.data(), pbBuffer + std::size_t(y) * cbStride, rect.Width);
      }
      return S_OK;
    }
    // The caller's rows hold the source's: copy them in place, then widen or fix the alpha.
    const UINT bufferForSource = UINT(std::uint64_t(cbStride) * UINT(rect.Height - 1) + UINT(rect.Width) * sourceBytes);
    if (FAILED(hr = source_->CopyPixels(&rect, cbStride, bufferForSource, pbBuffer))) return hr;
    const bool widen = sourceBytes == 3 && targetBytes == 4;
    // Between the two 32-bit formats the fourth byte is undefined on one side: it becomes opaque.
    const bool opaque = sourceBytes == 4 && targetBytes == 4 && sourceFormat_ != target_;
    for (INT y = 0; y < rect.Height && (widen || opaque); ++y) {
      BYTE* row = pbBuffer + std::size_t(y) * cbStride;
      if (widen)
        widenRow(row, rect.Width);
      else
        opaqueRow(row, rect.Width);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* pISource, REFWICPixelFormatGUID dstFormat,
                                       WICBitmapDitherType, IWICPalette*, double, WICBitmapPaletteType) override {
    if (!pISource) return E_INVALIDARG;
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    WICPixelFormatGUID format;
    HRESULT hr = pISource->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    if (!bytesPerPixel(format) || !bytesPerPixel(dstFormat)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    pISource->AddRef();
    source_ = pISource;
    sourceFormat_ = format;
    target_ = dstFormat;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanConvert(REFWICPixelFormatGUID srcPixelFormat, REFWICPixelFormatGUID dstPixelFormat,
                                       BOOL* pfCanConvert) override {
    if (!pfCanConvert) return E_INVALIDARG;
    *pfCanConvert = bytesPerPixel(srcPixelFormat) && bytesPerPixel(dstPixelFormat);
    return S_OK;
  }

 private:
  ~FormatConverter() {
    if (source_) source_->Release();
  }

  IWICBitmapSource* source_ = nullptr;
  WICPixelFormatGUID sourceFormat_{};
  WICPixelFormatGUID target_{};
};

}  // namespace

IWICFormatConverter* newFormatConverter() { return new (std::nothrow) FormatConverter; }

}  // namespace qvwin::wic
