// The decoder: the stream's bytes taken at Initialize, the format told by their signature, one
// frame whose size comes from the header.
#include "decoder.h"

#include "../com.h"
#include "frame.h"
#include "source.h"

#include <new>

namespace qvwin::wic {

namespace {

class Decoder final : public com::Object<IWICBitmapDecoder, &IID_IWICBitmapDecoder> {
 public:
  explicit Decoder(const Format* format) : fixed_(format != nullptr), format_(format ? *format : Format::jpeg) {}

  HRESULT STDMETHODCALLTYPE QueryCapability(IStream*, DWORD*) override { return E_NOTIMPL; }
  // The bytes from the stream's position to its end. WINCODEC_ERR_COMPONENTNOTFOUND when no
  // installed decoder reads them (or, for a decoder of one format, they are not of it).
  HRESULT STDMETHODCALLTYPE Initialize(IStream* pIStream, WICDecodeOptions) override {
    if (!pIStream) return E_INVALIDARG;
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    SharedSource source;
    HRESULT hr = readSource(pIStream, source);
    if (FAILED(hr)) return hr;
    Format format;
    if (!identify(source->data, source->size, format) || (fixed_ && format != format_) || !loaderFor(format))
      return WINCODEC_ERR_COMPONENTNOTFOUND;
    format_ = format;
    source_ = std::move(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) override {
    if (!pguidContainerFormat) return E_INVALIDARG;
    if (!source_ && !fixed_) return WINCODEC_ERR_NOTINITIALIZED;
    *pguidContainerFormat = containerFormat(format_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDecoderInfo(IWICBitmapDecoderInfo** ppIDecoderInfo) override {
    if (ppIDecoderInfo) *ppIDecoderInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override {
    return source_ ? WINCODEC_ERR_PALETTEUNAVAILABLE : WINCODEC_ERR_NOTINITIALIZED;
  }
  // Metadata is read per frame.
  HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** ppIMetadataQueryReader) override {
    if (ppIMetadataQueryReader) *ppIMetadataQueryReader = nullptr;
    return source_ ? WINCODEC_ERR_UNSUPPORTEDOPERATION : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE GetPreview(IWICBitmapSource** ppIBitmapSource) override {
    if (ppIBitmapSource) *ppIBitmapSource = nullptr;
    return source_ ? WINCODEC_ERR_UNSUPPORTEDOPERATION : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT* pcActualCount) override {
    if (!pcActualCount) return E_INVALIDARG;
    *pcActualCount = 0;
    return source_ ? S_OK : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** ppIThumbnail) override {
    if (ppIThumbnail) *ppIThumbnail = nullptr;
    return source_ ? WINCODEC_ERR_CODECNOTHUMBNAIL : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* pCount) override {
    if (!pCount) return E_INVALIDARG;
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    *pCount = 1;
    return S_OK;
  }
  // The header is read on the first call: WINCODEC_ERR_BADHEADER when it gives no size.
  HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** ppIBitmapFrame) override {
    if (!ppIBitmapFrame) return E_INVALIDARG;
    *ppIBitmapFrame = nullptr;
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    if (headerResult_ == S_FALSE)
      headerResult_ = readHeader(format_, source_->data, source_->size, header_) ? S_OK : WINCODEC_ERR_BADHEADER;
    if (FAILED(headerResult_)) return headerResult_;
    *ppIBitmapFrame = newFrame(source_, format_, header_);
    return *ppIBitmapFrame ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const bool fixed_;
  Format format_;
  SharedSource source_;
  HRESULT headerResult_ = S_FALSE;  // not read yet
  Header header_;
};

}  // namespace

IWICBitmapDecoder* newDecoder(const Format* format) { return new (std::nothrow) Decoder(format); }

}  // namespace qvwin::wic
