// CoCreateInstance for the imaging factory, and the factory: streams, decoders and format
// converters; every other object it documents answers E_NOTIMPL.
#include "converter.h"
#include "decoder.h"
#include "source.h"

#include "../com.h"
#include "../ole/com_state.h"

namespace qvwin::wic {

namespace {

// Hands out the imaging objects of this layer. CoCreateInstance at the end of the file checks the
// request and passes it to the one static factory, whose QueryInterface gives the caller its
// pointer. From there a caller gets a stream, a format converter, or a decoder, either already
// initialised from a stream or bound to a container format and still to be initialised. The
// remaining creation methods go through notImplemented. The factory has no data members, so calls
// share no state in it, while the objects it makes belong to the caller, who releases them.
class ImagingFactory final : public IWICImagingFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    return com::queryInterface<&IID_IWICImagingFactory>(static_cast<IWICImagingFactory*>(this), riid, ppvObject);
  }
  // One factory serves the process, as a class object would: references are not counted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // The count stays at 1 and nothing is deleted, because the object has static storage; extra
  // Release calls do no harm.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR, const GUID*, DWORD, WICDecodeOptions,
                                                      IWICBitmapDecoder** ppIDecoder) override {
    return notImplemented(ppIDecoder);
  }
  // Makes a decoder that takes whatever format the signature names, then initialises it at once,
  // so the caller receives it ready for GetFrame. The GUID argument is ignored.
  HRESULT STDMETHODCALLTYPE CreateDecoderFromStream(IStream* pIStream, const GUID*, WICDecodeOptions metadataOptions,
                                                    IWICBitmapDecoder** ppIDecoder) override {
    if (!ppIDecoder) return E_INVALIDARG;
    *ppIDecoder = nullptr;
    // The output is already null here, so a caller that looks at it after a failure finds no stale
    // pointer.
    if (!pIStream) return E_INVALIDARG;
    IWICBitmapDecoder* decoder = newDecoder(nullptr);
    if (!decoder) return E_OUTOFMEMORY;
    // This reads the stream to its end and identifies the data, so an unknown format fails here
    // and not at the first frame.
    const HRESULT hr = decoder->Initialize(pIStream, metadataOptions);
    if (FAILED(hr)) {
      // The new decoder holds one reference, and it has not reached the caller; without this
      // release it would leak on every unreadable stream.
      decoder->Release();
      return hr;
    }
    *ppIDecoder = decoder;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFileHandle(ULONG_PTR, const GUID*, WICDecodeOptions,
                                                        IWICBitmapDecoder** ppIDecoder) override {
    return notImplemented(ppIDecoder);
  }
  HRESULT STDMETHODCALLTYPE CreateComponentInfo(REFCLSID, IWICComponentInfo** ppIInfo) override {
    return notImplemented(ppIInfo);
  }
  // Unlike CreateDecoderFromStream, this returns a decoder that has seen no data: the caller must
  // call Initialize, which refuses a stream of another format. Until then GetFrame answers
  // WINCODEC_ERR_NOTINITIALIZED.
  HRESULT STDMETHODCALLTYPE CreateDecoder(REFGUID guidContainerFormat, const GUID*,
                                          IWICBitmapDecoder** ppIDecoder) override {
    if (!ppIDecoder) return E_INVALIDARG;
    *ppIDecoder = nullptr;
    Format format;
    // A known container is not enough: loaderFor gives null for WebP or HEIF when gdk-pixbuf has
    // no module for it, and the caller learns that before it supplies a stream. The decoder copies
    // the format, so passing the address of the local is fine.
    if (!formatOfContainer(guidContainerFormat, format) || !loaderFor(format)) return WINCODEC_ERR_COMPONENTNOTFOUND;
    *ppIDecoder = newDecoder(&format);
    return *ppIDecoder ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID, const GUID*, IWICBitmapEncoder** ppIEncoder) override {
    return notImplemented(ppIEncoder);
  }
  HRESULT STDMETHODCALLTYPE CreatePalette(IWICPalette** ppIPalette) override { return notImplemented(ppIPalette); }
  HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** ppIFormatConverter) override {
    // The creation methods that work need somewhere to put the result, so a null output is an
    // argument error; in notImplemented it is tolerated.
    if (!ppIFormatConverter) return E_INVALIDARG;
    *ppIFormatConverter = newFormatConverter();
    return *ppIFormatConverter ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** ppIBitmapScaler) override {
    return notImplemented(ppIBitmapScaler);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapClipper(IWICBitmapClipper** ppIBitmapClipper) override {
    return notImplemented(ppIBitmapClipper);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFlipRotator(IWICBitmapFlipRotator** ppIBitmapFlipRotator) override {
    return notImplemented(ppIBitmapFlipRotator);
  }
  HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** ppIWICStream) override {
    if (!ppIWICStream) return E_INVALIDARG;
    *ppIWICStream = newStream();
    // A null from newStream is reported as lack of memory, and the output is then null too.
    return *ppIWICStream ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateColorContext(IWICColorContext** ppIWICColorContext) override {
    return notImplemented(ppIWICColorContext);
  }
  HRESULT STDMETHODCALLTYPE CreateColorTransformer(IWICColorTransform** ppIWICColorTransform) override {
    return notImplemented(ppIWICColorTransform);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmap(UINT, UINT, REFWICPixelFormatGUID, WICBitmapCreateCacheOption,
                                         IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource*, WICBitmapCreateCacheOption,
                                                   IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSourceRect(IWICBitmapSource*, UINT, UINT, UINT, UINT,
                                                       IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromMemory(UINT, UINT, REFWICPixelFormatGUID, UINT, UINT, BYTE*,
                                                   IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHBITMAP(HBITMAP, HPALETTE, WICBitmapAlphaChannelOption,
                                                    IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHICON(HICON, IWICBitmap** ppIBitmap) override {
    return notImplemented(ppIBitmap);
  }
  HRESULT STDMETHODCALLTYPE CreateComponentEnumerator(DWORD, DWORD, IEnumUnknown** ppIEnumUnknown) override {
    return notImplemented(ppIEnumUnknown);
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromDecoder(IWICBitmapDecoder*,
                                                                 IWICFastMetadataEncoder** ppIFastEncoder) override {
    return notImplemented(ppIFastEncoder);
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromFrameDecode(
      IWICBitmapFrameDecode*, IWICFastMetadataEncoder** ppIFastEncoder) override {
    return notImplemented(ppIFastEncoder);
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriter(REFGUID, const GUID*, IWICMetadataQueryWriter** ppIQueryWriter) override {
    return notImplemented(ppIQueryWriter);
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriterFromReader(IWICMetadataQueryReader*, const GUID*,
                                                        IWICMetadataQueryWriter** ppIQueryWriter) override {
    return notImplemented(ppIQueryWriter);
  }

 private:
  // A template because each caller passes a different interface type. It clears the output, so
  // code that releases whatever it got back does not touch an uninitialised pointer.
  template <typename Out>
  static HRESULT notImplemented(Out** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

ImagingFactory factory;

}  // namespace

}  // namespace qvwin::wic

// The checks run from the output pointer to the class and then to aggregation, and the first that
// fails decides the code returned. After the first check the output is null on each failure found
// here.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The state is per thread: a thread that has not initialised COM is refused even when another
  // one has.
  if (!qvwin::ole::comInitialisedOnThisThread()) return CO_E_NOTINITIALIZED;
  // The three class identifiers lead to the same object, so asking for a later one brings no
  // further methods.
  const bool ours = rclsid == CLSID_WICImagingFactory || rclsid == CLSID_WICImagingFactory1 ||
                    rclsid == CLSID_WICImagingFactory2;
  // The context is a set of flags, and the in-process one has to be among them: a request for a
  // local server alone is answered as if the class were not registered.
  if (!ours || !(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // An interface the factory does not offer fails here, with the code QueryInterface gives.
  return qvwin::wic::factory.QueryInterface(riid, ppv);
}
