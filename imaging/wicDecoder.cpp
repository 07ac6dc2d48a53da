// The Windows Imaging Component decoder: from memory, the frame's size checked first, its
// pixels converted to 32-bit BGRA straight into a DIB section, transparency made a key colour,
// then one copy into a bitmap compatible with the screen.
#include "imaging/wicDecoder.h"

#ifdef _WIN32

#include <vector>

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
  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }

 private:
  Interface* p_ = nullptr;
};

constexpr BYTE kAlphaThreshold = 128;

// Transparent pixels take magenta unless an opaque pixel has it, else the first colour counting
// down from white that none has; the fourth byte is cleared everywhere, as on a loaded bitmap.
void keyTransparentPixels(std::uint32_t* pixels, std::size_t count) {
  bool anyTransparent = false;
  for (std::size_t i = 0; i < count; ++i) anyTransparent |= (pixels[i] >> 24) < kAlphaThreshold;
  if (anyTransparent) {
    std::vector<bool> used(std::size_t(1) << 24, false);
    for (std::size_t i = 0; i < count; ++i)
      if ((pixels[i] >> 24) >= kAlphaThreshold) used[pixels[i] & 0xFFFFFF] = true;
    std::uint32_t key = 0xFF00FF;
    // Fewer than 2^24 pixels, so some colour is always free.
    if (used[key])
      for (key = 0xFFFFFF; used[key]; --key) {
      }
    for (std::size_t i = 0; i < count; ++i)
      if ((pixels[i] >> 24) < kAlphaThreshold) pixels[i] = key;
  }
  for (std::size_t i = 0; i < count; ++i) pixels[i] &= 0xFFFFFF;
}

// The DIB section's pixels copied into a bitmap compatible with the screen.
HBITMAP screenCompatibleCopy(HBITMAP section, UINT width, UINT height) {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP result = CreateCompatibleBitmap(screen, int(width), int(height));
  HDC source = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
  bool copied = false;
  if (result && source && target) {
    HGDIOBJ sourcePrevious = SelectObject(source, section);
    HGDIOBJ targetPrevious = SelectObject(target, result);
    copied = sourcePrevious && targetPrevious &&
             BitBlt(target, 0, 0, int(width), int(height), source, 0, 0, SRCCOPY);
    if (sourcePrevious) SelectObject(source, sourcePrevious);
    if (targetPrevious) SelectObject(target, targetPrevious);
  }
  if (source) DeleteDC(source);
  if (target) DeleteDC(target);
  ReleaseDC(nullptr, screen);
  if (!copied && result) {
    DeleteObject(result);
    result = nullptr;
  }
  return result;
}

}  // namespace

HBITMAP decodeWithImagingComponent(const BYTE* data, DWORD size) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out()))))
    return nullptr;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), size)))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out())))
    return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  if (FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&width, &height)) ||
      !acceptablePictureSize(width, height))
    return nullptr;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom)))
    return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = -LONG(height);  // top-down, as WIC gives the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return nullptr;
  const UINT stride = width * 4;
  HBITMAP result = nullptr;
  if (SUCCEEDED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
    keyTransparentPixels(static_cast<std::uint32_t*>(bits), std::size_t(width) * height);
    GdiFlush();  // the section's bits are written before GDI reads them
    result = screenCompatibleCopy(section, width, height);
  }
  DeleteObject(section);
  return result;
}

}  // namespace pbitmap

#endif
