#pragma once

#include <cstdint>

// A texture format code (`texformat`): bits 0-7 the memory layout, 8-11 the numeric class,
// 12-23 four 3-bit channel selectors (red first), bit 24 "create in the typeless family".
// Files name formats by a small code of their own (0..23), which the table turns into one.

// Layouts with a size rule (0 and the ones not listed have no size).
constexpr uint32_t kTexLayoutR8 = 1;
constexpr uint32_t kTexLayoutR16 = 2;
constexpr uint32_t kTexLayoutR8G8 = 3;
constexpr uint32_t kTexLayoutR32 = 4;
constexpr uint32_t kTexLayoutR16G16 = 5;
constexpr uint32_t kTexLayoutR11G11B10 = 6;
constexpr uint32_t kTexLayoutR8G8B8A8 = 10;
constexpr uint32_t kTexLayoutR32G32 = 11;
constexpr uint32_t kTexLayoutR16G16B16A16 = 12;
constexpr uint32_t kTexLayoutR32G32B32 = 13;
constexpr uint32_t kTexLayoutR32G32B32A32 = 14;
constexpr uint32_t kTexLayoutBC1 = 25;
constexpr uint32_t kTexLayoutBC4 = 28;
constexpr uint32_t kTexLayoutBC7 = 31;

// Numeric classes.
constexpr uint32_t kTexClassUnorm = 0;
constexpr uint32_t kTexClassSnorm = 1;
constexpr uint32_t kTexClassUint = 4;
constexpr uint32_t kTexClassSint = 5;
constexpr uint32_t kTexClassFloat = 7;
constexpr uint32_t kTexClassSrgb = 8;

constexpr uint32_t kmaskTexFormatLayout = 0xff;
constexpr uint32_t kshiftTexFormatClass = 8;
constexpr uint32_t kmaskTexFormatClass = 0xf00;
constexpr uint32_t kshiftTexFormatSwizzle = 12;
constexpr uint32_t kmaskTexFormatSwizzle = 0xfff000;
constexpr uint32_t kfTexFormatTypeless = 0x1000000;

// The file format codes 0..23; anything else is not a format.
constexpr int kcTexFileFormat = 24;

// Identity swizzle, the class and the layout.
constexpr uint32_t MakeTexFormat(uint32_t layout, uint32_t cls)
{
    return 0xb1a000 | ((cls << kshiftTexFormatClass) & 0xfff) | (layout & kmaskTexFormatLayout);
}

constexpr uint32_t TexFormatLayout(uint32_t texformat)
{
    return texformat & kmaskTexFormatLayout;
}

// The texformat of a file format code; 0 (a format without size) for a code outside 0..23,
// which callers reading outside data refuse before they get here.
uint32_t TexFormatFromFileCode(int code);
// Codes whose textures may be read as sRGB.
bool FFileFormatHasSrgb(int code);

uint32_t TexFormatBitsPerTexel(uint32_t texformat);
// Bytes of one element, or of one 4x4 block for the block-compressed layouts.
uint32_t TexFormatBytesPerBlock(uint32_t texformat);
// Bits per texel / 8: 0 for the half-byte block layouts.
uint32_t FormatBytesPerElement(uint32_t texformat);
bool FIsBlockCompressed(uint32_t texformat);

// The format a depth buffer is read through: R32 float for a 32-bit depth, else R16 unorm.
uint32_t DepthReadFormat(bool f32Bit);

// The device (DXGI) format of a texformat by its layout and numeric class; 0 (unknown) for a
// layout and class the device has no format for.
uint32_t DxgiFormatFromTexFormat(uint32_t texformat);
