#include "ne/boot/phases.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/bitmap.h"
#include "ne/render/renderframe.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// A factory-made bitmap starts with the constructor's values.
TEST(Bitmaps, FactoryGivesTheConstructorsValues)
{
    auto *pbitmap = static_cast<SBitmap *>(g_aclassrec[kcidBitmap].m_pfnCreate(nullptr));
    ASSERT_NE(pbitmap, nullptr);
    EXPECT_EQ(pbitmap->m_cid, kcidBitmap);
    EXPECT_EQ(pbitmap->m_view.PTexture(), nullptr);
    EXPECT_EQ(pbitmap->m_nameid, ~0ull);
    EXPECT_EQ(pbitmap->m_format, 0xff);
    EXPECT_EQ(pbitmap->m_bKind, 0x1f);
    EXPECT_EQ(pbitmap->m_nTexman, 15u);
    EXPECT_EQ(g_aclassrec[kcidBitmap].m_cbInstance, 80u);
    const auto *pb = reinterpret_cast<const unsigned char *>(pbitmap);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&pbitmap->m_view) - pb, 24);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&pbitmap->m_nameid) - pb, 56);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&pbitmap->m_nTexman) - pb, 72);
    g_aclassrec[kcidBitmap].m_pfnDestroy(pbitmap);
}

// Linking gives a view its GPU texture, except while start-up loads its first packs and for a
// view that wraps a texture made elsewhere; unlinking releases it and clears the wrap.
TEST(Bitmaps, LinkCreatesTheGpuTextureAndUnlinkReleasesIt)
{
    SBitmap bitmap;
    bitmap.m_cid = kcidBitmap;
    RunHook(&bitmap, kslotActivate);
    ASSERT_NE(bitmap.m_view.PTexture(), nullptr);
    EXPECT_STREQ(bitmap.m_view.PTexture()->m_pszDebugName, "");
    RunHook(&bitmap, kslotDeactivate);
    EXPECT_EQ(bitmap.m_view.PTexture(), nullptr);

    s_fStartupPackLoad = 1;
    RunHook(&bitmap, kslotActivate);
    s_fStartupPackLoad = 0;
    EXPECT_EQ(bitmap.m_view.PTexture(), nullptr) << "no GPU backend yet";

    CGpuTexture *ptexElsewhere = new CGpuTexture;
    bitmap.m_view.SetTexture(ptexElsewhere);
    bitmap.m_view.MarkWrapped();
    RunHook(&bitmap, kslotActivate);
    EXPECT_EQ(bitmap.m_view.PTexture(), ptexElsewhere);
    RunHook(&bitmap, kslotDeactivate);
    EXPECT_EQ(bitmap.m_view.PTexture(), nullptr);
    EXPECT_FALSE(bitmap.m_view.FIsWrapped());
}

// A texture outside the reserved regions stays with its owner when its bitmap is destroyed, and
// the destroy function takes null. A deferred texture lives until the frame parity comes round
// again: two flips.
TEST(Bitmaps, DestroyedBitmapsDeferOnlyTexturesOfTheReservedRegions)
{
    auto *pbitmap = static_cast<SBitmap *>(g_aclassrec[kcidBitmap].m_pfnCreate(nullptr));
    ASSERT_NE(pbitmap, nullptr);
    CGpuTexture *ptex = new CGpuTexture;
    pbitmap->m_view.SetTexture(ptex);
    CRenderFrame frame;
    frame.Init();
    const int cBefore = g_renderframe.CDeferred();
    g_aclassrec[kcidBitmap].m_pfnDestroy(pbitmap);
    g_aclassrec[kcidBitmap].m_pfnDestroy(nullptr);
    EXPECT_EQ(g_renderframe.CDeferred(), cBefore);

    CRenderFrame frameUninit;
    frameUninit.DeferRelease(ptex);
    EXPECT_EQ(frameUninit.CDeferred(), 0) << "nothing is listed before Init";
    frame.DeferRelease(ptex);
    frame.DeferReleaseKind0(nullptr);
    EXPECT_EQ(frame.CDeferred(), 1);
    frame.Flip();
    EXPECT_EQ(frame.CDeferred(), 1) << "the GPU may still read it during the next frame";
    frame.Flip();
    EXPECT_EQ(frame.CDeferred(), 0);
}

} // namespace
