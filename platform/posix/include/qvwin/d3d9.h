// Direct3D 9 of the Win32 subset for the Linux build: types, constants, results and the COM
// interfaces with their documented method order, so the virtual tables have the documented
// layout; D3DXCreateTexture is a plain function of our layer here.
#pragma once

#include "base.h"
#include "gdi.h"
#include "ole.h"

// ---- Results -------------------------------------------------------------------------------

#define MAKE_D3DHRESULT(code) ((HRESULT)(0x88760000u | (DWORD)(code)))
// Same facility as MAKE_D3DHRESULT but without the top bit, so the result stays positive and
// SUCCEEDED accepts it. Code 2159 is 0x86F and gives 0x0876086F; built as an error it would be
// 0x8876086F.
#define MAKE_D3DSTATUS(code) ((HRESULT)(0x08760000u | (DWORD)(code)))

// Not the only success value: D3DOK_NOAUTOGEN succeeds too, so results are better tested with
// SUCCEEDED or FAILED than by comparison with D3D_OK.
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// The device cannot draw and cannot be reset yet. The caller keeps polling TestCooperativeLevel
// until it reports D3DERR_DEVICENOTRESET, and only then calls Reset.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
// The general answer to broken call rules, such as bad arguments or a call in the wrong state.
// 2156 is 0x86C, so it shows up in logs as 0x8876086C.
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
// A failure by its sign bit, yet it only means "try again later": it answers a lock made with
// D3DLOCK_DONOTWAIT while the resource is still in use.
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
// A success status for textures asked for with D3DUSAGE_AUTOGENMIPMAP: the texture can be created,
// but its mip levels will not be generated.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)

// ---- Basic types ---------------------------------------------------------------------------

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// Packed as 0xAARRGGBB, while a GDI COLORREF is 0x00BBGGRR. Both are DWORD typedefs, so the
// compiler does not notice a mix-up; red and blue simply swap and the alpha becomes 0.
typedef DWORD D3DCOLOR;
// Each channel is cut to its low 8 bits and not clamped, so 256 turns into 0. D3DCOLOR_ARGB(0xff,
// 0x12, 0x34, 0x56) gives 0xFF123456.
#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

QVWIN_DECLARE_HANDLE(HMONITOR);

// Has the layout of RECT under other field names, but is a separate type: Clear takes an array of
// these, while StretchRect, ColorFill and LockRect take RECT. x2 and y2 are exclusive.
typedef struct _D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
} D3DRECT;

// Names list the channels from the highest bit down, so the bytes in memory run the other way on a
// little-endian machine: A8R8G8B8 is stored as B, G, R, A and A8B8G8R8 as R, G, B, A. Code that
// fills locked pixels has to follow the byte order.
typedef enum _D3DFORMAT {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  // Same size and colour layout as A8R8G8B8, but the top byte carries no alpha and samples as
  // opaque, whatever is stored there.
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A2B10G10R10 = 31,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_G16R16 = 34,
  D3DFMT_A2R10G10B10 = 35,
  D3DFMT_A16B16G16R16 = 36,
  D3DFMT_A8P8 = 40,
  // Each pixel is an index into a 256-entry palette, loaded with SetPaletteEntries and chosen with
  // SetCurrentTexturePalette; without a palette the pixels have no colour.
  D3DFMT_P8 = 41,
  // One luminance byte that is replicated to red, green and blue when sampled, with alpha reading
  // as 1.
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  // Plain D16 leaves the memory layout to the driver and cannot be locked; this variant can be
  // read and written through LockRect.
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  // Index formats, not pixel formats: they go to CreateIndexBuffer and DrawIndexedPrimitiveUP. A
  // 16-bit index reaches at most vertex 65535.
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  // Never passed as a value. It stretches the range of the enum to 31 bits, so the enum takes 32
  // bits inside structures and a raw DWORD up to this value can be cast to it. The same entry in
  // the other enums does the same job.
  D3DFMT_FORCE_DWORD = 0x7fffffff
} D3DFORMAT;

typedef enum _D3DDEVTYPE {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
  D3DDEVTYPE_NULLREF = 4,
  D3DDEVTYPE_FORCE_DWORD = 0x7fffffff
} D3DDEVTYPE;

typedef enum _D3DMULTISAMPLE_TYPE {
  D3DMULTISAMPLE_NONE = 0,
  // Selects multisampling through the quality level instead of a fixed count. From
  // D3DMULTISAMPLE_2_SAMPLES on, the enum value equals the number of samples per pixel.
  D3DMULTISAMPLE_NONMASKABLE = 1,
  D3DMULTISAMPLE_2_SAMPLES = 2,
  D3DMULTISAMPLE_3_SAMPLES = 3,
  D3DMULTISAMPLE_4_SAMPLES = 4,
  D3DMULTISAMPLE_5_SAMPLES = 5,
  D3DMULTISAMPLE_6_SAMPLES = 6,
  D3DMULTISAMPLE_7_SAMPLES = 7,
  D3DMULTISAMPLE_8_SAMPLES = 8,
  D3DMULTISAMPLE_9_SAMPLES = 9,
  D3DMULTISAMPLE_10_SAMPLES = 10,
  D3DMULTISAMPLE_11_SAMPLES = 11,
  D3DMULTISAMPLE_12_SAMPLES = 12,
  D3DMULTISAMPLE_13_SAMPLES = 13,
  D3DMULTISAMPLE_14_SAMPLES = 14,
  D3DMULTISAMPLE_15_SAMPLES = 15,
  D3DMULTISAMPLE_16_SAMPLES = 16,
  D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff
} D3DMULTISAMPLE_TYPE;

// DISCARD leaves the back buffer undefined after Present, so the whole frame has to be redrawn; it
// is also the one effect that multisampling allows. COPY keeps the back buffer contents and works
// with a single back buffer.
typedef enum _D3DSWAPEFFECT {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
  D3DSWAPEFFECT_FORCE_DWORD = 0x7fffffff
} D3DSWAPEFFECT;

// The pool decides what survives a lost device. DEFAULT resources are gone and must be released
// before Reset; MANAGED ones have a system memory copy and are restored. SYSTEMMEM serves as the
// source of UpdateSurface and UpdateTexture, and SCRATCH resources cannot be bound to the device.
typedef enum _D3DPOOL {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
  D3DPOOL_FORCE_DWORD = 0x7fffffff
} D3DPOOL;

typedef enum _D3DRESOURCETYPE {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
  D3DRTYPE_FORCE_DWORD = 0x7fffffff
} D3DRESOURCETYPE;

// Draw calls count primitives, not vertices. For n primitives a line strip reads n + 1 vertices, a
// triangle list 3n, and a strip or fan n + 2, so a quad of two triangles takes 6 vertices as a
// list and 4 as a strip or fan.
typedef enum _D3DPRIMITIVETYPE {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
  D3DPT_FORCE_DWORD = 0x7fffffff
} D3DPRIMITIVETYPE;

typedef enum _D3DBACKBUFFER_TYPE {
  D3DBACKBUFFER_TYPE_MONO = 0,
  D3DBACKBUFFER_TYPE_LEFT = 1,
  D3DBACKBUFFER_TYPE_RIGHT = 2,
  D3DBACKBUFFER_TYPE_FORCE_DWORD = 0x7fffffff
} D3DBACKBUFFER_TYPE;

// Used by the sampler filters, StretchRect and the mip generator, each of which accepts only some
// of the values. NONE as the mip filter turns mipmapping off, so the largest allowed level is
// sampled at every size.
typedef enum _D3DTEXTUREFILTERTYPE {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
  D3DTEXF_PYRAMIDALQUAD = 6,
  D3DTEXF_GAUSSIANQUAD = 7,
  D3DTEXF_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREFILTERTYPE;

// Matrix slots for SetTransform. Vertices with D3DFVF_XYZRHW are already in screen space, so the
// view and projection matrices do not affect them.
typedef enum _D3DTRANSFORMSTATETYPE {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_TEXTURE0 = 16,
  D3DTS_FORCE_DWORD = 0x7fffffff
} D3DTRANSFORMSTATETYPE;

typedef enum _D3DSTATEBLOCKTYPE {
  D3DSBT_ALL = 1,
  D3DSBT_PIXELSTATE = 2,
  D3DSBT_VERTEXSTATE = 3,
  D3DSBT_FORCE_DWORD = 0x7fffffff
} D3DSTATEBLOCKTYPE;

// Has no FORCE_DWORD entry, so its values reach only from 0 to 15; a larger number must not be
// cast to it.
typedef enum _D3DQUERYTYPE {
  D3DQUERYTYPE_EVENT = 8,
  D3DQUERYTYPE_OCCLUSION = 9
} D3DQUERYTYPE;

// ---- Render states -------------------------------------------------------------------------

typedef enum _D3DRENDERSTATETYPE {
  // Takes a D3DZBUFFERTYPE value. With the depth test off, depth writes stop as well, even when
  // D3DRS_ZWRITEENABLE is on.
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  // Factor for the new pixel, a D3DBLEND value read only while D3DRS_ALPHABLENDENABLE is on. With
  // ADD the result is source * SRCBLEND + target * DESTBLEND: SRCALPHA and INVSRCALPHA with source
  // 200, alpha 0.5 and target 100 give 100 + 50 = 150. Colours already multiplied by alpha need
  // ONE here, or they are darkened twice.
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  // Compared as an 8-bit value from 0 to 255 with the pixel's alpha. With D3DRS_ALPHAFUNC set to
  // GREATER and a reference of 0, just the fully transparent pixels are dropped.
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_STENCILENABLE = 52,
  // One D3DCOLOR for the whole draw call, read by stages whose argument is D3DTA_TFACTOR; handy
  // for fading a picture without touching its vertices.
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_CLIPPING = 136,
  // On by default in Direct3D 9. Untransformed vertices that carry their own diffuse colour need
  // it off, or the colour comes from lights and material instead. D3DFVF_XYZRHW vertices are not
  // lit in either case.
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_COLORVERTEX = 141,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  // One bit for each channel: 1 red, 2 green, 4 blue, 8 alpha. The value 7 therefore writes colour
  // and leaves the target's alpha as it was.
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  // Switches on the rectangle set by SetScissorRect; while it is off, that rectangle is stored but
  // clips nothing.
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  // While this is off, alpha is blended with the same factors and operation as colour, and the
  // three ALPHA states that follow are ignored.
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
  D3DRS_FORCE_DWORD = 0x7fffffff
} D3DRENDERSTATETYPE;

typedef enum _D3DBLEND {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BOTHSRCALPHA = 12,
  D3DBLEND_BOTHINVSRCALPHA = 13,
  // Reads the constant colour in D3DRS_BLENDFACTOR, and D3DBLEND_INVBLENDFACTOR one minus it,
  // channel by channel.
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15,
  D3DBLEND_FORCE_DWORD = 0x7fffffff
} D3DBLEND;

// Operands are the already weighted source and target. SUBTRACT is source minus target and
// REVSUBTRACT target minus source; MIN and MAX compare the unweighted colours, so the blend
// factors have no effect on them.
typedef enum _D3DBLENDOP {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
  D3DBLENDOP_FORCE_DWORD = 0x7fffffff
} D3DBLENDOP;

// Names the winding that is thrown away, not the one that is kept. The default is CCW, so a quad
// with counterclockwise corners on screen vanishes until this is set to NONE or CW.
typedef enum _D3DCULL {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
  D3DCULL_FORCE_DWORD = 0x7fffffff
} D3DCULL;

typedef enum _D3DSHADEMODE {
  D3DSHADE_FLAT = 1,
  D3DSHADE_GOURAUD = 2,
  D3DSHADE_PHONG = 3,
  D3DSHADE_FORCE_DWORD = 0x7fffffff
} D3DSHADEMODE;

typedef enum _D3DFILLMODE {
  D3DFILL_POINT = 1,
  D3DFILL_WIREFRAME = 2,
  D3DFILL_SOLID = 3,
  D3DFILL_FORCE_DWORD = 0x7fffffff
} D3DFILLMODE;

typedef enum _D3DZBUFFERTYPE {
  D3DZB_FALSE = 0,
  D3DZB_TRUE = 1,
  D3DZB_USEW = 2,
  D3DZB_FORCE_DWORD = 0x7fffffff
} D3DZBUFFERTYPE;

// The new value stands on the left: LESSEQUAL passes a pixel whose depth is at most the stored
// depth. For D3DRS_ALPHAFUNC the pixel's alpha is on the left and D3DRS_ALPHAREF on the right.
typedef enum _D3DCMPFUNC {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
  D3DCMP_FORCE_DWORD = 0x7fffffff
} D3DCMPFUNC;

// ---- Texture stages and samplers -----------------------------------------------------------

typedef enum _D3DTEXTURESTAGESTATETYPE {
  // Stages run in order from 0, each combining its arguments and handing the result to the next.
  // D3DTOP_DISABLE here ends the chain: this stage and the later ones are skipped, whatever their
  // own states say.
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  // Picks which of the vertex's coordinate sets this stage samples with, so two stages can share
  // set 0. The upper 16 bits can instead ask for generated coordinates.
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  // Third operand, which none of the operations in D3DTEXTUREOP as listed here reads; they combine
  // ARG1 and ARG2 only.
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  // Where the stage leaves its result: D3DTA_CURRENT, the default, or D3DTA_TEMP, which a later
  // stage can read as an argument.
  D3DTSS_RESULTARG = 28,
  D3DTSS_CONSTANT = 32,
  D3DTSS_FORCE_DWORD = 0x7fffffff
} D3DTEXTURESTAGESTATETYPE;

// Works on channels from 0 to 1. With both arguments at 0.5, MODULATE gives 0.25, MODULATE2X 0.5,
// MODULATE4X 1 and ADD 1; the final colour is clamped to 1. The SELECTARG operations pass one
// argument through and ignore the other.
typedef enum _D3DTEXTUREOP {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREOP;

// The low four bits name the source and the bits above modify it, so the source has to be masked
// out before comparing: D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12, and 0x12 & 0xf is 2,
// D3DTA_TEXTURE again.
#define D3DTA_SELECTMASK 0x0000000f
#define D3DTA_DIFFUSE 0x00000000
// The result of the previous stage. Stage 0 has none and reads the diffuse colour instead.
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003
#define D3DTA_SPECULAR 0x00000004
#define D3DTA_TEMP 0x00000005
#define D3DTA_CONSTANT 0x00000006
// Modifier that uses one minus the value, so 0.25 becomes 0.75. It can be combined with
// D3DTA_ALPHAREPLICATE, which first copies alpha into the colour channels.
#define D3DTA_COMPLEMENT 0x00000010
#define D3DTA_ALPHAREPLICATE 0x00000020

typedef enum _D3DSAMPLERSTATETYPE {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  // Read only for coordinates addressed with D3DTADDRESS_BORDER.
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  // A float handed over as raw bits in the DWORD. Its bytes must be copied; a numeric cast would
  // turn -0.5 into something else entirely.
  D3DSAMP_MIPMAPLODBIAS = 8,
  // Index of the largest level that may be sampled, so a higher number means less detail: 0 allows
  // the full chain and 1 leaves out the top level.
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
  D3DSAMP_ELEMENTINDEX = 12,
  D3DSAMP_DMAPOFFSET = 13,
  D3DSAMP_FORCE_DWORD = 0x7fffffff
} D3DSAMPLERSTATETYPE;

// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at 1. CLAMP suits
// single pictures, since with linear filtering WRAP blends the opposite edge into the border
// pixels.
typedef enum _D3DTEXTUREADDRESS {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
  D3DTADDRESS_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREADDRESS;

// ---- Flags ---------------------------------------------------------------------------------

#define D3DCREATE_FPU_PRESERVE 0x00000002L
// Makes the device take a lock around its calls, needed when more than one thread uses it.
// Sequences such as setting states and then drawing still need a lock of the caller's own.
#define D3DCREATE_MULTITHREADED 0x00000004L
// Valid only together with hardware vertex processing. In return for speed, most state getters
// such as GetRenderState fail, so code that saves and restores states cannot rely on them.
#define D3DCREATE_PUREDEVICE 0x00000010L
// CreateDevice wants exactly one of the SOFTWARE, HARDWARE and MIXED vertex processing flags; none
// or two of them make the call invalid.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT 0x00000100L
#define D3DCREATE_ADAPTERGROUP_DEVICE 0x00000200L
#define D3DCREATE_NOWINDOWCHANGES 0x00000800L

// Clear needs at least one of these. Asking for ZBUFFER or STENCIL without a matching
// depth-stencil surface makes the whole call fail, the colour part included.
#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

#define D3DFVF_RESERVED0 0x001
// Position kinds are compared after masking and not tested bit by bit: D3DFVF_XYZW is 0x4002 and
// contains the bit of D3DFVF_XYZ, so fvf & D3DFVF_XYZ is true for both.
#define D3DFVF_POSITION_MASK 0x400E
#define D3DFVF_XYZ 0x002
// Screen coordinates plus 1/w, four floats that skip the transforms. Fields follow in fixed order:
// position, normal, point size, diffuse, specular, texture coordinates. D3DFVF_XYZRHW |
// D3DFVF_DIFFUSE | D3DFVF_TEX1 is 0x144 and a vertex of 16 + 4 + 8 = 28 bytes; the structure and
// the stride must match it.
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_XYZW 0x4002
#define D3DFVF_NORMAL 0x010
#define D3DFVF_PSIZE 0x020
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
// Holds a number and not one flag for each set: (0x144 & 0xf00) >> 8 is 1. Joining TEX1 and TEX2
// with | therefore gives three sets, 0x300.
#define D3DFVF_TEXCOUNT_MASK 0xf00
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000
#define D3DFVF_TEX1 0x100
#define D3DFVF_TEX2 0x200
#define D3DFVF_TEX3 0x300
#define D3DFVF_TEX4 0x400
#define D3DFVF_TEX5 0x500
#define D3DFVF_TEX6 0x600
#define D3DFVF_TEX7 0x700
#define D3DFVF_TEX8 0x800
// Two-bit codes for the floats in a coordinate set. Two floats have code 0, so sets without an
// explicit size are u, v pairs; the other codes do not follow the float count.
#define D3DFVF_TEXTUREFORMAT1 3
#define D3DFVF_TEXTUREFORMAT2 0
#define D3DFVF_TEXTUREFORMAT3 1
#define D3DFVF_TEXTUREFORMAT4 2
// Each set owns two bits from bit 16 up. D3DFVF_TEXCOORDSIZE1(1) is 3 << 18, or 0xC0000, which
// makes set 1 a single float and leaves set 0 alone.
#define D3DFVF_TEXCOORDSIZE1(i) (D3DFVF_TEXTUREFORMAT1 << ((i)*2 + 16))
// Ignores i because the code is 0 for every set; it exists so that all sizes can be written alike.
#define D3DFVF_TEXCOORDSIZE2(i) (D3DFVF_TEXTUREFORMAT2)
#define D3DFVF_TEXCOORDSIZE3(i) (D3DFVF_TEXTUREFORMAT3 << ((i)*2 + 16))
#define D3DFVF_TEXCOORDSIZE4(i) (D3DFVF_TEXTUREFORMAT4 << ((i)*2 + 16))

// Render targets and depth buffers must live in D3DPOOL_DEFAULT, so they have to be released and
// made again around Reset.
#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_DEPTHSTENCIL 0x00000002L
#define D3DUSAGE_WRITEONLY 0x00000008L
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010L
// Allows frequent locking of resources in D3DPOOL_DEFAULT and is what makes D3DLOCK_DISCARD valid.
// It cannot be combined with D3DPOOL_MANAGED.
#define D3DUSAGE_DYNAMIC 0x00000200L
#define D3DUSAGE_AUTOGENMIPMAP 0x00000400L

#define D3DLOCK_READONLY 0x00000010L
// Hands out fresh memory so the caller need not wait for the device. The old contents are lost,
// and everything that will be drawn has to be written again. Only for D3DUSAGE_DYNAMIC resources.
#define D3DLOCK_DISCARD 0x00002000L
// A promise for vertex and index buffers not to touch data that earlier draws still use; the
// device then does not wait. Breaking it corrupts those draws.
#define D3DLOCK_NOOVERWRITE 0x00001000L
#define D3DLOCK_NOSYSLOCK 0x00000800L
#define D3DLOCK_DONOTWAIT 0x00004000L
// Keeps the locked area off the dirty list, so UpdateTexture will not carry the change over until
// AddDirtyRect names it.
#define D3DLOCK_NO_DIRTY_UPDATE 0x00008000L

// Without this flag, LockRect on a back buffer fails. It must be set in the presentation
// parameters before the device is created or reset.
#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x00000001
#define D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL 0x00000002
#define D3DPRESENTFLAG_DEVICECLIP 0x00000004
#define D3DPRESENTFLAG_VIDEO 0x00000010

#define D3DPRESENT_RATE_DEFAULT 0x00000000
// Same bits as no flag at all; Present then waits for the vertical refresh much as with
// INTERVAL_ONE.
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_TWO 0x00000002L
// These are bits, not counts: three refreshes is 4 and four is 8, so an interval cannot be
// computed from a number of refreshes by casting it.
#define D3DPRESENT_INTERVAL_THREE 0x00000004L
#define D3DPRESENT_INTERVAL_FOUR 0x00000008L
// Present does not wait for the refresh, which lowers latency but may show tearing.
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

// ---- Structures ----------------------------------------------------------------------------

typedef struct _D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
} D3DDISPLAYMODE;

// Input and output of CreateDevice and Reset: both can write the values they settled on back into
// it. In windowed mode a width or height of 0 takes the client size of the window, D3DFMT_UNKNOWN
// takes the desktop format, and a BackBufferCount of 0 means 1.
typedef struct _D3DPRESENT_PARAMETERS_ {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  // Read only while EnableAutoDepthStencil is true; the device then creates the depth buffer
  // itself, and makes it again on Reset.
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  // Must be 0 in windowed mode, where the desktop sets the rate.
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
} D3DPRESENT_PARAMETERS;

typedef struct _D3DDEVICE_CREATION_PARAMETERS {
  UINT AdapterOrdinal;
  D3DDEVTYPE DeviceType;
  HWND hFocusWindow;
  DWORD BehaviorFlags;
} D3DDEVICE_CREATION_PARAMETERS;

typedef struct _D3DLOCKED_RECT {
  // Bytes from one row to the next, which may exceed the pixels: a row of 10 pixels at 32 bits
  // uses 40 bytes but may have a pitch of 64. Step rows by Pitch and copy only the used bytes.
  INT Pitch;
  // Points at the top-left pixel of the locked rectangle, not of the whole surface, and is valid
  // only until the matching UnlockRect.
  void* pBits;
} D3DLOCKED_RECT;

typedef struct _D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
} D3DSURFACE_DESC;

// X to Height are in pixels of the render target. MinZ and MaxZ are the depth range that clip
// space maps to, usually 0 and 1; leaving both at 0 flattens all depths.
typedef struct _D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
} D3DVIEWPORT9;

// Taken by methods that our device does not implement; only their pointers appear.
struct _D3DCAPS9;
// The struct stays incomplete in this header, which is enough for a pointer parameter. Code that
// takes its size or reads a field needs a full definition first.
typedef struct _D3DCAPS9 D3DCAPS9;
struct _D3DADAPTER_IDENTIFIER9;
typedef struct _D3DADAPTER_IDENTIFIER9 D3DADAPTER_IDENTIFIER9;
struct _D3DRASTER_STATUS;
typedef struct _D3DRASTER_STATUS D3DRASTER_STATUS;
struct _D3DGAMMARAMP;
typedef struct _D3DGAMMARAMP D3DGAMMARAMP;
struct _D3DMATRIX;
typedef struct _D3DMATRIX D3DMATRIX;
struct _D3DMATERIAL9;
typedef struct _D3DMATERIAL9 D3DMATERIAL9;
struct _D3DLIGHT9;
typedef struct _D3DLIGHT9 D3DLIGHT9;
struct _D3DCLIPSTATUS9;
typedef struct _D3DCLIPSTATUS9 D3DCLIPSTATUS9;
struct _D3DVERTEXELEMENT9;
typedef struct _D3DVERTEXELEMENT9 D3DVERTEXELEMENT9;
struct _D3DRECTPATCH_INFO;
typedef struct _D3DRECTPATCH_INFO D3DRECTPATCH_INFO;
struct _D3DTRIPATCH_INFO;
typedef struct _D3DTRIPATCH_INFO D3DTRIPATCH_INFO;
struct _RGNDATA;
typedef struct _RGNDATA RGNDATA;

// ---- Interfaces ----------------------------------------------------------------------------

struct IDirect3D9;
// Declared ahead because the interfaces name one another: IDirect3D9 returns a device, and the
// device hands out its IDirect3D9.
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct IDirect3DSwapChain9;
// Incomplete in this header: a pointer to it can be passed, but no method can be called through
// it, not even Release.
struct IDirect3DVolumeTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DStateBlock9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DQuery9;

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;

// Declared here and defined in one source file. QueryInterface and GetContainer compare against
// these ids, so each must hold the documented value.
extern const IID IID_IDirect3D9;
extern const IID IID_IDirect3DDevice9;
extern const IID IID_IDirect3DResource9;
extern const IID IID_IDirect3DBaseTexture9;
extern const IID IID_IDirect3DTexture9;
extern const IID IID_IDirect3DSurface9;

// Start of the API: Direct3DCreate9 returns it, the check methods tell what an adapter supports,
// and CreateDevice makes the device. The order of the methods is the virtual table: IUnknown fills
// slots 0 to 2 and RegisterSoftwareDevice is slot 3. Adding, moving or overloading a method, or
// giving the struct a virtual destructor, shifts the slots.
struct IDirect3D9 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* pInitializeFunction) = 0;
  virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                         D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
  // Counts the modes for one format; EnumAdapterModes then takes Mode from 0 to this count minus
  // 1, with the same format.
  virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                                     D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter,
                                                          D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType,
                                                    D3DFORMAT AdapterFormat,
                                                    D3DFORMAT BackBufferFormat,
                                                    BOOL bWindowed) = 0;
  // Answers whether a resource of type RType with this Usage can have CheckFormat while the
  // display is in AdapterFormat. D3DERR_NOTAVAILABLE is the normal "no", after which a caller
  // tries another format.
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType,
                                                      D3DFORMAT AdapterFormat, DWORD Usage,
                                                      D3DRESOURCETYPE RType,
                                                      D3DFORMAT CheckFormat) = 0;
  // Reports a count of quality levels, so the valid MultiSampleQuality values run from 0 to that
  // count minus 1. The colour and the depth format must both be checked.
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(
      UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
      D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType,
                                                           D3DFORMAT AdapterFormat,
                                                           D3DFORMAT RenderTargetFormat,
                                                           D3DFORMAT DepthStencilFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT Adapter,
                                                                D3DDEVTYPE DeviceType,
                                                                D3DFORMAT SourceFormat,
                                                                D3DFORMAT TargetFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType,
                                                  D3DCAPS9* pCaps) = 0;
  virtual HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) = 0;
  // On success the caller owns one reference to the device and must Release it. The device should
  // be created, reset and destroyed on the thread that handles the messages of the focus window.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType,
                                                 HWND hFocusWindow, DWORD BehaviorFlags,
                                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// Draws a frame in the order Clear, BeginScene, states and draws, EndScene, Present. States
// persist from draw to draw, so a caller must set whatever it depends on. Getters that return an
// interface add a reference that the caller releases. As in IDirect3D9, the method order is the
// binary layout.
struct IDirect3DDevice9 : public IUnknown {
  // Steers recovery: D3DERR_DEVICELOST means wait and ask again, D3DERR_DEVICENOTRESET means
  // release the D3DPOOL_DEFAULT resources and call Reset, and D3D_OK means drawing can go on.
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  virtual UINT STDMETHODCALLTYPE GetAvailableTextureMem() = 0;
  virtual HRESULT STDMETHODCALLTYPE EvictManagedResources() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* pCaps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreationParameters(
      D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                        IDirect3DSurface9* pCursorBitmap) = 0;
  virtual void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) = 0;
  virtual BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(
      D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain,
                                                 IDirect3DSwapChain9** pSwapChain) = 0;
  virtual UINT STDMETHODCALLTYPE GetNumberOfSwapChains() = 0;
  // Every D3DPOOL_DEFAULT resource, and each surface obtained from GetBackBuffer or
  // GetRenderTarget, must be released first, or the call fails. Afterwards render states, stage
  // states and bound textures are back at their defaults and have to be set again.
  virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  // Belongs after EndScene, not inside a scene. Null rectangles mean the whole back buffer and the
  // whole client area; a source or destination rectangle requires D3DSWAPEFFECT_COPY.
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect,
                                            HWND hDestWindowOverride,
                                            const RGNDATA* pDirtyRegion) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer,
                                                  D3DBACKBUFFER_TYPE Type,
                                                  IDirect3DSurface9** ppBackBuffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain,
                                                    D3DRASTER_STATUS* pRasterStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL bEnableDialogs) = 0;
  virtual void STDMETHODCALLTYPE SetGammaRamp(UINT iSwapChain, DWORD Flags,
                                              const D3DGAMMARAMP* pRamp) = 0;
  virtual void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) = 0;
  // Levels 0 asks for the full chain down to 1x1: 256x256 gets 9 levels. pSharedHandle is normally
  // null. The caller owns the returned reference.
  virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels,
                                                  DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                  IDirect3DTexture9** ppTexture,
                                                  HANDLE* pSharedHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth,
                                                        UINT Levels, DWORD Usage,
                                                        D3DFORMAT Format, D3DPOOL Pool,
                                                        IDirect3DVolumeTexture9** ppVolumeTexture,
                                                        HANDLE* pSharedHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage,
                                                      D3DFORMAT Format, D3DPOOL Pool,
                                                      IDirect3DCubeTexture9** ppCubeTexture,
                                                      HANDLE* pSharedHandle) = 0;
  // FVF may be 0 when a vertex declaration describes the layout instead. Length is in bytes, not
  // vertices.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF,
                                                       D3DPOOL Pool,
                                                       IDirect3DVertexBuffer9** ppVertexBuffer,
                                                       HANDLE* pSharedHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format,
                                                      D3DPOOL Pool,
                                                      IDirect3DIndexBuffer9** ppIndexBuffer,
                                                      HANDLE* pSharedHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                       D3DMULTISAMPLE_TYPE MultiSample,
                                                       DWORD MultisampleQuality, BOOL Lockable,
                                                       IDirect3DSurface9** ppSurface,
                                                       HANDLE* pSharedHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(
      UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
      HANDLE* pSharedHandle) = 0;
  // Copies from a D3DPOOL_SYSTEMMEM surface to a D3DPOOL_DEFAULT one of the same format, without
  // scaling. A null rectangle and point copy the whole source to the top-left corner.
  virtual HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* pSourceSurface,
                                                  const RECT* pSourceRect,
                                                  IDirect3DSurface9* pDestinationSurface,
                                                  const POINT* pDestPoint) = 0;
  // Copies the dirty regions of a system memory texture to one in D3DPOOL_DEFAULT. Changes that
  // were never marked dirty stay behind.
  virtual HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                                  IDirect3DBaseTexture9* pDestinationTexture) = 0;
  // The way back from video memory: the destination must be in D3DPOOL_SYSTEMMEM with the same
  // size and format. It waits until the pending drawing is done, so it is slow inside a frame
  // loop.
  virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                                        IDirect3DSurface9* pDestSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain,
                                                       IDirect3DSurface9* pDestSurface) = 0;
  // Copies between surfaces in D3DPOOL_DEFAULT, scaling when the rectangles differ in size. It is
  // also how a multisampled target is resolved into a plain one.
  virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface,
                                                const RECT* pSourceRect,
                                                IDirect3DSurface9* pDestSurface,
                                                const RECT* pDestRect,
                                                D3DTEXTUREFILTERTYPE Filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect,
                                              D3DCOLOR color) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height,
                                                                D3DFORMAT Format, D3DPOOL Pool,
                                                                IDirect3DSurface9** ppSurface,
                                                                HANDLE* pSharedHandle) = 0;
  // Setting target 0 also resets the viewport to the full size of the new surface, so SetViewport
  // belongs after this call. Target 0 cannot be null; higher ones can, which switches them off.
  virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex,
                                                    IDirect3DSurface9* pRenderTarget) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex,
                                                    IDirect3DSurface9** ppRenderTarget) = 0;
  // Null detaches the depth buffer. An attached one must be at least as large as the render target
  // and use the same multisampling.
  virtual HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(
      IDirect3DSurface9** ppZStencilSurface) = 0;
  // Each successful BeginScene needs its EndScene before the next one; scenes do not nest, and
  // draw calls outside them fail.
  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  // Count 0 with a null pRects clears the whole viewport, not necessarily the whole target. The
  // two go together: a count without rectangles is an invalid call. Z lies between 0 and 1, with 1
  // the farthest.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags,
                                          D3DCOLOR Color, float Z, DWORD Stencil) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State,
                                                 const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State,
                                                 D3DMATRIX* pMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State,
                                                      const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
  virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, const float* pPlane) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) = 0;
  // Value holds whatever the state expects: a BOOL, an enum value, a D3DCOLOR or the raw bits of a
  // float. The types are not checked by the compiler.
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type,
                                                     IDirect3DStateBlock9** ppSB) = 0;
  // From here to EndStateBlock, state calls are recorded into the block and not applied to the
  // device.
  virtual HRESULT STDMETHODCALLTYPE BeginStateBlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) = 0;
  // Adds a reference to the texture it returns, which the caller must release; with nothing bound
  // it returns null.
  virtual HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
  // The device keeps a reference while the texture is bound, so releasing the last own pointer
  // does not free it. Null unbinds the stage.
  virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage,
                                                         D3DTEXTURESTAGESTATETYPE Type,
                                                         DWORD* pValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage,
                                                         D3DTEXTURESTAGESTATETYPE Type,
                                                         DWORD Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                                    DWORD* pValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                                    DWORD Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber,
                                                      const PALETTEENTRY* pEntries) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber,
                                                      PALETTEENTRY* pEntries) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) = 0;
  // Limits drawing only while D3DRS_SCISSORTESTENABLE is on. The rectangle is in render target
  // pixels and must lie inside the target.
  virtual HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* pRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL bSoftware) = 0;
  virtual BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) = 0;
  virtual float STDMETHODCALLTYPE GetNPatchMode() = 0;
  // Reads from the buffer bound with SetStreamSource, laid out as SetFVF or SetVertexDeclaration
  // says. StartVertex counts vertices, not bytes.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType,
                                                  UINT StartVertex, UINT PrimitiveCount) = 0;
  // BaseVertexIndex is added to each index before the vertex is fetched. MinVertexIndex and
  // NumVertices give the range of vertices used, counted from that base: indices 4 to 7 mean 4 and
  // 4.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType,
                                                         INT BaseVertexIndex,
                                                         UINT MinVertexIndex, UINT NumVertices,
                                                         UINT startIndex, UINT primCount) = 0;
  // Draws straight from the caller's memory, which can be reused once the call returns. A strip of
  // 2 primitives with a stride of 28 reads 4 * 28 = 112 bytes. It leaves stream 0 unbound, so a
  // later DrawPrimitive needs SetStreamSource again.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType,
                                                    UINT PrimitiveCount,
                                                    const void* pVertexStreamZeroData,
                                                    UINT VertexStreamZeroStride) = 0;
  // Also unbinds the index buffer, besides stream 0. IndexDataFormat must match the element size
  // behind pIndexData, or indices are read in the wrong steps.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(
      D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
      UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
      const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex,
                                                    UINT VertexCount,
                                                    IDirect3DVertexBuffer9* pDestBuffer,
                                                    IDirect3DVertexDeclaration9* pVertexDecl,
                                                    DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(
      const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
  // Replaces the current vertex declaration, just as SetVertexDeclaration replaces the format set
  // here; the last call wins.
  virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* pFunction,
                                                       IDirect3DVertexShader9** ppShader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT StartRegister,
                                                             const float* pConstantData,
                                                             UINT Vector4fCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister,
                                                             float* pConstantData,
                                                             UINT Vector4fCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT StartRegister,
                                                             const int* pConstantData,
                                                             UINT Vector4iCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister,
                                                             int* pConstantData,
                                                             UINT Vector4iCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT StartRegister,
                                                             const BOOL* pConstantData,
                                                             UINT BoolCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister,
                                                             BOOL* pConstantData,
                                                             UINT BoolCount) = 0;
  // OffsetInBytes is where the first vertex starts and Stride the distance between vertices, which
  // must fit the size the vertex format implies. The device holds a reference to the bound buffer.
  virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber,
                                                    IDirect3DVertexBuffer9* pStreamData,
                                                    UINT OffsetInBytes, UINT Stride) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber,
                                                    IDirect3DVertexBuffer9** ppStreamData,
                                                    UINT* pOffsetInBytes, UINT* pStride) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Setting) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* pFunction,
                                                      IDirect3DPixelShader9** ppShader) = 0;
  // Null goes back to the fixed pipeline, where the texture stage states decide the colour; with a
  // shader bound, stage operations such as D3DTSS_COLOROP are not used.
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT StartRegister,
                                                            const float* pConstantData,
                                                            UINT Vector4fCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister,
                                                            float* pConstantData,
                                                            UINT Vector4fCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT StartRegister,
                                                            const int* pConstantData,
                                                            UINT Vector4iCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister,
                                                            int* pConstantData,
                                                            UINT Vector4iCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT StartRegister,
                                                            const BOOL* pConstantData,
                                                            UINT BoolCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister,
                                                            BOOL* pConstantData,
                                                            UINT BoolCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, const float* pNumSegs,
                                                  const D3DRECTPATCH_INFO* pRectPatchInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, const float* pNumSegs,
                                                 const D3DTRIPATCH_INFO* pTriPatchInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) = 0;
  // With a null ppQuery nothing is created and the result only tells whether the type is
  // supported.
  virtual HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) = 0;
};

// Common base of textures and surfaces. Its methods take the slots right after IUnknown in each
// derived interface, so a change here moves the slots of them all.
struct IDirect3DResource9 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, const void* pData,
                                                   DWORD SizeOfData, DWORD Flags) = 0;
  // pSizeOfData carries the buffer size in and the data size out. A buffer that is too small gives
  // D3DERR_MOREDATA and the needed size, so a caller can ask again.
  virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData,
                                                   DWORD* pSizeOfData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) = 0;
  // Returns the previous priority. It matters for D3DPOOL_MANAGED resources, where higher
  // priorities are evicted later.
  virtual DWORD STDMETHODCALLTYPE SetPriority(DWORD PriorityNew) = 0;
  virtual DWORD STDMETHODCALLTYPE GetPriority() = 0;
  virtual void STDMETHODCALLTYPE PreLoad() = 0;
  // Tells which interface is behind a base pointer, so check it before casting an
  // IDirect3DBaseTexture9 to IDirect3DTexture9.
  virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
  // Applies to managed textures only and returns the previous value. 1 keeps the largest level out
  // of video memory.
  virtual DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) = 0;
  virtual DWORD STDMETHODCALLTYPE GetLOD() = 0;
  virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) = 0;
  virtual D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() = 0;
  virtual void STDMETHODCALLTYPE GenerateMipSubLevels() = 0;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
  // Level runs from 0 to GetLevelCount() - 1. Each level halves both sides, but not below 1: level
  // 2 of a 256x64 texture is 64x16.
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  // The surface is a view of the level, not a copy: writing to it changes the texture. It carries
  // a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level,
                                                    IDirect3DSurface9** ppSurfaceLevel) = 0;
  // A null pRect locks the whole level. Textures in D3DPOOL_DEFAULT can be locked only when
  // created with D3DUSAGE_DYNAMIC. Each lock needs UnlockRect with the same Level before the
  // texture is drawn.
  virtual HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect,
                                             const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) = 0;
  // Marks an area of the top level as changed, for UpdateTexture and managed uploads; null marks
  // everything.
  virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* pDirtyRect) = 0;
};

struct IDirect3DSurface9 : public IDirect3DResource9 {
  // Leads from a mip level back to its texture when asked for IID_IDirect3DTexture9, with a new
  // reference. A surface created alone answers with its device.
  virtual HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                             DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;
  // Opens the surface to GDI drawing, for a few formats without alpha such as X8R8G8B8 and R5G6B5.
  // The surface counts as locked until ReleaseDC, so it cannot be drawn from or locked in between.
  virtual HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) = 0;
};

// Null when sdkVersion is not D3D_SDK_VERSION.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);

// ---- D3DX ----------------------------------------------------------------------------------

#define D3DX_DEFAULT ((UINT)-1)

// Creates a texture through the device's CreateTexture after fitting the request to what the
// device takes: 0 or D3DX_DEFAULT sizes become 256, sizes round up to powers of two when the
// device needs them and are capped at its largest texture; a format the device cannot sample
// becomes D3DFMT_A8R8G8B8; MipLevels 0 or D3DX_DEFAULT make the full chain.
HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height,
                                 UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DTexture9** ppTexture);
