// The codec's own scaling interface of the Imaging Component. The installed mingw-w64 SDK does
// not declare it, so the Windows build declares it here from its documentation; on Linux our
// layer's wincodec.h has it.
#pragma once

#include "winapi.h"

#ifdef _WIN32
#include <wincodec.h>

#ifndef __IWICBitmapSourceTransform_INTERFACE_DEFINED__
#define __IWICBitmapSourceTransform_INTERFACE_DEFINED__

struct IWICBitmapSourceTransform : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT uiWidth, UINT uiHeight,
                                               WICPixelFormatGUID* pguidDstFormat,
                                               WICBitmapTransformOptions dstTransform, UINT nStride,
                                               UINT cbBufferSize, BYTE* pbBuffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* puiWidth, UINT* puiHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* pguidDstFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions dstTransform,
                                                         BOOL* pfIsSupported) = 0;
};

inline const IID IID_IWICBitmapSourceTransform = {
    0x3B16811B, 0x6A43, 0x4EC9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};

#endif
#endif
