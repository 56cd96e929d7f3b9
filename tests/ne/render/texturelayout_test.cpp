#include "ne/render/targetdesc.h"
#include "ne/render/texformat.h"
#include "ne/render/texturedesc.h"
#include "ne/render/textureview.h"

#include <gtest/gtest.h>

namespace {

CTextureView ViewOf(uint8_t kind, uint32_t cx, uint32_t cy, uint32_t depthOrArray, uint32_t cMip, uint32_t texformat)
{
    STextureDesc desc;
    desc.kind = kind;
    desc.cx = cx;
    desc.cy = cy;
    desc.depth = depthOrArray;
    desc.cArray = depthOrArray;
    desc.cMip = cMip;
    desc.texformat = texformat;
    CTextureView view;
    InitTextureDesc(&view, desc);
    return view;
}

TEST(TextureFormat, FileCodesAndSizeRules)
{
    const struct
    {
        int code;
        uint32_t texformat, bits, cbBlock;
        bool fBlock, fSrgb;
    } kaCase[] = {
        {0, 0xb1a00a, 32, 4, false, true},   {1, 0x492001, 8, 1, false, false},
        {2, 0x492704, 32, 4, false, false},  {4, 0xb1a70e, 128, 16, false, false},
        {5, 0xb1a70c, 64, 8, false, false},  {6, 0xb1a019, 4, 8, true, true},
        {9, 0x29201c, 4, 8, true, false},    {10, 0x6da01d, 8, 16, true, false},
        {11, 0x6da01d, 8, 16, true, false},  {13, 0x31a11e, 8, 16, true, false},
        {14, 0xb1a01f, 8, 16, true, true},   {15, 0x25a003, 16, 2, false, false},
        {21, 0x31a706, 32, 4, false, false}, {23, 0x24a502, 16, 2, false, false},
        {24, 0, 0, 0, false, false},         {-1, 0, 0, 0, false, false},
    };
    for (const auto &c : kaCase) {
        const uint32_t texformat = TexFormatFromFileCode(c.code);
        EXPECT_EQ(texformat, c.texformat) << c.code;
        EXPECT_EQ(TexFormatBitsPerTexel(texformat), c.bits) << c.code;
        EXPECT_EQ(TexFormatBytesPerBlock(texformat), c.cbBlock) << c.code;
        EXPECT_EQ(FIsBlockCompressed(texformat), c.fBlock) << c.code;
        EXPECT_EQ(FFileFormatHasSrgb(c.code), c.fSrgb) << c.code;
    }
    EXPECT_EQ(FormatBytesPerElement(TexFormatFromFileCode(6)), 0u); // BC1 has half a byte a texel
    EXPECT_EQ(TexFormatBitsPerTexel(MakeTexFormat(13, kTexClassFloat)), 96u);
    EXPECT_EQ(TexFormatBitsPerTexel(MakeTexFormat(32, kTexClassUnorm)), 0u);
    EXPECT_EQ(MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassSrgb), 0xb1a80au);
    EXPECT_EQ(DepthReadFormat(true), 0xb1a704u);
    EXPECT_EQ(DepthReadFormat(false), 0xb1a002u);
}

TEST(TextureLayout, TotalSizesOfTheLinearLayout)
{
    // One BC1 block for a 1x1 texture; a full RGBA8 chain of 256x256.
    EXPECT_EQ(ViewOf(kTexKind2d, 1, 1, 1, 1, TexFormatFromFileCode(6)).m_cb, 8u);
    EXPECT_EQ(ViewOf(kTexKind2d, 256, 256, 1, 9, TexFormatFromFileCode(0)).m_cb, 349524u);

    // A volume halves its depth per mip and has one slice.
    const CTextureView volume = ViewOf(kTexKindVolume, 32, 32, 32, 6, TexFormatFromFileCode(1));
    uint32_t aoffset[kcTextureViewMipOffsets];
    ASSERT_EQ(volume.ComputeMipOffsets(aoffset), 6u);
    const uint32_t kaExpected[] = {0, 32768, 36864, 37376, 37440, 37448, 37449};
    for (uint32_t i = 0; i <= 6; ++i)
        EXPECT_EQ(aoffset[i], kaExpected[i]) << i;
    EXPECT_EQ(volume.SliceLast(), 0u);
}

TEST(TextureLayout, CubeArraySubresources)
{
    // Two 64x64 RGBA16F cubes with 7 mips: mip 0 is twelve faces of 32,768 bytes.
    const CTextureView cubes = ViewOf(kTexKindCube, 64, 64, 2, 7, TexFormatFromFileCode(5));
    uint32_t aoffset[kcTextureViewMipOffsets];
    cubes.ComputeMipOffsets(aoffset);
    EXPECT_EQ(aoffset[1], 12u * 32768u);
    uint32_t offset, cb;
    cubes.GetSubresourceRange(&offset, &cb, 0, 8);
    EXPECT_EQ(offset, 8u * 32768u);
    EXPECT_EQ(cb, 32768u);
    // Layer 7 of mip 1 is the second cube's second face.
    cubes.GetSubresourceRange(&offset, &cb, 1, 7);
    EXPECT_EQ(cb, 8192u);
    EXPECT_EQ(offset, aoffset[1] + 6 * 8192u + 8192u);
    int32_t n;
    cubes.GetTotalSize(&cb, &n);
    EXPECT_EQ(cb, aoffset[7]);
    EXPECT_EQ(n, 1);
}

TEST(TextureDesc, StreamedHeadersAreCheckedBeforeTheTables)
{
    CTextureView view;
    STextureHeader header;
    header.kind = 1; // cube
    header.format = 14;
    header.cMip = 3;
    header.cx = header.cy = 16;
    ASSERT_TRUE(TextureDescFromHeader(header, &view));
    EXPECT_EQ(view.Kind(), kTexKindCube);
    EXPECT_EQ(view.DepthOrArray(), 1u);
    EXPECT_EQ(view.m_texformat, 0xb1a01fu);
    EXPECT_EQ(view.SliceLast(), 0u);
    EXPECT_EQ(view.MipLast(), 2u);
    // 16x16, 8x8, 4x4 BC7: 16, 4 and 1 blocks of 16 bytes, six faces.
    EXPECT_EQ(view.m_cb, (16u + 4u + 1u) * 16u * 6u);

    const struct
    {
        int8_t kind, format;
        uint8_t cMip;
    } kaRefused[] = {{4, 0, 1}, {-1, 0, 1}, {0, 24, 1}, {0, -3, 1}, {0, 0, 0}, {0, 0, 17}};
    for (const auto &c : kaRefused) {
        CTextureView viewKept = view;
        STextureHeader bad = header;
        bad.kind = c.kind;
        bad.format = c.format;
        bad.cMip = c.cMip;
        EXPECT_FALSE(TextureDescFromHeader(bad, &viewKept)) << int(c.kind) << " " << int(c.format);
        EXPECT_EQ(viewKept.m_cb, view.m_cb);
    }
}

TEST(TextureDesc, BuildMapsFileKindsAndCapsTheChain)
{
    CTextureView view;
    ASSERT_TRUE(BuildTextureDesc(100, 40, 0, 99, kTextureKind2d, 8, &view));
    EXPECT_EQ(view.Kind(), kTexKind2d);
    EXPECT_EQ(view.CMip(), FullChainCount(100));
    ASSERT_TRUE(BuildTextureDesc(64, 64, 1, 5, kTextureKindRow, 0, &view));
    EXPECT_EQ(view.Kind(), kTexKind2dPlain);
    EXPECT_EQ(view.m_cy, 1);
    EXPECT_EQ(view.CMip(), 5u);
    ASSERT_TRUE(BuildTextureDesc(8, 8, 0, 4, kTextureKindVolume, 0, &view));
    EXPECT_EQ(view.Kind(), kTexKindVolume);
    EXPECT_EQ(view.DepthOrArray(), 4u);
    EXPECT_EQ(view.m_cb, 8u * 8u * 4u * 4u);
    const CTextureView kept = view;
    EXPECT_FALSE(BuildTextureDesc(8, 8, 0, 1, 4, 0, &view));
    EXPECT_FALSE(BuildTextureDesc(8, 8, 24, 1, kTextureKind2d, 0, &view));
    EXPECT_EQ(view.m_shape, kept.m_shape);
}

TEST(TextureView, RangesFormatAndWrapping)
{
    CTextureView view = ViewOf(kTexKind2dArray, 32, 32, 4, 6, TexFormatFromFileCode(0));
    EXPECT_EQ(view.MipLast(), 5u);
    EXPECT_EQ(view.SliceLast(), 3u);
    view.SetMipRange(1, 2);
    EXPECT_FALSE(view.FTransient()); // an owning view keeps its cached descriptors
    view.MarkWrapped();
    view.SetSliceRange(2, 3);
    EXPECT_TRUE(view.FTransient());
    EXPECT_EQ(view.SliceFirst(), 2u);
    EXPECT_EQ(view.MipFirst(), 1u);

    CTextureView srgb = ViewOf(kTexKind2d, 4, 4, 1, 1, TexFormatFromFileCode(0));
    srgb.SetSwizzle(2, 2, 2, 1);
    EXPECT_FALSE(srgb.FTransient());
    EXPECT_EQ(srgb.m_texformat, 0x29200au);
    srgb.SetNumericClass(kTexClassSrgb);
    EXPECT_EQ(srgb.m_texformat, 0x29280au);
    EXPECT_TRUE(srgb.FTransient());
    srgb.SetArrayLast(5);
    EXPECT_EQ(srgb.DepthOrArray(), 6u);
}

} // namespace

namespace {

TEST(TargetDesc, ColourAndDepthTargets)
{
    SColorTargetDesc color;
    ResetColorTargetDesc(&color);
    color.cx = 640;
    color.cy = 360;
    color.cArray = 2;
    color.texformat = TexFormatFromFileCode(5);
    color.flags = kfColorTargetNoCreate | kfColorTargetRenderTarget;
    STargetRecord target;
    CreateColorTargetTexture(&target, color);
    EXPECT_EQ(target.ptex, nullptr); // described, not created
    EXPECT_EQ(target.cx, 640u);
    EXPECT_EQ(target.iSliceLast, 1u);
    EXPECT_EQ(target.texformat, color.texformat);

    color.flags = kfColorTargetRenderTarget | kfColorTargetDynamicResolution;
    CreateColorTargetTexture(&target, color);
    ASSERT_NE(target.ptex, nullptr);
    EXPECT_TRUE(target.ptex->m_fRenderTarget);
    EXPECT_FALSE(target.ptex->m_fUnorderedAccess);
    EXPECT_TRUE(target.ptex->m_fFollowsResolution);
    EXPECT_EQ(target.ptex->m_cMip, 1u);
    delete target.ptex;

    const struct
    {
        bool f32, fStencil;
        uint32_t dxgi;
    } kaDepth[] = {{true, true, kDxgiD32FloatS8X24Uint}, {false, true, kDxgiD32FloatS8X24Uint},
                   {true, false, kDxgiD32Float},         {false, false, kDxgiD16Unorm}};
    for (const auto &c : kaDepth) {
        SDepthTargetDesc depth;
        ResetDepthTargetDesc(&depth);
        depth.cx = depth.cy = 64;
        depth.cArray = 1;
        depth.f32Bit = c.f32;
        depth.fStencil = c.fStencil;
        STargetRecord targetDepth;
        CreateDepthTargetTexture(&targetDepth, depth);
        ASSERT_NE(targetDepth.ptex, nullptr);
        EXPECT_EQ(targetDepth.ptex->m_dxgiDepth, c.dxgi);
        EXPECT_TRUE(targetDepth.ptex->m_fDepthStencil);
        EXPECT_FALSE(targetDepth.ptex->m_fUnorderedAccess);
        delete targetDepth.ptex;
    }
}

} // namespace
