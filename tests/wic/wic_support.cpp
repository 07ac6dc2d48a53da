/*
 * Turns bytes in memory into decoded pictures for the tests, and makes the bytes as well, from
 * fixture files or a generated JPEG. OpenedPicture::open builds the chain from factory to stream,
 * decoder and first frame, and decodeBgra puts a format converter on top of that to copy out
 * pixels. Failures come back as HRESULTs instead of being asserted here, so a test can expect
 * them; the text helpers format them for messages.
 */
#include "wic/wic_support.h"

#include <cstdio>

#include "ole/canvas.h"
#include "support/temp_folder.h"

// Characters are widened one by one with a cast, so names must be ASCII.
std::vector<unsigned char> wicFixture(const char* name) {
  WString relative = TEXT("fixtures\\wic\\");
  for (const char* c = name; *c; ++c) relative.push_back(WCHAR(*c));
  return readWholeFile(besideProgram(relative));
}

// Stops at the first failure and keeps what was obtained before it. Each out() releases the
// previous pointer.
HRESULT OpenedPicture::open(const std::vector<unsigned char>& bytes) {
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.outVoid());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = factory->CreateStream(stream.out()))) return hr;
  // The stream works on the caller's bytes without copying them; the cast is there because the
  // parameter is not const.
  if (FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())))) return hr;
  if (FAILED(hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                   decoder.out())))
    return hr;
  return decoder->GetFrame(0, frame.out());
}

// Check result before using the rest: a failure after GetSize leaves the size filled in but bytes
// empty or zeroed.
Bgra decodeBgra(const std::vector<unsigned char>& bytes) {
  Bgra out;
  OpenedPicture picture;
  if (FAILED(out.result = picture.open(bytes))) return out;
  if (FAILED(out.result = picture.frame->GetSize(&out.width, &out.height))) return out;
  Com<IWICFormatConverter> converter;
  if (FAILED(out.result = picture.factory->CreateFormatConverter(converter.out()))) return out;
  if (FAILED(out.result = converter->Initialize(picture.frame.get(), GUID_WICPixelFormat32bppBGRA,
                                                WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return out;
  // A picture too large to hold here is asked for its first pixel only.
  const bool huge = std::uint64_t(out.width) * out.height > (std::uint64_t(1) << 26);
  // The limit is 67,108,864 pixels, or 256 MB at 4 bytes each: 8192 x 8192 is still decoded whole,
  // 10000 x 10000 is not. The product is taken in 64 bits because it can overflow a UINT.
  const WICRect first{0, 0, 1, 1};
  const UINT width = huge ? 1 : out.width, height = huge ? 1 : out.height;
  out.bytes.assign(std::size_t(width) * height * 4, 0);
  out.result = converter->CopyPixels(huge ? &first : nullptr, width * 4, UINT(out.bytes.size()), out.bytes.data());
  // The size must match the bytes held, since at() computes its offset from width.
  if (huge && SUCCEEDED(out.result)) out.width = out.height = 1;
  return out;
}

std::string guidText(const GUID& g) {
  // 32 digits, 4 hyphens, 2 braces and the terminator make 39.
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::string hresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
  return text;
}

// Width and height are stored in two bytes each, so neither may exceed 65535.
std::vector<unsigned char> flatGreyJpeg(int width, int height) {
  std::vector<unsigned char> j = {0xFF, 0xD8};
  auto segment = [&](unsigned marker, const std::vector<unsigned char>& body) {
    j.push_back(0xFF);
    j.push_back(static_cast<unsigned char>(marker));
    // The length counts its own two bytes but not the marker: a body of 65 is written as 67.
    j.push_back(static_cast<unsigned char>((body.size() + 2) >> 8));
    j.push_back(static_cast<unsigned char>((body.size() + 2) & 0xFF));
    j.insert(j.end(), body.begin(), body.end());
  };
  std::vector<unsigned char> quantisation(65, 1);
  quantisation[0] = 0;  // 8-bit table 0
  segment(0xDB, quantisation);
  // Baseline frame: 8-bit samples, the size, one component sampled 1x1 with table 0.
  segment(0xC0, {8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height & 0xFF),
                 static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 0xFF), 1, 1, 0x11, 0});
  // One code of length 1 in each table: DC difference category 0, and the AC end of block.
  std::vector<unsigned char> dc(18, 0), ac(18, 0);
  dc[0] = 0x00, dc[1] = 1, dc[17] = 0x00;
  ac[0] = 0x10, ac[1] = 1, ac[17] = 0x00;
  segment(0xC4, dc);
  segment(0xC4, ac);
  segment(0xDA, {1, 1, 0x00, 0, 63, 0});
  // Partial blocks count as whole: 203 x 150 gives 26 * 19 = 494 blocks and 988 bits, so 123 zero
  // bytes and a last byte of 0x0F. No data byte is 0xFF, so none needs a stuffed zero after it.
  const std::uint64_t blocks = std::uint64_t((width + 7) / 8) * std::uint64_t((height + 7) / 8);
  const std::uint64_t bits = blocks * 2;
  j.insert(j.end(), std::size_t(bits / 8), 0x00);
  if (bits % 8) j.push_back(static_cast<unsigned char>((1u << (8 - bits % 8)) - 1));  // padded with ones
  j.push_back(0xFF);
  j.push_back(0xD9);
  return j;
}
