#include "ne/render/texformat.h"

namespace {

constexpr uint32_t kmapTexFormatFromFile[kcTexFileFormat] = {
    0xb1a00a, // R8G8B8A8 unorm
    0x492001, // R8 unorm, RRRR
    0x492704, // R32 float, RRRR
    0x49b005, // R16G16 unorm, GGRR
    0xb1a70e, // R32G32B32A32 float
    0xb1a70c, // R16G16B16A16 float
    0xb1a019, // BC1
    0xb1a01a, // BC2
    0xb1a01b, // BC3
    0x29201c, // BC4, RRR1
    0x6da01d, // BC5, RGGG
    0x6da01d, // BC5, RGGG (a second code for the same format)
    0x31a01e, // BC6H, unorm class
    0x31a11e, // BC6H, snorm class
    0xb1a01f, // BC7
    0x25a003, // R8G8 unorm, RG11
    0x25a005, // R16G16 unorm, RG11
    0x24a702, // R16 float, R111
    0x25a70b, // R32G32 float, RG11
    0x24a002, // R16 unorm, R111
    0x25a705, // R16G16 float, RG11
    0x31a706, // R11G11B10 float, RGB1
    0xb1a50c, // R16G16B16A16 sint
    0x24a502, // R16 sint, R111
};

constexpr uint32_t kcBitsPerTexelBc1 = 4;
constexpr uint32_t kcBitsPerTexelBc = 8;
constexpr uint32_t kcbBlockBc1 = 8;
constexpr uint32_t kcbBlockBc = 16;
constexpr uint32_t kTexLayoutBcFirst = 25;
constexpr uint32_t kTexLayoutBcLast = 31;

} // namespace

uint32_t TexFormatFromFileCode(int code)
{
    return code >= 0 && code < kcTexFileFormat ? kmapTexFormatFromFile[code] : 0;
}

bool FFileFormatHasSrgb(int code)
{
    return code == 0 || code == 6 || code == 7 || code == 8 || code == 14;
}

uint32_t TexFormatBitsPerTexel(uint32_t texformat)
{
    const uint32_t layout = TexFormatLayout(texformat);
    switch (layout) {
    case kTexLayoutR8:
        return 8;
    case kTexLayoutR16:
    case kTexLayoutR8G8:
        return 16;
    case kTexLayoutR32G32:
    case kTexLayoutR16G16B16A16:
        return 64;
    case kTexLayoutR32G32B32:
        return 96;
    case kTexLayoutR32G32B32A32:
        return 128;
    case kTexLayoutBC1:
    case kTexLayoutBC4:
        return kcBitsPerTexelBc1;
    default:
        break;
    }
    if (layout >= kTexLayoutR32 && layout <= kTexLayoutR8G8B8A8)
        return 32;
    if (layout >= kTexLayoutBcFirst && layout <= kTexLayoutBcLast)
        return kcBitsPerTexelBc;
    return 0;
}

uint32_t TexFormatBytesPerBlock(uint32_t texformat)
{
    const uint32_t layout = TexFormatLayout(texformat);
    if (layout == kTexLayoutBC1 || layout == kTexLayoutBC4)
        return kcbBlockBc1;
    if (FIsBlockCompressed(texformat))
        return kcbBlockBc;
    return TexFormatBitsPerTexel(texformat) / 8;
}

uint32_t FormatBytesPerElement(uint32_t texformat)
{
    return TexFormatBitsPerTexel(texformat) / 8;
}

bool FIsBlockCompressed(uint32_t texformat)
{
    const uint32_t layout = TexFormatLayout(texformat);
    return layout >= kTexLayoutBcFirst && layout <= kTexLayoutBcLast;
}

uint32_t DepthReadFormat(bool f32Bit)
{
    return f32Bit ? 0xb1a704 : 0xb1a002;
}

namespace {

// One layout's device formats by numeric class; 0 where the device has none.
struct SDxgiByClass
{
    uint32_t layout;
    uint32_t unorm, snorm, uint, sint, flt, srgb;
};

constexpr SDxgiByClass s_adxgi[] = {
    {kTexLayoutR8, 61, 63, 62, 64, 0, 0},
    {kTexLayoutR16, 56, 58, 57, 59, 54, 0},
    {kTexLayoutR8G8, 49, 51, 50, 52, 0, 0},
    {kTexLayoutR32, 0, 0, 42, 43, 41, 0},
    {kTexLayoutR16G16, 35, 37, 36, 38, 34, 0},
    {kTexLayoutR11G11B10, 0, 0, 0, 0, 26, 0},
    {kTexLayoutR8G8B8A8, 28, 31, 30, 32, 0, 29},
    {kTexLayoutR32G32, 0, 0, 17, 18, 16, 0},
    {kTexLayoutR16G16B16A16, 11, 13, 12, 14, 10, 0},
    {kTexLayoutR32G32B32, 0, 0, 7, 8, 6, 0},
    {kTexLayoutR32G32B32A32, 0, 0, 3, 4, 2, 0},
    {kTexLayoutBC1, 71, 0, 0, 0, 0, 72},
    {kTexLayoutBC4, 80, 81, 0, 0, 0, 0},
    {kTexLayoutBC7, 98, 0, 0, 0, 0, 99},
};

} // namespace

uint32_t DxgiFormatFromTexFormat(uint32_t texformat)
{
    const uint32_t layout = TexFormatLayout(texformat);
    const uint32_t cls = (texformat & kmaskTexFormatClass) >> kshiftTexFormatClass;
    for (const SDxgiByClass &row : s_adxgi) {
        if (row.layout != layout)
            continue;
        switch (cls) {
        case kTexClassUnorm: return row.unorm;
        case kTexClassSnorm: return row.snorm;
        case kTexClassUint: return row.uint;
        case kTexClassSint: return row.sint;
        case kTexClassFloat: return row.flt;
        case kTexClassSrgb: return row.srgb;
        default: return 0;
        }
    }
    return 0;
}
