#include "ne/gfx/gpudevice.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/samplerindex.h"
#include "ne/render/textureview.h"

#include <gtest/gtest.h>

TEST(SamplerIndex, EqualDescriptionsShareOneIndexAndSettersLookAgain)
{
    CSamplerDesc a, b;
    ResetSamplerDesc(&a);
    EXPECT_EQ(a.m_adw[0], 0x50000u);
    EXPECT_EQ(a.m_adw[1], 0xfff000u);
    SetSamplerFilter(&a, 1, 1);
    ResetSamplerDesc(&b);
    SetSamplerFilter(&b, 1, 1);
    const int32_t i = GetSamplerIndex(&a);
    EXPECT_NE(a.m_adw[1] & 0xfe000000u, 0u); // cached
    EXPECT_EQ(GetSamplerIndex(&a), i);
    EXPECT_EQ(GetSamplerIndex(&b), i);

    // A setter clears the cache: the changed description finds its own sampler.
    SetSamplerAddress(&a, 1, 1, 1);
    EXPECT_EQ(a.m_adw[1] & 0xfe000000u, 0u);
    const int32_t iClamp = GetSamplerIndex(&a);
    EXPECT_NE(iClamp, i);
    SetSamplerAddress(&a, 0, 0, 0);
    EXPECT_EQ(GetSamplerIndex(&a), i);

    // A per-frame description never stores an index.
    CSamplerDesc c;
    ResetSamplerDesc(&c);
    c.MarkPerFrame();
    EXPECT_GE(GetSamplerIndex(&c), 0);
    EXPECT_EQ(c.m_adw[1] & 0xfe000000u, 0u);

    // The shared samplers clamp; point and linear differ in both filters.
    EXPECT_EQ(g_samplerPoint.AddressU(), 1u);
    EXPECT_EQ(g_samplerLinear.MinFilter(), 1u);
    EXPECT_EQ(g_samplerLinear.MagFilter(), 1u);
    EXPECT_EQ(g_samplerPoint.MagFilter(), 0u);
}

TEST(TextureSrvIndex, PersistentPerTextureFreshWhenTransientNullWithoutTexture)
{
    CTextureView view;
    EXPECT_EQ(view.GetSrvIndex(), g_device.GetNullSrvIndex());
    CGpuTexture tex;
    view.SetTexture(&tex);
    const int32_t i = view.GetSrvIndex();
    EXPECT_NE(i, g_device.GetNullSrvIndex());
    CTextureView viewCopy = view;
    EXPECT_EQ(viewCopy.GetSrvIndex(), i);
    viewCopy.m_rangeUsage |= kfTextureViewTransient;
    const int32_t iFrame = viewCopy.GetSrvIndex();
    EXPECT_NE(iFrame, i);
    EXPECT_NE(viewCopy.GetSrvIndex(), iFrame);

    CreateFallbackTextures();
    EXPECT_NE(FallbackTextureBlack().GetSrvIndex(), FallbackTextureZero().GetSrvIndex());
    EXPECT_NE(FallbackTextureBlack().GetSrvIndex(), g_device.GetNullSrvIndex());
}
