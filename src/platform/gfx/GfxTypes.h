#pragma once
// Types, enumerations and records of the graphics device. The numeric values
// are the ones stored data and callers rely on (vertex format 0x2D2, mip filter
// 0x80004, format numbers), so they must not be renumbered.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"
#include "platform/system/Result.h"

class PlatformWindow;

// ---------------------------------------------------------------------------
// Result codes of the device besides S_OK and E_FAIL.
constexpr HRESULT GFXERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT GFXERR_CONFLICTINGRENDERSTATE = static_cast<HRESULT>(0x88760821u);
constexpr HRESULT GFXERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT GFXERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);
constexpr HRESULT GFXERR_MOREDATA = static_cast<HRESULT>(0x88760867u);
constexpr HRESULT GFXERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT GFXERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT GFXERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT GFXERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// The version number callers pass to the factory.
constexpr uint32_t GFX_SDK_VERSION = 32;

constexpr uint32_t GFXADAPTER_DEFAULT = 0;

enum GfxDevType : uint32_t {
    GFXDEVTYPE_HAL = 1,
    GFXDEVTYPE_REF = 2,
    GFXDEVTYPE_SW = 3,
    GFXDEVTYPE_NULLREF = 4,
};

// Behaviour flags of CreateDevice.
constexpr uint32_t GFXCREATE_FPU_PRESERVE = 0x02;
constexpr uint32_t GFXCREATE_MULTITHREADED = 0x04;
constexpr uint32_t GFXCREATE_PUREDEVICE = 0x10;
constexpr uint32_t GFXCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t GFXCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t GFXCREATE_MIXED_VERTEXPROCESSING = 0x80;

// ---------------------------------------------------------------------------
// Colours: 0xAARRGGBB, stored in memory as the bytes B, G, R, A.
using GfxColor = uint32_t;

constexpr GfxColor GfxColorARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return ((a & 0xffu) << 24) | ((r & 0xffu) << 16) | ((g & 0xffu) << 8) | (b & 0xffu);
}
constexpr GfxColor GfxColorXRGB(uint32_t r, uint32_t g, uint32_t b) { return GfxColorARGB(0xff, r, g, b); }

// Floats are passed to SetRenderState as their bits.
inline uint32_t GfxFloatBits(float f)
{
    uint32_t u;
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}
inline float GfxBitsFloat(uint32_t u)
{
    float f;
    __builtin_memcpy(&f, &u, sizeof f);
    return f;
}

// ---------------------------------------------------------------------------
constexpr uint32_t GfxFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

enum GfxFormat : uint32_t {
    GFXFMT_UNKNOWN = 0,
    GFXFMT_R8G8B8 = 20,
    GFXFMT_A8R8G8B8 = 21,
    GFXFMT_X8R8G8B8 = 22,
    GFXFMT_R5G6B5 = 23,
    GFXFMT_X1R5G5B5 = 24,
    GFXFMT_A1R5G5B5 = 25,
    GFXFMT_A4R4G4B4 = 26,
    GFXFMT_A8 = 28,
    GFXFMT_X4R4G4B4 = 30,
    GFXFMT_A8B8G8R8 = 32,
    GFXFMT_X8B8G8R8 = 33,
    GFXFMT_L8 = 50,
    GFXFMT_A8L8 = 51,
    GFXFMT_D16_LOCKABLE = 70,
    GFXFMT_D32 = 71,
    GFXFMT_D24S8 = 75,
    GFXFMT_D24X8 = 77,
    GFXFMT_D16 = 80,
    GFXFMT_INDEX16 = 101,
    GFXFMT_INDEX32 = 102,
    GFXFMT_DXT1 = GfxFourCC('D', 'X', 'T', '1'),
    GFXFMT_DXT2 = GfxFourCC('D', 'X', 'T', '2'),
    GFXFMT_DXT3 = GfxFourCC('D', 'X', 'T', '3'),
    GFXFMT_DXT4 = GfxFourCC('D', 'X', 'T', '4'),
    GFXFMT_DXT5 = GfxFourCC('D', 'X', 'T', '5'),
};

enum GfxPool : uint32_t {
    GFXPOOL_DEFAULT = 0,
    GFXPOOL_MANAGED = 1,
    GFXPOOL_SYSTEMMEM = 2,
    GFXPOOL_SCRATCH = 3,
};

// Usage flags of resources.
constexpr uint32_t GFXUSAGE_RENDERTARGET = 0x00000001;
constexpr uint32_t GFXUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr uint32_t GFXUSAGE_WRITEONLY = 0x00000008;
constexpr uint32_t GFXUSAGE_SOFTWAREPROCESSING = 0x00000010;
constexpr uint32_t GFXUSAGE_DONOTCLIP = 0x00000020;
constexpr uint32_t GFXUSAGE_POINTS = 0x00000040;
constexpr uint32_t GFXUSAGE_DYNAMIC = 0x00000200;
constexpr uint32_t GFXUSAGE_AUTOGENMIPMAP = 0x00000400;

// Lock flags.
constexpr uint32_t GFXLOCK_READONLY = 0x00000010;
constexpr uint32_t GFXLOCK_NOSYSLOCK = 0x00000800;
constexpr uint32_t GFXLOCK_NOOVERWRITE = 0x00001000;
constexpr uint32_t GFXLOCK_DISCARD = 0x00002000;
constexpr uint32_t GFXLOCK_DONOTWAIT = 0x00004000;
constexpr uint32_t GFXLOCK_NO_DIRTY_UPDATE = 0x00008000;

enum GfxResourceType : uint32_t {
    GFXRTYPE_SURFACE = 1,
    GFXRTYPE_VOLUME = 2,
    GFXRTYPE_TEXTURE = 3,
    GFXRTYPE_VOLUMETEXTURE = 4,
    GFXRTYPE_CUBETEXTURE = 5,
    GFXRTYPE_VERTEXBUFFER = 6,
    GFXRTYPE_INDEXBUFFER = 7,
    GFXRTYPE_PROGRAM = 0x100,  // our own: a GLSL program made by the device
};

enum GfxCubeMapFace : uint32_t {
    GFXCUBEMAP_FACE_POSITIVE_X = 0,
    GFXCUBEMAP_FACE_NEGATIVE_X = 1,
    GFXCUBEMAP_FACE_POSITIVE_Y = 2,
    GFXCUBEMAP_FACE_NEGATIVE_Y = 3,
    GFXCUBEMAP_FACE_POSITIVE_Z = 4,
    GFXCUBEMAP_FACE_NEGATIVE_Z = 5,
};

enum GfxMultiSampleType : uint32_t {
    GFXMULTISAMPLE_NONE = 0,
    GFXMULTISAMPLE_NONMASKABLE = 1,
};

enum GfxSwapEffect : uint32_t {
    GFXSWAPEFFECT_DISCARD = 1,
    GFXSWAPEFFECT_FLIP = 2,
    GFXSWAPEFFECT_COPY = 3,
};

enum GfxBackBufferType : uint32_t {
    GFXBACKBUFFER_TYPE_MONO = 0,
};

constexpr uint32_t GFXPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
constexpr uint32_t GFXPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002;

constexpr uint32_t GFXPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr uint32_t GFXPRESENT_INTERVAL_ONE = 0x00000001;
constexpr uint32_t GFXPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// Clear flags.
constexpr uint32_t GFXCLEAR_TARGET = 0x00000001;
constexpr uint32_t GFXCLEAR_ZBUFFER = 0x00000002;
constexpr uint32_t GFXCLEAR_STENCIL = 0x00000004;

// ---------------------------------------------------------------------------
// Flexible vertex format bits.
constexpr uint32_t GFXFVF_RESERVED0 = 0x001;
constexpr uint32_t GFXFVF_POSITION_MASK = 0x400E;
constexpr uint32_t GFXFVF_XYZ = 0x002;
constexpr uint32_t GFXFVF_XYZRHW = 0x004;
constexpr uint32_t GFXFVF_NORMAL = 0x010;
constexpr uint32_t GFXFVF_PSIZE = 0x020;
constexpr uint32_t GFXFVF_DIFFUSE = 0x040;
constexpr uint32_t GFXFVF_SPECULAR = 0x080;
constexpr uint32_t GFXFVF_TEXCOUNT_MASK = 0xf00;
constexpr uint32_t GFXFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t GFXFVF_TEX0 = 0x000;
constexpr uint32_t GFXFVF_TEX1 = 0x100;
constexpr uint32_t GFXFVF_TEX2 = 0x200;
constexpr uint32_t GFXFVF_TEX3 = 0x300;
constexpr uint32_t GFXFVF_TEX4 = 0x400;

// The two formats the renderer draws with.
constexpr uint32_t GFXFVF_SCENEVERTEX = GFXFVF_XYZ | GFXFVF_NORMAL | GFXFVF_DIFFUSE | GFXFVF_SPECULAR | GFXFVF_TEX2;  // 0x2D2, 48 bytes
constexpr uint32_t GFXFVF_SCREENVERTEX = GFXFVF_XYZRHW | GFXFVF_DIFFUSE | GFXFVF_TEX1;                             // 0x144, 28 bytes

enum GfxPrimitiveType : uint32_t {
    GFXPT_POINTLIST = 1,
    GFXPT_LINELIST = 2,
    GFXPT_LINESTRIP = 3,
    GFXPT_TRIANGLELIST = 4,
    GFXPT_TRIANGLESTRIP = 5,
    GFXPT_TRIANGLEFAN = 6,
};

// ---------------------------------------------------------------------------
enum GfxTransformStateType : uint32_t {
    GFXTS_VIEW = 2,
    GFXTS_PROJECTION = 3,
    GFXTS_TEXTURE0 = 16,
    GFXTS_TEXTURE1 = 17,
    GFXTS_TEXTURE2 = 18,
    GFXTS_TEXTURE3 = 19,
    GFXTS_TEXTURE4 = 20,
    GFXTS_TEXTURE5 = 21,
    GFXTS_TEXTURE6 = 22,
    GFXTS_TEXTURE7 = 23,
    GFXTS_WORLD = 256,
};

enum GfxRenderStateType : uint32_t {
    GFXRS_ZENABLE = 7,
    GFXRS_FILLMODE = 8,
    GFXRS_SHADEMODE = 9,
    GFXRS_ZWRITEENABLE = 14,
    GFXRS_ALPHATESTENABLE = 15,
    GFXRS_LASTPIXEL = 16,
    GFXRS_SRCBLEND = 19,
    GFXRS_DESTBLEND = 20,
    GFXRS_CULLMODE = 22,
    GFXRS_ZFUNC = 23,
    GFXRS_ALPHAREF = 24,
    GFXRS_ALPHAFUNC = 25,
    GFXRS_DITHERENABLE = 26,
    GFXRS_ALPHABLENDENABLE = 27,
    GFXRS_FOGENABLE = 28,
    GFXRS_SPECULARENABLE = 29,
    GFXRS_FOGCOLOR = 34,
    GFXRS_FOGTABLEMODE = 35,
    GFXRS_FOGSTART = 36,
    GFXRS_FOGEND = 37,
    GFXRS_FOGDENSITY = 38,
    GFXRS_RANGEFOGENABLE = 48,
    GFXRS_STENCILENABLE = 52,
    GFXRS_STENCILFAIL = 53,
    GFXRS_STENCILZFAIL = 54,
    GFXRS_STENCILPASS = 55,
    GFXRS_STENCILFUNC = 56,
    GFXRS_STENCILREF = 57,
    GFXRS_STENCILMASK = 58,
    GFXRS_STENCILWRITEMASK = 59,
    GFXRS_TEXTUREFACTOR = 60,
    GFXRS_WRAP0 = 128,
    GFXRS_CLIPPING = 136,
    GFXRS_LIGHTING = 137,
    GFXRS_AMBIENT = 139,
    GFXRS_FOGVERTEXMODE = 140,
    GFXRS_COLORVERTEX = 141,
    GFXRS_LOCALVIEWER = 142,
    GFXRS_NORMALIZENORMALS = 143,
    GFXRS_DIFFUSEMATERIALSOURCE = 145,
    GFXRS_SPECULARMATERIALSOURCE = 146,
    GFXRS_AMBIENTMATERIALSOURCE = 147,
    GFXRS_EMISSIVEMATERIALSOURCE = 148,
    GFXRS_VERTEXBLEND = 151,
    GFXRS_CLIPPLANEENABLE = 152,
    GFXRS_POINTSIZE = 154,
    GFXRS_POINTSIZE_MIN = 155,
    GFXRS_POINTSPRITEENABLE = 156,
    GFXRS_POINTSCALEENABLE = 157,
    GFXRS_MULTISAMPLEANTIALIAS = 161,
    GFXRS_MULTISAMPLEMASK = 162,
    GFXRS_POINTSIZE_MAX = 166,
    GFXRS_COLORWRITEENABLE = 168,
    GFXRS_BLENDOP = 171,
    GFXRS_SCISSORTESTENABLE = 174,
    GFXRS_SLOPESCALEDEPTHBIAS = 175,
    GFXRS_ANTIALIASEDLINEENABLE = 176,
    GFXRS_BLENDFACTOR = 193,
    GFXRS_DEPTHBIAS = 195,
    GFXRS_SEPARATEALPHABLENDENABLE = 206,
    GFXRS_SRCBLENDALPHA = 207,
    GFXRS_DESTBLENDALPHA = 208,
    GFXRS_BLENDOPALPHA = 209,
};
// Render states are stored in an array this long; higher numbers are refused.
constexpr uint32_t GFX_RENDERSTATE_COUNT = 256;

enum GfxZBufferType : uint32_t { GFXZB_FALSE = 0, GFXZB_TRUE = 1 };
enum GfxFillMode : uint32_t { GFXFILL_POINT = 1, GFXFILL_WIREFRAME = 2, GFXFILL_SOLID = 3 };
enum GfxShadeMode : uint32_t { GFXSHADE_FLAT = 1, GFXSHADE_GOURAUD = 2 };

enum GfxBlend : uint32_t {
    GFXBLEND_ZERO = 1,
    GFXBLEND_ONE = 2,
    GFXBLEND_SRCCOLOR = 3,
    GFXBLEND_INVSRCCOLOR = 4,
    GFXBLEND_SRCALPHA = 5,
    GFXBLEND_INVSRCALPHA = 6,
    GFXBLEND_DESTALPHA = 7,
    GFXBLEND_INVDESTALPHA = 8,
    GFXBLEND_DESTCOLOR = 9,
    GFXBLEND_INVDESTCOLOR = 10,
    GFXBLEND_SRCALPHASAT = 11,
    GFXBLEND_BLENDFACTOR = 14,
    GFXBLEND_INVBLENDFACTOR = 15,
};

enum GfxBlendOp : uint32_t {
    GFXBLENDOP_ADD = 1,
    GFXBLENDOP_SUBTRACT = 2,
    GFXBLENDOP_REVSUBTRACT = 3,
    GFXBLENDOP_MIN = 4,
    GFXBLENDOP_MAX = 5,
};

enum GfxCull : uint32_t { GFXCULL_NONE = 1, GFXCULL_CW = 2, GFXCULL_CCW = 3 };

enum GfxCmpFunc : uint32_t {
    GFXCMP_NEVER = 1,
    GFXCMP_LESS = 2,
    GFXCMP_EQUAL = 3,
    GFXCMP_LESSEQUAL = 4,
    GFXCMP_GREATER = 5,
    GFXCMP_NOTEQUAL = 6,
    GFXCMP_GREATEREQUAL = 7,
    GFXCMP_ALWAYS = 8,
};

enum GfxStencilOp : uint32_t {
    GFXSTENCILOP_KEEP = 1,
    GFXSTENCILOP_ZERO = 2,
    GFXSTENCILOP_REPLACE = 3,
    GFXSTENCILOP_INCRSAT = 4,
    GFXSTENCILOP_DECRSAT = 5,
    GFXSTENCILOP_INVERT = 6,
    GFXSTENCILOP_INCR = 7,
    GFXSTENCILOP_DECR = 8,
};

enum GfxFogMode : uint32_t { GFXFOG_NONE = 0, GFXFOG_EXP = 1, GFXFOG_EXP2 = 2, GFXFOG_LINEAR = 3 };

enum GfxMaterialColorSource : uint32_t {
    GFXMCS_MATERIAL = 0,
    GFXMCS_COLOR1 = 1,  // vertex diffuse
    GFXMCS_COLOR2 = 2,  // vertex specular
};

constexpr uint32_t GFXCOLORWRITEENABLE_RED = 1;
constexpr uint32_t GFXCOLORWRITEENABLE_GREEN = 2;
constexpr uint32_t GFXCOLORWRITEENABLE_BLUE = 4;
constexpr uint32_t GFXCOLORWRITEENABLE_ALPHA = 8;

// ---------------------------------------------------------------------------
enum GfxTextureStageStateType : uint32_t {
    GFXTSS_COLOROP = 1,
    GFXTSS_COLORARG1 = 2,
    GFXTSS_COLORARG2 = 3,
    GFXTSS_ALPHAOP = 4,
    GFXTSS_ALPHAARG1 = 5,
    GFXTSS_ALPHAARG2 = 6,
    GFXTSS_BUMPENVMAT00 = 7,
    GFXTSS_BUMPENVMAT01 = 8,
    GFXTSS_BUMPENVMAT10 = 9,
    GFXTSS_BUMPENVMAT11 = 10,
    GFXTSS_TEXCOORDINDEX = 11,
    GFXTSS_BUMPENVLSCALE = 22,
    GFXTSS_BUMPENVLOFFSET = 23,
    GFXTSS_TEXTURETRANSFORMFLAGS = 24,
    GFXTSS_COLORARG0 = 26,
    GFXTSS_ALPHAARG0 = 27,
    GFXTSS_RESULTARG = 28,
    GFXTSS_CONSTANT = 32,
};
constexpr uint32_t GFX_STAGESTATE_COUNT = 33;
constexpr uint32_t GFX_STAGE_COUNT = 8;  // texture stages and samplers

enum GfxTextureOp : uint32_t {
    GFXTOP_DISABLE = 1,
    GFXTOP_SELECTARG1 = 2,
    GFXTOP_SELECTARG2 = 3,
    GFXTOP_MODULATE = 4,
    GFXTOP_MODULATE2X = 5,
    GFXTOP_MODULATE4X = 6,
    GFXTOP_ADD = 7,
    GFXTOP_ADDSIGNED = 8,
    GFXTOP_ADDSIGNED2X = 9,
    GFXTOP_SUBTRACT = 10,
    GFXTOP_ADDSMOOTH = 11,
    GFXTOP_BLENDDIFFUSEALPHA = 12,
    GFXTOP_BLENDTEXTUREALPHA = 13,
    GFXTOP_BLENDFACTORALPHA = 14,
    GFXTOP_BLENDTEXTUREALPHAPM = 15,
    GFXTOP_BLENDCURRENTALPHA = 16,
    GFXTOP_PREMODULATE = 17,
    GFXTOP_MODULATEALPHA_ADDCOLOR = 18,
    GFXTOP_MODULATECOLOR_ADDALPHA = 19,
    GFXTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    GFXTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    GFXTOP_BUMPENVMAP = 22,
    GFXTOP_BUMPENVMAPLUMINANCE = 23,
    GFXTOP_DOTPRODUCT3 = 24,
    GFXTOP_MULTIPLYADD = 25,
    GFXTOP_LERP = 26,
};

// Texture arguments: a source in the low bits, modifiers above.
constexpr uint32_t GFXTA_SELECTMASK = 0x0000000f;
constexpr uint32_t GFXTA_DIFFUSE = 0x00000000;
constexpr uint32_t GFXTA_CURRENT = 0x00000001;
constexpr uint32_t GFXTA_TEXTURE = 0x00000002;
constexpr uint32_t GFXTA_TFACTOR = 0x00000003;
constexpr uint32_t GFXTA_SPECULAR = 0x00000004;
constexpr uint32_t GFXTA_TEMP = 0x00000005;
constexpr uint32_t GFXTA_CONSTANT = 0x00000006;
constexpr uint32_t GFXTA_COMPLEMENT = 0x00000010;
constexpr uint32_t GFXTA_ALPHAREPLICATE = 0x00000020;

constexpr uint32_t GFXTTFF_DISABLE = 0;

// ---------------------------------------------------------------------------
enum GfxSamplerStateType : uint32_t {
    GFXSAMP_ADDRESSU = 1,
    GFXSAMP_ADDRESSV = 2,
    GFXSAMP_ADDRESSW = 3,
    GFXSAMP_BORDERCOLOR = 4,
    GFXSAMP_MAGFILTER = 5,
    GFXSAMP_MINFILTER = 6,
    GFXSAMP_MIPFILTER = 7,
    GFXSAMP_MIPMAPLODBIAS = 8,
    GFXSAMP_MAXMIPLEVEL = 9,
    GFXSAMP_MAXANISOTROPY = 10,
    GFXSAMP_SRGBTEXTURE = 11,
};
constexpr uint32_t GFX_SAMPLERSTATE_COUNT = 14;

enum GfxTextureAddress : uint32_t {
    GFXTADDRESS_WRAP = 1,
    GFXTADDRESS_MIRROR = 2,
    GFXTADDRESS_CLAMP = 3,
    GFXTADDRESS_BORDER = 4,
    GFXTADDRESS_MIRRORONCE = 5,
};

enum GfxTextureFilterType : uint32_t {
    GFXTEXF_NONE = 0,
    GFXTEXF_POINT = 1,
    GFXTEXF_LINEAR = 2,
    GFXTEXF_ANISOTROPIC = 3,
};

// ---------------------------------------------------------------------------
enum GfxLightType : uint32_t {
    GFXLIGHT_POINT = 1,
    GFXLIGHT_SPOT = 2,
    GFXLIGHT_DIRECTIONAL = 3,
};

// Field order is the one callers fill by position.
struct GfxLight {
    GfxLightType Type = GFXLIGHT_POINT;
    COLORVALUE Diffuse;
    COLORVALUE Specular;
    COLORVALUE Ambient;
    VECTOR3 Position;
    VECTOR3 Direction;
    float Range = 0.0f;
    float Falloff = 0.0f;
    float Attenuation0 = 0.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float Theta = 0.0f;
    float Phi = 0.0f;
};

struct GfxMaterial {
    COLORVALUE Diffuse;
    COLORVALUE Ambient;
    COLORVALUE Specular;
    COLORVALUE Emissive;
    float Power = 0.0f;
};

// The lights the fixed-function emulation applies at once.
constexpr uint32_t GFX_MAX_ACTIVE_LIGHTS = 30;
// Light indices above this are refused.
constexpr uint32_t GFX_MAX_LIGHT_INDEX = 255;

// ---------------------------------------------------------------------------
struct GfxViewport {
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};

// A rectangle in pixels, right and bottom exclusive.
struct GfxRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Rectangle of a clear, right and bottom exclusive.
struct GfxClearRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct GfxDisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    GfxFormat Format = GFXFMT_UNKNOWN;
};

struct GfxPresentParameters {
    uint32_t BackBufferWidth = 0;   // 0: the window's size
    uint32_t BackBufferHeight = 0;
    GfxFormat BackBufferFormat = GFXFMT_UNKNOWN;  // UNKNOWN: A8R8G8B8
    uint32_t BackBufferCount = 0;
    GfxMultiSampleType MultiSampleType = GFXMULTISAMPLE_NONE;
    uint32_t MultiSampleQuality = 0;
    GfxSwapEffect SwapEffect = GFXSWAPEFFECT_DISCARD;
    PlatformWindow* hDeviceWindow = nullptr;  // null or a virtual window: headless
    bool Windowed = true;
    bool EnableAutoDepthStencil = false;
    GfxFormat AutoDepthStencilFormat = GFXFMT_UNKNOWN;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct GfxCaps {
    GfxDevType DeviceType = GFXDEVTYPE_HAL;
    uint32_t AdapterOrdinal = 0;
    uint32_t MaxTextureWidth = 4096;
    uint32_t MaxTextureHeight = 4096;
    uint32_t MaxAnisotropy = 16;
    uint32_t MaxActiveLights = GFX_MAX_ACTIVE_LIGHTS;
    uint32_t MaxTextureBlendStages = GFX_STAGE_COUNT;
    uint32_t MaxSimultaneousTextures = GFX_STAGE_COUNT;
    uint32_t MaxStreams = 1;
    uint32_t MaxStreamStride = 255;
    uint32_t MaxPrimitiveCount = 0xFFFFF;
    uint32_t MaxVertexIndex = 0xFFFFFF;
    uint32_t NumSimultaneousRTs = 1;
    float MaxPointSize = 64.0f;
};

struct GfxSurfaceDesc {
    GfxFormat Format = GFXFMT_UNKNOWN;
    GfxResourceType Type = GFXRTYPE_SURFACE;
    uint32_t Usage = 0;
    GfxPool Pool = GFXPOOL_DEFAULT;
    GfxMultiSampleType MultiSampleType = GFXMULTISAMPLE_NONE;
    uint32_t MultiSampleQuality = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

struct GfxVertexBufferDesc {
    GfxFormat Format = GFXFMT_UNKNOWN;
    GfxResourceType Type = GFXRTYPE_VERTEXBUFFER;
    uint32_t Usage = 0;
    GfxPool Pool = GFXPOOL_DEFAULT;
    uint32_t Size = 0;
    uint32_t FVF = 0;
};

struct GfxIndexBufferDesc {
    GfxFormat Format = GFXFMT_INDEX16;
    GfxResourceType Type = GFXRTYPE_INDEXBUFFER;
    uint32_t Usage = 0;
    GfxPool Pool = GFXPOOL_DEFAULT;
    uint32_t Size = 0;
};

struct GfxLockedRect {
    int32_t Pitch = 0;  // bytes from one row (of blocks, for DXT) to the next
    void* pBits = nullptr;
};

// ---------------------------------------------------------------------------
// Helpers on formats and vertex formats.

// Bytes per pixel of an uncompressed format; 0 for block-compressed or unknown.
uint32_t GfxFormatBytesPerPixel(GfxFormat format);
// DXT1 to DXT5.
bool GfxFormatIsCompressed(GfxFormat format);
bool GfxFormatIsDepth(GfxFormat format);
// Byte pitch of one row (of 4x4 blocks when compressed) of a level this wide.
uint32_t GfxFormatPitch(GfxFormat format, uint32_t width);
// Bytes of a whole level.
uint32_t GfxFormatLevelSize(GfxFormat format, uint32_t width, uint32_t height);
// Name for messages, such as "A8R8G8B8".
const char* GfxFormatName(GfxFormat format);

// Vertex size in bytes of a flexible vertex format (texture sets of 2 floats).
uint32_t GfxFVFVertexSize(uint32_t fvf);
// Number of vertices a primitive count of this type uses; 0 for an unknown type.
uint32_t GfxPrimitiveVertexCount(GfxPrimitiveType type, uint32_t primitiveCount);
