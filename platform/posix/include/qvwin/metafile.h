// Windows metafiles and enhanced metafiles for the Linux build: made from their bytes, played
// into a DC through our GDI's own calls. Declared from the public documentation.
#pragma once

#include "base.h"
#include "gdi.h"

QVWIN_DECLARE_HANDLE(HMETAFILE);
QVWIN_DECLARE_HANDLE(HENHMETAFILE);

typedef struct tagMETAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

typedef SIZE SIZEL;

typedef struct tagRECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL;

#define EMR_HEADER 1
#define ENHMETA_SIGNATURE 0x464D4520u

typedef struct tagENHMETAHEADER {
  DWORD iType;  // EMR_HEADER
  DWORD nSize;
  RECTL rclBounds;  // device units of the reference device
  RECTL rclFrame;   // 0.01 mm
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;       // pixels
  SIZEL szlMillimeters;  // the same device in millimetres
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
} ENHMETAHEADER, *LPENHMETAHEADER;

// The player understands the records of common clip art and of drawing programs' exports:
// mapping (window and viewport origin and extent, map mode, the world transform of enhanced
// metafiles), SaveDC and RestoreDC, pens, solid and null brushes, fonts, object selection and
// deletion, lines, polylines, polygons, Bezier curves, rectangles, rounded rectangles, ellipses,
// arcs, pies, chords, paths (filled, stroked, or made the clip region), clip rectangles and
// regions of rectangles, background mode and colours, text colour and alignment, the fill mode,
// TextOut and ExtTextOut, and the DIB records (StretchDIB, DIBStretchBlt, SetDIBitsToDevice,
// StretchDIBits). Other records are skipped. Bytes that do not form a metafile, or whose records
// run past the end of the data, give no metafile.

// A Windows metafile (without the placeable header) as an enhanced metafile. The picture is
// the metafile's window, as its records set it; without a window record, one logical unit is a
// pixel of the reference DC. lpmfp, when given, is checked but does not change the picture:
// PlayEnhMetaFile always fits the picture to the rectangle it is given.
HENHMETAFILE WINAPI SetWinMetaFileBits(UINT nSize, const BYTE* lpMeta16Data, HDC hdcRef,
                                       const METAFILEPICT* lpMFP);
HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// Plays the metafile so that its picture fills lprect (logical units of hdc). The DC's
// attributes, mapping and selected objects are as before afterwards.
BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf);
// The header of a metafile made from EMF bytes; for one converted from a Windows metafile,
// a header whose frame is the metafile's window at the reference DC's resolution.
UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);

// A Windows metafile (without the placeable header), played with the DC's current mapping:
// the metafile's own window and mapping records act on the DC while it plays, and the DC is
// restored afterwards.
HMETAFILE WINAPI SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
BOOL WINAPI PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL WINAPI DeleteMetaFile(HMETAFILE hmf);
