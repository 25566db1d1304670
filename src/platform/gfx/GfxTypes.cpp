#include "platform/gfx/GfxTypes.h"

uint32_t GfxFormatBytesPerPixel(GfxFormat format)
{
    switch (format) {
    case GFXFMT_A8R8G8B8:
    case GFXFMT_X8R8G8B8:
    case GFXFMT_A8B8G8R8:
    case GFXFMT_X8B8G8R8:
    case GFXFMT_D32:
    case GFXFMT_D24S8:
    case GFXFMT_D24X8:
    case GFXFMT_INDEX32:
        return 4;
    case GFXFMT_R8G8B8:
        return 3;
    case GFXFMT_R5G6B5:
    case GFXFMT_X1R5G5B5:
    case GFXFMT_A1R5G5B5:
    case GFXFMT_A4R4G4B4:
    case GFXFMT_X4R4G4B4:
    case GFXFMT_A8L8:
    case GFXFMT_D16:
    case GFXFMT_D16_LOCKABLE:
    case GFXFMT_INDEX16:
        return 2;
    case GFXFMT_A8:
    case GFXFMT_L8:
        return 1;
    default:
        return 0;
    }
}

bool GfxFormatIsCompressed(GfxFormat format)
{
    return format == GFXFMT_DXT1 || format == GFXFMT_DXT2 || format == GFXFMT_DXT3 || format == GFXFMT_DXT4 ||
           format == GFXFMT_DXT5;
}

bool GfxFormatIsDepth(GfxFormat format)
{
    return format == GFXFMT_D16 || format == GFXFMT_D16_LOCKABLE || format == GFXFMT_D32 ||
           format == GFXFMT_D24S8 || format == GFXFMT_D24X8;
}

static uint32_t BlockBytes(GfxFormat format) { return format == GFXFMT_DXT1 ? 8 : 16; }

uint32_t GfxFormatPitch(GfxFormat format, uint32_t width)
{
    if (GfxFormatIsCompressed(format))
        return ((width + 3) / 4) * BlockBytes(format);
    return width * GfxFormatBytesPerPixel(format);
}

uint32_t GfxFormatLevelSize(GfxFormat format, uint32_t width, uint32_t height)
{
    if (GfxFormatIsCompressed(format))
        return GfxFormatPitch(format, width) * ((height + 3) / 4);
    return GfxFormatPitch(format, width) * height;
}

const char* GfxFormatName(GfxFormat format)
{
    switch (format) {
    case GFXFMT_UNKNOWN: return "UNKNOWN";
    case GFXFMT_R8G8B8: return "R8G8B8";
    case GFXFMT_A8R8G8B8: return "A8R8G8B8";
    case GFXFMT_X8R8G8B8: return "X8R8G8B8";
    case GFXFMT_R5G6B5: return "R5G6B5";
    case GFXFMT_X1R5G5B5: return "X1R5G5B5";
    case GFXFMT_A1R5G5B5: return "A1R5G5B5";
    case GFXFMT_A4R4G4B4: return "A4R4G4B4";
    case GFXFMT_A8: return "A8";
    case GFXFMT_X4R4G4B4: return "X4R4G4B4";
    case GFXFMT_A8B8G8R8: return "A8B8G8R8";
    case GFXFMT_X8B8G8R8: return "X8B8G8R8";
    case GFXFMT_L8: return "L8";
    case GFXFMT_A8L8: return "A8L8";
    case GFXFMT_D16_LOCKABLE: return "D16_LOCKABLE";
    case GFXFMT_D32: return "D32";
    case GFXFMT_D24S8: return "D24S8";
    case GFXFMT_D24X8: return "D24X8";
    case GFXFMT_D16: return "D16";
    case GFXFMT_INDEX16: return "INDEX16";
    case GFXFMT_INDEX32: return "INDEX32";
    case GFXFMT_DXT1: return "DXT1";
    case GFXFMT_DXT2: return "DXT2";
    case GFXFMT_DXT3: return "DXT3";
    case GFXFMT_DXT4: return "DXT4";
    case GFXFMT_DXT5: return "DXT5";
    }
    return "?";
}

uint32_t GfxFVFVertexSize(uint32_t fvf)
{
    uint32_t size = 0;
    switch (fvf & GFXFVF_POSITION_MASK) {
    case GFXFVF_XYZ: size = 12; break;
    case GFXFVF_XYZRHW: size = 16; break;
    default: break;
    }
    if (fvf & GFXFVF_NORMAL) size += 12;
    if (fvf & GFXFVF_PSIZE) size += 4;
    if (fvf & GFXFVF_DIFFUSE) size += 4;
    if (fvf & GFXFVF_SPECULAR) size += 4;
    size += ((fvf & GFXFVF_TEXCOUNT_MASK) >> GFXFVF_TEXCOUNT_SHIFT) * 8;
    return size;
}

uint32_t GfxPrimitiveVertexCount(GfxPrimitiveType type, uint32_t n)
{
    if (n == 0)
        return 0;
    switch (type) {
    case GFXPT_POINTLIST: return n;
    case GFXPT_LINELIST: return n * 2;
    case GFXPT_LINESTRIP: return n + 1;
    case GFXPT_TRIANGLELIST: return n * 3;
    case GFXPT_TRIANGLESTRIP:
    case GFXPT_TRIANGLEFAN: return n + 2;
    }
    return 0;
}
