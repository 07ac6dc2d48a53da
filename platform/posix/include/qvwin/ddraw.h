// DirectDraw 1 of the Win32 subset for the Linux build: the object, its surfaces, the structures,
// flags and results the saver meets. Methods keep the documented order, so that the virtual
// tables have the documented layout; the ones the saver never calls answer DDERR_UNSUPPORTED.
#pragma once

#include "base.h"
#include "gdi.h"
#include "ole.h"

typedef LONG* LPLONG;

// ---- Results -------------------------------------------------------------------------------

#define QVWIN_DDHRESULT(code) ((HRESULT)(0x88760000L | (code)))

// These shared results are plain COM codes, so a caller can't tell DDERR_UNSUPPORTED from any
// other E_NOTIMPL. DD_FALSE is S_FALSE, which passes SUCCEEDED; compare with DD_OK when the
// difference matters.
#define DD_OK S_OK
#define DD_FALSE S_FALSE
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_UNSUPPORTED E_NOTIMPL
// The decimal code lands in the low 16 bits: 5 gives 0x88760005. Where long has 64 bits, the
// constant in the macro is a positive number, and only the cast to a 32-bit HRESULT makes it
// negative, which is what FAILED tests.
#define DDERR_ALREADYINITIALIZED QVWIN_DDHRESULT(5)
#define DDERR_INVALIDCAPS QVWIN_DDHRESULT(100)
#define DDERR_INVALIDOBJECT QVWIN_DDHRESULT(130)
#define DDERR_INVALIDPIXELFORMAT QVWIN_DDHRESULT(145)
#define DDERR_INVALIDRECT QVWIN_DDHRESULT(150)
#define DDERR_NOCOOPERATIVELEVELSET QVWIN_DDHRESULT(212)
#define DDERR_NOEXCLUSIVEMODE QVWIN_DDHRESULT(225)
#define DDERR_SURFACEBUSY QVWIN_DDHRESULT(430)
// 450 is 0x1C2, so this shows up in a debugger or log as 0x887601C2.
#define DDERR_SURFACELOST QVWIN_DDHRESULT(450)
#define DDERR_WASSTILLDRAWING QVWIN_DDHRESULT(540)
#define DDERR_INVALIDDIRECTDRAWGUID QVWIN_DDHRESULT(561)
#define DDERR_PRIMARYSURFACEALREADYEXISTS QVWIN_DDHRESULT(564)
#define DDERR_EXCLUSIVEMODEALREADYSET QVWIN_DDHRESULT(581)
#define DDERR_HWNDALREADYSET QVWIN_DDHRESULT(571)
#define DDERR_NOTLOCKED QVWIN_DDHRESULT(584)
#define DDERR_DCALREADYCREATED QVWIN_DDHRESULT(620)

// ---- Structures ----------------------------------------------------------------------------

typedef struct _DDCOLORKEY {
  // The key is an inclusive range from low to high, in the raw pixel format of the surface. A
  // single transparent colour needs the same value in both fields.
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

typedef struct _DDSCAPS {
  DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

typedef struct _DDPIXELFORMAT {
  // The caller sets this to sizeof(DDPIXELFORMAT) before passing the structure.
  DWORD dwSize;
  // The DDPF_ bits here decide which name of each union below applies. Each union occupies a
  // single DWORD, so the choice never moves a later field.
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
  };
  union {
    // For RGB, each mask marks the bits of one channel within a pixel. A 16-bit 5-6-5 format has
    // red 0xF800, green 0x07E0 and blue 0x001F; take shifts from the masks rather than assuming a
    // channel order.
    DWORD dwRBitMask;
    DWORD dwYBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
  };
  union {
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
    DWORD dwRGBZBitMask;
    DWORD dwYUVZBitMask;
  };
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

typedef struct _DDSURFACEDESC {
  // Set this with sizeof, not a literal: with 4-byte DWORDs the structure takes 108 bytes when
  // pointers have 4 bytes, but 120 when they have 8, because lpSurface is then aligned and the end
  // is padded.
  DWORD dwSize;
  // DDSD_ bits that say which of the other fields hold a value. A field whose bit is clear is to
  // be ignored, whatever it contains.
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    // Bytes from one row to the next, signed, and possibly more than the visible pixels need. A
    // 640-pixel row of 32 bits takes 2560 bytes, yet row y must still be found at lpSurface + y *
    // lPitch.
    LONG lPitch;
    DWORD dwLinearSize;
  };
  DWORD dwBackBufferCount;
  union {
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// Declared ahead of its body because DDBLTFX and the enumeration callbacks hold or take pointers
// to it.
struct IDirectDrawSurface;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

typedef struct _DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  union {
    DWORD dwZDestConst;
    LPDIRECTDRAWSURFACE lpDDSZBufferDest;
  };
  DWORD dwZSrcConstBitDepth;
  union {
    DWORD dwZSrcConst;
    LPDIRECTDRAWSURFACE lpDDSZBufferSrc;
  };
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
  };
  union {
    // A raw pixel value in the destination's format, not a COLORREF: full red on a 5-6-5 surface
    // is 0xF800. It shares storage with lpDDSPattern, so a fill colour and a pattern surface can't
    // be given together.
    DWORD dwFillColor;
    DWORD dwFillDepth;
    DWORD dwFillPixel;
    LPDIRECTDRAWSURFACE lpDDSPattern;
  };
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

// Declared for the method signatures only; nothing of ours fills them.
typedef struct _DDCAPS DDCAPS, *LPDDCAPS;
typedef struct _DDBLTBATCH DDBLTBATCH, *LPDDBLTBATCH;
typedef struct _DDOVERLAYFX DDOVERLAYFX, *LPDDOVERLAYFX;
// The clipper and palette types stay incomplete in this header. Their pointers can be passed on or
// tested for null, but calling a method on one, even Release, doesn't compile with these
// declarations alone.
struct IDirectDrawClipper;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
struct IDirectDrawPalette;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;
struct IDirectDraw;
typedef IDirectDraw* LPDIRECTDRAW;

// By DirectDraw's convention an enumeration callback returns 1 to continue and 0 to stop.
// Returning DD_OK, which is 0, therefore ends the enumeration at the first entry.
typedef HRESULT(CALLBACK* LPDDENUMMODESCALLBACK)(LPDDSURFACEDESC, LPVOID);
typedef HRESULT(CALLBACK* LPDDENUMSURFACESCALLBACK)(LPDIRECTDRAWSURFACE, LPDDSURFACEDESC, LPVOID);

// ---- Flags ---------------------------------------------------------------------------------

#define DDSD_CAPS 0x00000001L
// An offscreen surface of a given size needs DDSD_CAPS, DDSD_HEIGHT and DDSD_WIDTH, together 0x7.
// A flipping primary takes its size from the display mode and needs DDSD_CAPS and
// DDSD_BACKBUFFERCOUNT, together 0x21.
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
#define DDSD_BACKBUFFERCOUNT 0x00000020L
#define DDSD_LPSURFACE 0x00000800L
#define DDSD_PIXELFORMAT 0x00001000L

// A flipping primary combines DDSCAPS_PRIMARYSURFACE, DDSCAPS_FLIP and DDSCAPS_COMPLEX, giving
// 0x218. DDSCAPS_BACKBUFFER is then what GetAttachedSurface is asked for.
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_COMPLEX 0x00000008L
#define DDSCAPS_FLIP 0x00000010L
#define DDSCAPS_FRONTBUFFER 0x00000020L
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_OVERLAY 0x00000080L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_TEXTURE 0x00001000L
#define DDSCAPS_3DDEVICE 0x00002000L
#define DDSCAPS_VIDEOMEMORY 0x00004000L
#define DDSCAPS_VISIBLE 0x00008000L
#define DDSCAPS_ZBUFFER 0x00020000L
#define DDSCAPS_LOCALVIDMEM 0x10000000L

#define DDPF_ALPHAPIXELS 0x00000001L
#define DDPF_FOURCC 0x00000004L
// Pixels are one-byte palette indexes, so the colour masks say nothing about the colours shown.
#define DDPF_PALETTEINDEXED8 0x00000020L
#define DDPF_RGB 0x00000040L

#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_ALLOWREBOOT 0x00000002L
#define DDSCL_NOWINDOWCHANGES 0x00000004L
#define DDSCL_NORMAL 0x00000008L
// Exclusive mode goes together with DDSCL_FULLSCREEN, giving 0x11; DDSCL_NORMAL is the windowed
// alternative.
#define DDSCL_EXCLUSIVE 0x00000010L
#define DDSCL_ALLOWMODEX 0x00000040L

#define DDBLT_ASYNC 0x00000200L
#define DDBLT_COLORFILL 0x00000400L
// The three wait flags have different values and aren't interchangeable: DDBLTFAST_WAIT, for
// instance, has the same bit as DDLOCK_READONLY.
#define DDBLT_WAIT 0x01000000L

// Zero, so it can't be tested with a bitwise and; it means that neither colour key bit is set.
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_DESTCOLORKEY 0x00000002
#define DDBLTFAST_WAIT 0x00000010
#define DDBLTFAST_DONOTWAIT 0x00000020

#define DDLOCK_SURFACEMEMORYPTR 0x00000000L
#define DDLOCK_WAIT 0x00000001L
#define DDLOCK_READONLY 0x00000010L
#define DDLOCK_WRITEONLY 0x00000020L

// These are marker values in pointer form, not addresses of GUIDs. Compare against them before
// reading through the pointer, since dereferencing 1 or 2 would crash.
#define DDCREATE_HARDWAREONLY ((GUID*)1)
#define DDCREATE_EMULATIONONLY ((GUID*)2)

// ---- Interfaces ----------------------------------------------------------------------------

struct IDirectDraw : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Compact() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper,
                                                  IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                                                  LPDIRECTDRAWPALETTE* lplpDDPalette,
                                                  IUnknown* pUnkOuter) = 0;
  // By DirectDraw's contract SetCooperativeLevel comes first, otherwise the result is
  // DDERR_NOCOOPERATIVELEVELSET. On success the caller owns a reference and must Release it.
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                                  LPDIRECTDRAWSURFACE* lplpDDSurface,
                                                  IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE lpDDSurface,
                                                     LPDIRECTDRAWSURFACE* lplpDupDDSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD dwFlags, LPDDSURFACEDESC lpDDSurfaceDesc,
                                                     LPVOID lpContext,
                                                     LPDDENUMMODESCALLBACK lpEnumModesCallback) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD dwFlags, LPDDSURFACEDESC lpDDSD, LPVOID lpContext,
                                                 LPDDENUMSURFACESCALLBACK lpEnumSurfacesCallback) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlipToGDISurface() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD lpNumCodes, LPDWORD lpCodes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE* lplpGDIDDSSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD lpdwFrequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD lpdwScanLine) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL lpbIsInVB) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(GUID* lpGUID) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDisplayMode() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) = 0;
};

struct IDirectDrawSurface : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE lpDDSAttachedSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT lpRect) = 0;
  // A null rectangle means the whole surface, and rectangles of different sizes ask for
  // stretching. Right and bottom are exclusive, so {0, 0, 640, 480} covers columns 0 to 639. A
  // DDBLT_COLORFILL takes no source surface and reads dwFillColor.
  virtual HRESULT STDMETHODCALLTYPE Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect,
                                        DWORD dwFlags, LPDDBLTFX lpDDBltFx) = 0;
  virtual HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH lpDDBltBatch, DWORD dwCount, DWORD dwFlags) = 0;
  // Takes only a destination corner, so it can't stretch: source {10, 20, 74, 52} is 64 by 32 and,
  // placed at (100, 50), ends at column 163 and row 81.
  virtual HRESULT STDMETHODCALLTYPE BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface,
                                            LPRECT lpSrcRect, DWORD dwTrans) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD dwFlags,
                                                          LPDIRECTDRAWSURFACE lpDDSAttachedSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID lpContext,
                                                         LPDDENUMSURFACESCALLBACK lpEnumSurfacesCallback) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD dwFlags, LPVOID lpContext,
                                                       LPDDENUMSURFACESCALLBACK lpfnCallback) = 0;
  // Flipping exchanges the memory behind the surfaces, not the interface pointers, so a back
  // buffer pointer obtained once still names the hidden buffer afterwards.
  virtual HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags) = 0;
  // The returned surface carries a new reference that the caller must Release.
  virtual HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS lpDDSCaps,
                                                       LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS lpDDSCaps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER* lplpDDClipper) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
  // Pair each successful call with ReleaseDC before locking or blitting, because the surface stays
  // busy while the DC is out.
  virtual HRESULT STDMETHODCALLTYPE GetDC(HDC* lphDC) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG lplX, LPLONG lplY) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE* lplpDDPalette) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW lpDD, LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLost() = 0;
  // Set dwSize in the description first; lpSurface and lPitch come back in it. With a rectangle,
  // lpSurface points at that rectangle's top left pixel. The pointer is valid only until Unlock.
  virtual HRESULT STDMETHODCALLTYPE Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                                         HANDLE hEvent) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hDC) = 0;
  // Brings back the memory of a lost surface but not its pixels, so the contents must be drawn
  // again.
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG lX, LONG lY) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE lpDDPalette) = 0;
  // Takes the lpSurface pointer that Lock returned, or null if the whole surface was locked; it
  // isn't the description structure.
  virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID lpSurfaceData) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT lpSrcRect, LPDIRECTDRAWSURFACE lpDDDestSurface,
                                                  LPRECT lpDestRect, DWORD dwFlags, LPDDOVERLAYFX lpDDOverlayFx) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD dwFlags, LPDIRECTDRAWSURFACE lpDDSReference) = 0;
};

// Declarations only: a program that uses these identifiers needs exactly one definition of each at
// link time.
extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDrawSurface;

// The one display driver: a null GUID, DDCREATE_EMULATIONONLY or DDCREATE_HARDWAREONLY; any
// other GUID gives DDERR_INVALIDDIRECTDRAWGUID, an outer object DDERR_INVALIDPARAMS.
HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter);
