// The metadata query reader of a frame: the EXIF orientation, read from the file's bytes.
#include "../com.h"
#include "exif.h"
#include "frame.h"

#include <new>

namespace qvwin::wic {

namespace {

// Query names are compared without regard to ASCII case, as the query language does.
bool sameName(LPCWSTR a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char16_t x = *a >= u'A' && *a <= u'Z' ? char16_t(*a - u'A' + u'a') : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : *b;
    if (x != char16_t(static_cast<unsigned char>(y))) return false;
  }
  return *a == 0 && *b == 0;
}

class QueryReader final : public com::Object<IWICMetadataQueryReader, &IID_IWICMetadataQueryReader> {
 public:
  QueryReader(SharedSource source, Format format) : source_(std::move(source)), format_(format) {
    // Read once, when the reader is made: a bounded walk of the headers, no pixels.
    const unsigned char* tiff = nullptr;
    std::size_t tiffSize = 0;
    if (format_ == Format::jpeg) {
      hasOrientation_ = jpegExif(source_->data, source_->size, tiff, tiffSize) &&
                        tiffShort(tiff, tiffSize, kTagOrientation, orientation_);
    } else if (format_ == Format::tiff) {
      hasOrientation_ = tiffShort(source_->data, source_->size, kTagOrientation, orientation_);
    }
  }

  HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) override {
    if (!pguidContainerFormat) return E_INVALIDARG;
    *pguidContainerFormat = containerFormat(format_);
    return S_OK;
  }
  // The frame's reader sits at the root of the query language.
  HRESULT STDMETHODCALLTYPE GetLocation(UINT cchMaxLength, WCHAR* wzNamespace, UINT* pcchActualLength) override {
    if (!pcchActualLength) return E_INVALIDARG;
    *pcchActualLength = 2;  // "/" and its terminator
    if (!wzNamespace) return S_OK;
    if (cchMaxLength < 2) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    wzNamespace[0] = u'/';
    wzNamespace[1] = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMetadataByName(LPCWSTR wzName, PROPVARIANT* pvarValue) override {
    if (!wzName) return E_INVALIDARG;
    const char* path = format_ == Format::jpeg ? "/app1/ifd/{ushort=274}" : "/ifd/{ushort=274}";
    const bool orientation = (format_ == Format::jpeg || format_ == Format::tiff) &&
                             (sameName(wzName, path) || sameName(wzName, "System.Photo.Orientation"));
    if (!orientation || !hasOrientation_) return WINCODEC_ERR_PROPERTYNOTFOUND;
    if (pvarValue) {
      PropVariantInit(pvarValue);
      pvarValue->vt = VT_UI2;
      pvarValue->uiVal = orientation_;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEnumerator(IEnumString** ppIEnumString) override {
    if (ppIEnumString) *ppIEnumString = nullptr;
    return E_NOTIMPL;
  }

 private:
  const SharedSource source_;
  const Format format_;
  bool hasOrientation_ = false;
  std::uint16_t orientation_ = 0;
};

}  // namespace

IWICMetadataQueryReader* newQueryReader(SharedSource source, Format format) {
  return new (std::nothrow) QueryReader(std::move(source), format);
}

}  // namespace qvwin::wic
