// The factory and its streams: COM on the thread first, the documented identifiers, streams
// over memory, and data that no decoder reads.
#include <gtest/gtest.h>

#include <thread>

#include "wic/wic_support.h"

namespace {

// The work runs on a thread of its own, because the thread that runs the tests may already have
// COM initialised. The same CoCreateInstance call is made before and after the ComScope, so the
// two results differ by COM's state on that thread and not by the arguments.
TEST(ImagingFactory, NeedsComInitialisedOnTheThread) {
  // Both results start at the opposite of what is expected and the pointer starts non-null, so a
  // call that never ran, or that left its out pointer untouched on failure, fails the test.
  HRESULT without = S_OK, with = E_FAIL;
  void* factoryWithout = reinterpret_cast<void*>(1);
  std::thread([&] {
    without = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               &factoryWithout);
    ComScope com;
    // Declared after com and so destroyed before it: the factory has to be released while COM is
    // still initialised on this thread.
    Com<IWICImagingFactory> factory;
    with = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            factory.outVoid());
  }).join();
  // join() has returned, so the thread has finished writing the captured locals and they can be
  // read without a lock.
  EXPECT_EQ(CO_E_NOTINITIALIZED, without) << hresultText(without);
  EXPECT_EQ(nullptr, factoryWithout);
  EXPECT_EQ(S_OK, with) << hresultText(with);
}

// Compares the constants that the build links or declares with literals written out here, so a
// wrong byte in a declaration shows up by name instead of as a failed COM call elsewhere.
TEST(ImagingFactory, IdentifiersHaveTheirDocumentedValues) {
  struct Case {
    const char* name;
    const GUID& declared;
    GUID documented;
  };
  // Some entries are near twins, so all 16 bytes count: the source transform and frame decode
  // interfaces agree in their first three fields and differ only in the last eight bytes, and the
  // four pixel formats differ in the last byte alone.
  const Case cases[] = {
      {"CLSID_WICImagingFactory1", CLSID_WICImagingFactory1, {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}}},
      {"CLSID_WICImagingFactory2", CLSID_WICImagingFactory2, {0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}}},
      {"IID_IWICImagingFactory", IID_IWICImagingFactory, {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}}},
      {"IID_IWICBitmapSourceTransform", IID_IWICBitmapSourceTransform, {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}}},
      {"IID_IWICBitmapFrameDecode", IID_IWICBitmapFrameDecode, {0x3b16811b, 0x6a43, 0x4ec9, {0xa8, 0x13, 0x3d, 0x93, 0x0c, 0x13, 0xb9, 0x40}}},
      {"IID_IWICMetadataQueryReader", IID_IWICMetadataQueryReader, {0x30989668, 0xe1c9, 0x4597, {0xb3, 0x95, 0x45, 0x8e, 0xed, 0xb8, 0x08, 0xdf}}},
      {"GUID_ContainerFormatBmp", GUID_ContainerFormatBmp, {0x0af1d87e, 0xfcfe, 0x4188, {0xbd, 0xeb, 0xa7, 0x90, 0x64, 0x71, 0xcb, 0xe3}}},
      {"GUID_ContainerFormatPng", GUID_ContainerFormatPng, {0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}}},
      {"GUID_ContainerFormatIco", GUID_ContainerFormatIco, {0xa3a860c4, 0x338f, 0x4c17, {0x91, 0x9a, 0xfb, 0xa4, 0xb5, 0x62, 0x8f, 0x21}}},
      {"GUID_ContainerFormatJpeg", GUID_ContainerFormatJpeg, {0x19e4a5aa, 0x5662, 0x4fc5, {0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57}}},
      {"GUID_ContainerFormatTiff", GUID_ContainerFormatTiff, {0x163bcc30, 0xe2e9, 0x4f0b, {0x96, 0x1d, 0xa3, 0xe9, 0xfd, 0xb7, 0x88, 0xa3}}},
      {"GUID_ContainerFormatGif", GUID_ContainerFormatGif, {0x1f8a5601, 0x7d4d, 0x4cbd, {0x9c, 0x82, 0x1b, 0xc8, 0xd4, 0xee, 0xb9, 0xa5}}},
      {"GUID_ContainerFormatWmp", GUID_ContainerFormatWmp, {0x57a37caa, 0x367a, 0x4540, {0x91, 0x6b, 0xf1, 0x83, 0xc5, 0x09, 0x3a, 0x4b}}},
      {"GUID_ContainerFormatWebp", GUID_ContainerFormatWebp, {0xe094b0e2, 0x67f2, 0x45b3, {0xb0, 0xea, 0x11, 0x53, 0x37, 0xca, 0x7c, 0xf3}}},
      {"GUID_ContainerFormatHeif", GUID_ContainerFormatHeif, {0xe1e62521, 0x6787, 0x405b, {0xa3, 0x39, 0x50, 0x07, 0x15, 0xb5, 0x76, 0x3f}}},
      {"GUID_WICPixelFormat8bppGray", GUID_WICPixelFormat8bppGray, {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x08}}},
      {"GUID_WICPixelFormat24bppBGR", GUID_WICPixelFormat24bppBGR, {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}}},
      {"GUID_WICPixelFormat32bppBGR", GUID_WICPixelFormat32bppBGR, {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0e}}},
      {"GUID_WICPixelFormat32bppBGRA", GUID_WICPixelFormat32bppBGRA, {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(IsEqualGUID(c.documented, c.declared)) << c.name << " is " << guidText(c.declared);
}

// Walks one stream through read, seek from the end, short read, size and write. The steps depend
// on each other, since each read or write starts where the previous call left the position.
TEST(WicStream, ReadsTheCallersMemoryOnceInitialised) {
  ComScope com;
  Com<IWICImagingFactory> factory;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   factory.outVoid()));
  Com<IWICStream> stream;
  ASSERT_EQ(S_OK, factory->CreateStream(stream.out()));
  BYTE memory[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  ASSERT_EQ(S_OK, stream->InitializeFromMemory(memory, sizeof memory));
  BYTE read[4] = {};
  ULONG got = 0;
  // SUCCEEDED and not S_OK, because a stream may report a short read with S_FALSE; the count in
  // got is what decides.
  EXPECT_TRUE(SUCCEEDED(stream->Read(read, 4, &got)));
  EXPECT_EQ(4u, got);
  EXPECT_EQ('d', read[3]);
  LARGE_INTEGER back{};
  // Two back from the end of 6 bytes is position 4, so the next read of 4 gets just 'e' and 'f'.
  back.QuadPart = -2;
  ULARGE_INTEGER position{};
  EXPECT_EQ(S_OK, stream->Seek(back, STREAM_SEEK_END, &position));
  EXPECT_EQ(4u, position.QuadPart);
  EXPECT_TRUE(SUCCEEDED(stream->Read(read, 4, &got)));
  EXPECT_EQ(2u, got);  // only what is left
  EXPECT_EQ('f', read[1]);
  STATSTG stat{};
  // Without the name there is no string in stat that the caller would have to free.
  EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(6u, stat.cbSize.QuadPart);
  // The memory is the stream's: what is written lands in it.
  EXPECT_EQ(S_OK, stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  // One byte is written, not the literal's terminator, so 'b' at memory[1] is not overwritten.
  EXPECT_EQ(S_OK, stream->Write("Z", 1, &got));
  EXPECT_EQ('Z', memory[0]);
}

TEST(ImagingFactory, DataThatNoDecoderReadsIsComponentNotFound) {
  ComScope com;
  // The lengths are 20, 64, 2 and 4. The first two are above the limit of 4 below and must give
  // the exact code; the two bare signatures need only fail. The zeros need the count constructor,
  // as a literal would end at its first null.
  const std::string texts[] = {"not a picture at all", std::string(64, '\0'), "BM", "\x89PNG"};
  for (const std::string& text : texts) {
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    // Declared after bytes so that it is destroyed first, because its stream reads from them.
    OpenedPicture picture;
    const HRESULT hr = picture.open(bytes);
    // A signature alone may find a decoder that then refuses the rest.
    if (text.size() > 4) {
      EXPECT_EQ(WINCODEC_ERR_COMPONENTNOTFOUND, hr) << hresultText(hr);
    }
    EXPECT_TRUE(FAILED(hr)) << hresultText(hr);
    // The frame is the last thing open() obtains, so a failure at whichever step must leave it
    // null.
    EXPECT_FALSE(picture.frame);
  }
}

}  // namespace
