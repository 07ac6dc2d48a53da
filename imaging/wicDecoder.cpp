// The Imaging Component decoder: from memory, the frame's size and orientation read first, the
// pixels decoded at a reduced size where the codec can, transparency made a key colour, then
// turned upright, fitted, and copied once into a bitmap compatible with the screen.
#include "imaging/wicDecoder.h"


#include <cstring>
#include <vector>

#include "imaging/fitting.h"
#include "imaging/pictureFormat.h"

namespace pbitmap {

namespace {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  Interface** out() { return &p_; }
  void** outVoid() { return reinterpret_cast<void**>(&p_); }
  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }

 private:
  Interface* p_ = nullptr;
};

constexpr BYTE kAlphaThreshold = 128;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Transparent pixels take magenta unless an opaque pixel has it, else the first colour counting
// down from white that none has; the fourth byte is cleared everywhere, as on a loaded bitmap.
void keyTransparentPixels(std::vector<std::uint32_t>& pixels) {
  bool anyTransparent = false;
  for (std::uint32_t p : pixels) anyTransparent |= (p >> 24) < kAlphaThreshold;
  if (anyTransparent) {
    std::vector<bool> used(std::size_t(1) << 24, false);
    for (std::uint32_t p : pixels)
      if ((p >> 24) >= kAlphaThreshold) used[p & 0xFFFFFF] = true;
    std::uint32_t key = 0xFF00FF;
    // Fewer than 2^24 pixels, so some colour is always free.
    if (used[key])
      for (key = 0xFFFFFF; used[key]; --key) {
      }
    for (std::uint32_t& p : pixels)
      if ((p >> 24) < kAlphaThreshold) p = key;
  }
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
}

// The EXIF orientation, 1 when the picture has none or the codec gives no metadata.
int frameOrientation(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.out())) || !reader.get()) return 1;
  // The policy name first; codecs that know no policies answer to the paths of JPEG and TIFF.
  const LPCWSTR names[] = {TEXT("System.Photo.Orientation"), TEXT("/app1/ifd/{ushort=274}"), TEXT("/ifd/{ushort=274}")};
  for (LPCWSTR name : names) {
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 0;
    if (SUCCEEDED(reader->GetMetadataByName(name, &value)) && value.vt == VT_UI2) orientation = value.uiVal;
    PropVariantClear(&value);
    if (orientation >= 1 && orientation <= 8) return orientation;
  }
  return 1;
}

// The bytes of each pixel of a native format of the codec's scaling: 3 (24bppBGR), 1 (8bppGray),
// 4 (32bppBGR, 32bppBGRA), 0 for one not handled here.
UINT nativeBytes(const WICPixelFormatGUID& format) {
  if (format == GUID_WICPixelFormat24bppBGR) return 3;
  if (format == GUID_WICPixelFormat8bppGray) return 1;
  if (format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat32bppBGRA) return 4;
  return 0;
}

// Rows of a native format, written at the start of out's own buffer, widened there to 32-bit
// BGRA: from the last pixel back, each read before its wider self is written over it, so that
// no second buffer of the picture's size is needed.
void widenInPlace(fitting::Pixels& out, UINT stride, const WICPixelFormatGUID& format) {
  const std::size_t w = std::size_t(out.width), h = std::size_t(out.height);
  auto* bytes = reinterpret_cast<BYTE*>(out.data.data());
  const UINT size = nativeBytes(format);
  for (std::size_t y = h; y-- > 0;) {
    const BYTE* row = bytes + y * stride;
    for (std::size_t x = w; x-- > 0;) {
      const BYTE* p = row + x * size;
      std::uint32_t pixel;
      if (size == 3)
        pixel = kOpaque | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      else if (size == 1)
        pixel = kOpaque | std::uint32_t(p[0]) * 0x010101u;
      else
        pixel = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                (format == GUID_WICPixelFormat32bppBGR ? kOpaque : std::uint32_t(p[3]) << 24);
      out.data[y * w + x] = pixel;
    }
  }
}

// The frame decoded at a native size between target and its own, where the codec scales
// (a JPEG in its DCT). False when it cannot, and nothing is decoded then.
bool decodeReduced(IWICBitmapFrameDecode* frame, SIZE stored, SIZE target, fitting::Pixels& out) {
  ComPtr<IWICBitmapSourceTransform> transform;
  if (FAILED(frame->QueryInterface(IID_IWICBitmapSourceTransform, transform.outVoid())) || !transform.get())
    return false;
  UINT width = UINT(target.cx), height = UINT(target.cy);
  BOOL rotateless = FALSE;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(transform->GetClosestSize(&width, &height)) ||
      FAILED(transform->DoesSupportTransform(WICBitmapTransformRotate0, &rotateless)) || !rotateless ||
      FAILED(transform->GetClosestPixelFormat(&format)))
    return false;
  // A native size below the target would lose detail the fitting keeps; the full size gains
  // nothing over the plain decode.
  if (LONG(width) < target.cx || LONG(height) < target.cy || (LONG(width) >= stored.cx && LONG(height) >= stored.cy))
    return false;
  const UINT bytes = nativeBytes(format);
  if (bytes == 0) return false;
  const UINT stride = (width * bytes + 3) & ~3u;  // at most width * 4: the rows fit the pixels' buffer
  out.width = LONG(width);
  out.height = LONG(height);
  out.data.assign(std::size_t(width) * height, 0);
  if (FAILED(transform->CopyPixels(nullptr, width, height, &format, WICBitmapTransformRotate0, stride,
                                   UINT(std::size_t(stride) * height), reinterpret_cast<BYTE*>(out.data.data())))) {
    out = fitting::Pixels{};
    return false;
  }
  widenInPlace(out, stride, format);
  return true;
}

HRESULT decodeWhole(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, SIZE stored, fitting::Pixels& out) {
  ComPtr<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateFormatConverter(converter.out());
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  if (FAILED(hr)) return hr;
  out.width = stored.cx;
  out.height = stored.cy;
  out.data.resize(std::size_t(stored.cx) * std::size_t(stored.cy));
  const UINT stride = UINT(stored.cx) * 4;
  return converter->CopyPixels(nullptr, stride, UINT(out.data.size() * 4), reinterpret_cast<BYTE*>(out.data.data()));
}

bool fail(PictureLoad& report, LPCWSTR why, HRESULT hr = S_OK) {
  report.failure = why;
  report.error = hr;
  return false;
}

// The first frame decoded: its size and orientation in report, its pixels as the codec gives
// them, at a reduced size where it can.
bool decodeFrame(const BYTE* data, DWORD size, SIZE bound, PictureLoad& report, fitting::Pixels& pixels) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.outVoid());
  if (FAILED(hr)) return fail(report, TEXT("the Windows Imaging Component is not available"), hr);
  ComPtr<IWICStream> stream;
  if (FAILED(hr = factory->CreateStream(stream.out())) ||
      FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(data), size)))
    return fail(report, TEXT("the Windows Imaging Component is not available"), hr);
  ComPtr<IWICBitmapDecoder> decoder;
  hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out());
  if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) return fail(report, TEXT("no codec on this system reads this format"), hr);
  if (FAILED(hr)) return fail(report, TEXT("the decoder refused the file"), hr);
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  if (FAILED(hr = decoder->GetFrame(0, frame.out())) || FAILED(hr = frame->GetSize(&width, &height)))
    return fail(report, TEXT("the decoder refused the file"), hr);
  report.stored = SIZE{LONG(width), LONG(height)};
  if (!acceptablePictureSize(width, height)) return fail(report, TEXT("it has more pixels than the saver decodes"));

  report.orientation = frameOrientation(frame.get());
  const SIZE upright = fitting::orientedSize(report.stored, report.orientation);
  const SIZE shown = fitting::fittedSize(upright, bound);
  const bool fitted = shown.cx != upright.cx || shown.cy != upright.cy;
  if (!fitted || !decodeReduced(frame.get(), report.stored, fitting::orientedSize(shown, report.orientation), pixels)) {
    if (FAILED(hr = decodeWhole(factory.get(), frame.get(), report.stored, pixels)))
      return fail(report, TEXT("the file is damaged or cut short"), hr);
  }
  return true;
}

}  // namespace

bool decodePixelsWithImagingComponent(const BYTE* data, DWORD size, SIZE bound, PictureLoad& report,
                                      fitting::Pixels& pixels) {
  // The codec's objects, and the decoded picture a frame may keep, go before the pixels are
  // worked on.
  if (!decodeFrame(data, size, bound, report, pixels)) return false;
  const SIZE shown = fitting::fittedSize(fitting::orientedSize(report.stored, report.orientation), bound);
  keyTransparentPixels(pixels.data);
  fitting::orient(pixels, report.orientation);
  if (pixels.width != shown.cx || pixels.height != shown.cy) pixels = fitting::areaAverage(pixels, shown);
  report.loaded = shown;
  return true;
}

HBITMAP decodeWithImagingComponent(const BYTE* data, DWORD size, SIZE bound, PictureLoad& report) {
  fitting::Pixels pixels;
  if (!decodePixelsWithImagingComponent(data, size, bound, report, pixels)) return nullptr;
  HBITMAP bitmap = fitting::bitmapFromPixels(pixels);
  if (!bitmap) {
    report.loaded = SIZE{0, 0};
    report.failure = TEXT("there is not enough memory for its bitmap");
  }
  return bitmap;
}

}  // namespace pbitmap
