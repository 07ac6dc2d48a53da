// The Windows Imaging Component subset of the Linux build: COM activation of the imaging
// factory, streams over memory, decoders and frames, the format converter, JPEG scaling in the
// decoder and the orientation from the EXIF metadata. The interfaces keep the documented method
// order, so their virtual tables have the documented layout; interfaces that only appear in a
// signature are declared and nothing more. Methods this layer does not implement answer
// E_NOTIMPL.
#pragma once

#include "base.h"
#include "gdi.h"
#include "ole.h"
#include "user.h"

// ---- COM activation ------------------------------------------------------------------------

#define CLSCTX_INPROC_SERVER 0x1
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

// The one class of the layer is the imaging factory (CLSID_WICImagingFactory, 1 or 2), in
// process. CO_E_NOTINITIALIZED when COM is not initialised on the calling thread, as on Windows;
// REGDB_E_CLASSNOTREG for any other class or a context without CLSCTX_INPROC_SERVER.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                LPVOID* ppv);

// ---- Property values -----------------------------------------------------------------------

typedef unsigned char UCHAR;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BOOL = 11,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_BLOB = 65,
  VT_VECTOR = 0x1000,
};

typedef struct tagBLOB {
  ULONG cbSize;
  BYTE* pBlobData;
} BLOB;

typedef struct tagPROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    CHAR cVal;
    UCHAR bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    LPSTR pszVal;
    LPWSTR pwszVal;
    BLOB blob;
  };
} PROPVARIANT;

inline void PropVariantInit(PROPVARIANT* pvar) { *pvar = PROPVARIANT{}; }
// Frees what the value owns (strings and blobs from CoTaskMemAlloc) and leaves VT_EMPTY.
// DISP_E_BADVARTYPE, the value untouched, for a type this layer does not know.
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
HRESULT WINAPI PropVariantClear(PROPVARIANT* pvar);

// ---- Results -------------------------------------------------------------------------------

#define WINCODEC_ERR_WRONGSTATE ((HRESULT)0x88982F04L)
#define WINCODEC_ERR_VALUEOUTOFRANGE ((HRESULT)0x88982F05L)
#define WINCODEC_ERR_UNKNOWNIMAGEFORMAT ((HRESULT)0x88982F07L)
#define WINCODEC_ERR_NOTINITIALIZED ((HRESULT)0x88982F0CL)
#define WINCODEC_ERR_PROPERTYNOTFOUND ((HRESULT)0x88982F40L)
#define WINCODEC_ERR_CODECNOTHUMBNAIL ((HRESULT)0x88982F44L)
#define WINCODEC_ERR_PALETTEUNAVAILABLE ((HRESULT)0x88982F45L)
#define WINCODEC_ERR_COMPONENTNOTFOUND ((HRESULT)0x88982F50L)
#define WINCODEC_ERR_IMAGESIZEOUTOFRANGE ((HRESULT)0x88982F51L)
#define WINCODEC_ERR_BADIMAGE ((HRESULT)0x88982F60L)
#define WINCODEC_ERR_BADHEADER ((HRESULT)0x88982F61L)
#define WINCODEC_ERR_FRAMEMISSING ((HRESULT)0x88982F62L)
#define WINCODEC_ERR_BADMETADATAHEADER ((HRESULT)0x88982F63L)
#define WINCODEC_ERR_STREAMREAD ((HRESULT)0x88982F72L)
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT ((HRESULT)0x88982F80L)
#define WINCODEC_ERR_UNSUPPORTEDOPERATION ((HRESULT)0x88982F81L)
#define WINCODEC_ERR_INSUFFICIENTBUFFER ((HRESULT)0x88982F8CL)
#define WINCODEC_ERR_INVALIDQUERYREQUEST ((HRESULT)0x88982F90L)

// ---- Types ---------------------------------------------------------------------------------

typedef GUID WICPixelFormatGUID;
typedef const GUID& REFWICPixelFormatGUID;
typedef BYTE* WICInProcPointer;

typedef struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
} WICRect;

enum WICDecodeOptions {
  WICDecodeMetadataCacheOnDemand = 0,
  WICDecodeMetadataCacheOnLoad = 0x1,
};

enum WICBitmapDitherType {
  WICBitmapDitherTypeNone = 0,
  WICBitmapDitherTypeSolid = 0,
  WICBitmapDitherTypeOrdered4x4 = 0x1,
  WICBitmapDitherTypeOrdered8x8 = 0x2,
  WICBitmapDitherTypeOrdered16x16 = 0x3,
  WICBitmapDitherTypeSpiral4x4 = 0x4,
  WICBitmapDitherTypeSpiral8x8 = 0x5,
  WICBitmapDitherTypeDualSpiral4x4 = 0x6,
  WICBitmapDitherTypeDualSpiral8x8 = 0x7,
  WICBitmapDitherTypeErrorDiffusion = 0x8,
};

enum WICBitmapPaletteType {
  WICBitmapPaletteTypeCustom = 0,
  WICBitmapPaletteTypeMedianCut = 0x1,
  WICBitmapPaletteTypeFixedBW = 0x2,
  WICBitmapPaletteTypeFixedHalftone8 = 0x3,
  WICBitmapPaletteTypeFixedHalftone27 = 0x4,
  WICBitmapPaletteTypeFixedHalftone64 = 0x5,
  WICBitmapPaletteTypeFixedHalftone125 = 0x6,
  WICBitmapPaletteTypeFixedHalftone216 = 0x7,
  WICBitmapPaletteTypeFixedWebPalette = 0x7,
  WICBitmapPaletteTypeFixedHalftone252 = 0x8,
  WICBitmapPaletteTypeFixedHalftone256 = 0x9,
  WICBitmapPaletteTypeFixedGray4 = 0xA,
  WICBitmapPaletteTypeFixedGray16 = 0xB,
  WICBitmapPaletteTypeFixedGray256 = 0xC,
};

enum WICBitmapTransformOptions {
  WICBitmapTransformRotate0 = 0,
  WICBitmapTransformRotate90 = 0x1,
  WICBitmapTransformRotate180 = 0x2,
  WICBitmapTransformRotate270 = 0x3,
  WICBitmapTransformFlipHorizontal = 0x8,
  WICBitmapTransformFlipVertical = 0x10,
};

enum WICBitmapInterpolationMode {
  WICBitmapInterpolationModeNearestNeighbor = 0,
  WICBitmapInterpolationModeLinear = 0x1,
  WICBitmapInterpolationModeCubic = 0x2,
  WICBitmapInterpolationModeFant = 0x3,
  WICBitmapInterpolationModeHighQualityCubic = 0x4,
};

enum WICBitmapCreateCacheOption {
  WICBitmapNoCache = 0,
  WICBitmapCacheOnDemand = 0x1,
  WICBitmapCacheOnLoad = 0x2,
};

enum WICBitmapAlphaChannelOption {
  WICBitmapUseAlpha = 0,
  WICBitmapUsePremultipliedAlpha = 0x1,
  WICBitmapIgnoreAlpha = 0x2,
};

// ---- Identifiers ---------------------------------------------------------------------------

extern const CLSID CLSID_WICImagingFactory;
extern const CLSID CLSID_WICImagingFactory1;
extern const CLSID CLSID_WICImagingFactory2;

extern const IID IID_IWICImagingFactory;
extern const IID IID_IWICStream;
extern const IID IID_IWICBitmapSource;
extern const IID IID_IWICBitmapDecoder;
extern const IID IID_IWICBitmapFrameDecode;
extern const IID IID_IWICBitmapSourceTransform;
extern const IID IID_IWICFormatConverter;
extern const IID IID_IWICMetadataQueryReader;

extern const GUID GUID_ContainerFormatBmp;
extern const GUID GUID_ContainerFormatPng;
extern const GUID GUID_ContainerFormatIco;
extern const GUID GUID_ContainerFormatJpeg;
extern const GUID GUID_ContainerFormatTiff;
extern const GUID GUID_ContainerFormatGif;
extern const GUID GUID_ContainerFormatWmp;
extern const GUID GUID_ContainerFormatWebp;
extern const GUID GUID_ContainerFormatHeif;

extern const GUID GUID_WICPixelFormatDontCare;
extern const GUID GUID_WICPixelFormat8bppGray;
extern const GUID GUID_WICPixelFormat24bppBGR;
extern const GUID GUID_WICPixelFormat32bppBGR;
extern const GUID GUID_WICPixelFormat32bppBGRA;

// ---- Interfaces ----------------------------------------------------------------------------

// Only named in signatures here.
struct IEnumString;
struct IEnumUnknown;
struct IWICPalette;
struct IWICBitmap;
struct IWICBitmapEncoder;
struct IWICBitmapDecoderInfo;
struct IWICComponentInfo;
struct IWICBitmapScaler;
struct IWICBitmapClipper;
struct IWICBitmapFlipRotator;
struct IWICColorContext;
struct IWICColorTransform;
struct IWICFastMetadataEncoder;
struct IWICMetadataQueryWriter;

// A stream over memory that the caller keeps alive and unchanged while the stream or any
// decoder made from it lives. Before InitializeFromMemory every method answers
// WINCODEC_ERR_NOTINITIALIZED; a second initialisation WINCODEC_ERR_WRONGSTATE. Reads, seeks
// and Stat work as on any stream; writing within the block overwrites it, past its end
// STG_E_MEDIUMFULL. The other initialisations are not implemented.
struct IWICStream : public IStream {
  virtual HRESULT STDMETHODCALLTYPE InitializeFromIStream(IStream* pIStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeFromFilename(LPCWSTR wzFileName, DWORD dwDesiredAccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeFromMemory(WICInProcPointer pbBuffer, DWORD cbBufferSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeFromIStreamRegion(IStream* pIStream, ULARGE_INTEGER ulOffset,
                                                                ULARGE_INTEGER ulMaxSize) = 0;
};

struct IWICBitmapSource : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSize(UINT* puiWidth, UINT* puiHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResolution(double* pDpiX, double* pDpiY) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* pIPalette) = 0;
  // prc null copies the whole bitmap; otherwise it must lie inside it (E_INVALIDARG). Rows are
  // cbStride bytes apart, which must hold a row of the rectangle (E_INVALIDARG), and the buffer
  // must hold every row (WINCODEC_ERR_INSUFFICIENTBUFFER). Only each row's pixels are written.
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize,
                                               BYTE* pbBuffer) = 0;
};

// The metadata of a frame, read from its bytes. GetMetadataByName knows the orientation of
// EXIF: "/app1/ifd/{ushort=274}" in a JPEG, "/ifd/{ushort=274}" in a TIFF, and the policy name
// "System.Photo.Orientation" in both, as VT_UI2 with the stored value (1 to 8 in a valid file;
// any other value is given as stored); WINCODEC_ERR_PROPERTYNOTFOUND when the file has none,
// and for any other name. A null pvarValue only asks whether the value is there.
struct IWICMetadataQueryReader : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLocation(UINT cchMaxLength, WCHAR* wzNamespace, UINT* pcchActualLength) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadataByName(LPCWSTR wzName, PROPVARIANT* pvarValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnumerator(IEnumString** ppIEnumString) = 0;
};

// A frame's native pixel format is 24bppBGR for an opaque picture and 32bppBGRA for one that
// can be transparent (its header says so: a PNG with alpha or tRNS, a GIF with a transparent
// colour, an icon, a TIFF with extra samples, a WebP or HEIF with alpha). GetSize reads the
// header and decodes nothing; the first CopyPixels decodes the whole picture once and the
// frame keeps it. A picture larger than the layer's limit (64 megapixels, whatever its shape) gives
// WINCODEC_ERR_IMAGESIZEOUTOFRANGE, and one that is cut short or corrupt WINCODEC_ERR_BADIMAGE,
// from CopyPixels: never rows left blank. Only JPEG frames give IWICBitmapSourceTransform
// through QueryInterface; every frame gives a metadata query reader.
struct IWICBitmapFrameDecode : public IWICBitmapSource {
  virtual HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** ppIMetadataQueryReader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColorContexts(UINT cCount, IWICColorContext** ppIColorContexts,
                                                     UINT* pcActualCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** ppIThumbnail) = 0;
};

// Made for JPEG, PNG, GIF (its first frame), BMP, ICO (the image gdk-pixbuf picks), TIFF (its
// first page) and, where gdk-pixbuf has the loader, WebP, HEIF and AVIF (GUID_ContainerFormatHeif,
// as on Windows), chosen by the data's signature. One frame.
struct IWICBitmapDecoder : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryCapability(IStream* pIStream, DWORD* pdwCapability) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(IStream* pIStream, WICDecodeOptions cacheOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDecoderInfo(IWICBitmapDecoderInfo** ppIDecoderInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* pIPalette) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** ppIMetadataQueryReader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPreview(IWICBitmapSource** ppIBitmapSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColorContexts(UINT cCount, IWICColorContext** ppIColorContexts,
                                                     UINT* pcActualCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** ppIThumbnail) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* pCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** ppIBitmapFrame) = 0;
};

#include "sourcetransform.h"

// Converts 24bppBGR, 32bppBGR and 32bppBGRA sources to any of those three; alpha is dropped,
// or made opaque (255), never blended. Before Initialize the source methods answer
// WINCODEC_ERR_NOTINITIALIZED, and a second Initialize WINCODEC_ERR_WRONGSTATE; a pair it cannot
// convert gives WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT. Dither, palette and threshold are ignored.
struct IWICFormatConverter : public IWICBitmapSource {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* pISource, REFWICPixelFormatGUID dstFormat,
                                               WICBitmapDitherType dither, IWICPalette* pIPalette,
                                               double alphaThresholdPercent,
                                               WICBitmapPaletteType paletteTranslate) = 0;
  virtual HRESULT STDMETHODCALLTYPE CanConvert(REFWICPixelFormatGUID srcPixelFormat,
                                               REFWICPixelFormatGUID dstPixelFormat, BOOL* pfCanConvert) = 0;
};

// Implemented: CreateDecoderFromStream, CreateDecoder, CreateFormatConverter and CreateStream.
// A stream whose data no decoder reads gives WINCODEC_ERR_COMPONENTNOTFOUND.
struct IWICImagingFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR wzFilename, const GUID* pguidVendor,
                                                              DWORD dwDesiredAccess,
                                                              WICDecodeOptions metadataOptions,
                                                              IWICBitmapDecoder** ppIDecoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDecoderFromStream(IStream* pIStream, const GUID* pguidVendor,
                                                            WICDecodeOptions metadataOptions,
                                                            IWICBitmapDecoder** ppIDecoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDecoderFromFileHandle(ULONG_PTR hFile, const GUID* pguidVendor,
                                                                WICDecodeOptions metadataOptions,
                                                                IWICBitmapDecoder** ppIDecoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateComponentInfo(REFCLSID clsidComponent, IWICComponentInfo** ppIInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDecoder(REFGUID guidContainerFormat, const GUID* pguidVendor,
                                                  IWICBitmapDecoder** ppIDecoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID guidContainerFormat, const GUID* pguidVendor,
                                                  IWICBitmapEncoder** ppIEncoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePalette(IWICPalette** ppIPalette) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** ppIFormatConverter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** ppIBitmapScaler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapClipper(IWICBitmapClipper** ppIBitmapClipper) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFlipRotator(IWICBitmapFlipRotator** ppIBitmapFlipRotator) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** ppIWICStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateColorContext(IWICColorContext** ppIWICColorContext) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateColorTransformer(IWICColorTransform** ppIWICColorTransform) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmap(UINT uiWidth, UINT uiHeight, REFWICPixelFormatGUID pixelFormat,
                                                 WICBitmapCreateCacheOption option, IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource* pIBitmapSource,
                                                           WICBitmapCreateCacheOption option,
                                                           IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromSourceRect(IWICBitmapSource* pIBitmapSource, UINT x, UINT y,
                                                               UINT width, UINT height, IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromMemory(UINT uiWidth, UINT uiHeight,
                                                           REFWICPixelFormatGUID pixelFormat, UINT cbStride,
                                                           UINT cbBufferSize, BYTE* pbBuffer,
                                                           IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromHBITMAP(HBITMAP hBitmap, HPALETTE hPalette,
                                                            WICBitmapAlphaChannelOption options,
                                                            IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromHICON(HICON hIcon, IWICBitmap** ppIBitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateComponentEnumerator(DWORD componentTypes, DWORD options,
                                                              IEnumUnknown** ppIEnumUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromDecoder(
      IWICBitmapDecoder* pIDecoder, IWICFastMetadataEncoder** ppIFastEncoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromFrameDecode(
      IWICBitmapFrameDecode* pIFrameDecoder, IWICFastMetadataEncoder** ppIFastEncoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateQueryWriter(REFGUID guidMetadataFormat, const GUID* pguidVendor,
                                                      IWICMetadataQueryWriter** ppIQueryWriter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateQueryWriterFromReader(IWICMetadataQueryReader* pIQueryReader,
                                                                const GUID* pguidVendor,
                                                                IWICMetadataQueryWriter** ppIQueryWriter) = 0;
};
