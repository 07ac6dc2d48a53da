// IWICBitmapSourceTransform, the decoders' scaling interface: part of our wincodec.h, and
// included on Windows too, where mingw-w64's wincodec.h does not declare it. Needs the
// imaging component's types (WICRect, WICPixelFormatGUID, WICBitmapTransformOptions) first.
#pragma once

// JPEG frames decode at 1/1, 1/2, 1/4 and 1/8 of their size, scaled in libjpeg's DCT: the native
// sizes are ceil(width / s) x ceil(height / s).
// GetClosestSize: the smallest native size at least as large as asked in both directions; the
// full size when none is (a request larger than the picture).
// GetClosestPixelFormat: always 24bppBGR. DoesSupportTransform: only WICBitmapTransformRotate0.
// CopyPixels: uiWidth x uiHeight must be a native size and dstTransform Rotate0 (E_INVALIDARG
// otherwise), the format 24bppBGR (WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT otherwise); prc, in the
// scaled picture, as for IWICBitmapSource::CopyPixels. The frame keeps the last size it decoded.
// (What Windows' own decoders do is theirs: these sentences describe the Linux layer.)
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
