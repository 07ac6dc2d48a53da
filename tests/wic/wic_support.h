// Helpers of the imaging component tests, on the Win32 API alone: COM on the thread, owned
// interface pointers, the fixtures, and a picture opened up to its first frame.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <string>
#include <vector>

// COM initialised on the calling thread for the life of the object.
class ComScope {
 public:
  ComScope() : result_(CoInitialize(nullptr)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

template <typename Interface>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  Interface** out() {
    reset();
    return &p_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }
  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Interface* p_ = nullptr;
};

// The bytes of tests/wic/fixtures/<name>, copied beside the program; empty when missing.
std::vector<unsigned char> wicFixture(const char* name);

// A picture from memory up to its first frame. The bytes must outlive it.
struct OpenedPicture {
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  // The first failure of CoCreateInstance, CreateStream, InitializeFromMemory,
  // CreateDecoderFromStream and GetFrame(0), or S_OK.
  HRESULT open(const std::vector<unsigned char>& bytes);
};

// A frame's pixels as 32bppBGRA through the format converter: the first failing HRESULT of
// every step from CoCreateInstance to CopyPixels, or S_OK with the pixels, 4 bytes each.
struct Bgra {
  HRESULT result = E_FAIL;
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> bytes;
  const BYTE* at(UINT x, UINT y) const { return bytes.data() + (std::size_t(y) * width + x) * 4; }
};
Bgra decodeBgra(const std::vector<unsigned char>& bytes);

// "{xxxxxxxx-...}" for failure messages.
std::string guidText(const GUID& guid);
// "0x88982F50" for failure messages.
std::string hresultText(HRESULT hr);

// An 8-bit grey baseline JPEG of one flat colour (128) of any size, a few bits a block: every
// block is the same two Huffman codes of one bit.
std::vector<unsigned char> flatGreyJpeg(int width, int height);
