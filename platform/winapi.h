// The one header that the saver's code includes for the platform: the real SDK on Windows,
// our own declarations of the same subset everywhere else.
#pragma once

#ifdef _WIN32

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <olectl.h>  // OleLoadPicture, IPicture
#include <ddraw.h>   // the DirectDraw back-end
#include <d3d9.h>    // the Direct3D 9 back-end
#include <shlobj.h>  // SHBrowseForFolderW
#include <wincodec.h>  // the Windows Imaging Component
#include <stdlib.h>  // _wsplitpath

#ifndef __IWICBitmapSourceTransform_INTERFACE_DEFINED__
#define __IWICBitmapSourceTransform_INTERFACE_DEFINED__
// mingw-w64's wincodec.h has no declaration of the decoders' scaling interface: ours.
static const IID IID_IWICBitmapSourceTransform = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};
#include "posix/include/qvwin/sourcetransform.h"
#endif

#else

#include "posix/include/qvwin/base.h"
#include "posix/include/qvwin/kernel.h"
#include "posix/include/qvwin/metafile.h"
#include "posix/include/qvwin/ole.h"
#include "posix/include/qvwin/gdi.h"
#include "posix/include/qvwin/registry.h"
#include "posix/include/qvwin/user.h"
#include "posix/include/qvwin/shell.h"
#include "posix/include/qvwin/ddraw.h"
#include "posix/include/qvwin/d3d9.h"
#include "posix/include/qvwin/wincodec.h"

#endif
