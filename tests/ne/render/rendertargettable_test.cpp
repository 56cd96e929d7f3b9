#include "ne/render/rendercontext.h"
#include "ne/render/rendertargettable.h"
#include "ne/render/texformat.h"
#include "ne/render/viewsizedtexture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(RenderTargetTable, RowsTakeTheirSizeFormatAndAccessFromTheirRow)
{
    const SViewSizeTables saved = g_aViewSize;
    g_renderctx.ResetOutputSizes();
    auto ptable = std::make_unique<CRenderTargetTable>();
    ptable->Init();
    EXPECT_EQ(ptable->m_cRegistered, 67) << "every row but 65";
    EXPECT_EQ(PRenderTargetSetAt(ptable.get(), 65)->m_cAttachment, 0);

    struct SCase
    {
        int32_t row;
        int32_t iViewSize;
        bool fDepth;
        uint32_t texformat; // colour rows
        bool fUav;
    };
    const SCase acase[] = {
        {0, 1, true, 0, false},
        {5, 1, false, MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat), true},
        {6, 1, false, MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat), false},
        {9, 1, false, MakeTexFormat(kTexLayoutR32, kTexClassFloat), false},
        {17, 9, false, MakeTexFormat(kTexLayoutR8, kTexClassUnorm), false},
        {23, 12, false, MakeTexFormat(kTexLayoutR8, kTexClassUnorm), true},
        {26, 19, false, MakeTexFormat(kTexLayoutR32G32, kTexClassFloat), true},
        {59, 16, false, MakeTexFormat(kTexLayoutR16, kTexClassFloat), true},
        {66, 0, true, 0, false},
        {67, 21, false, MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassUnorm), true},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(RowViewSizeIndex(c.row), c.iViewSize);
        const CRenderTargetSet *pset = PRenderTargetSetAt(ptable.get(), c.row);
        ASSERT_EQ(pset->m_cAttachment, 1);
        EXPECT_EQ(pset->m_iViewSize, c.iViewSize);
        EXPECT_EQ(pset->m_cx, int32_t(g_aViewSize.acur[c.iViewSize].cx));
        EXPECT_EQ(pset->m_iDepth, c.fDepth ? 0 : -1);
        EXPECT_EQ(pset->m_grfCreate, kgrfRenderTargetSetCreate);
        const CGpuTexture *ptex = pset->m_aatt[0].viewTexture.m_ptex;
        ASSERT_NE(ptex, nullptr);
        EXPECT_EQ(ptex, ptable->m_aattRow[c.row].target.ptex) << "the set borrows the row's texture";
        EXPECT_EQ(ptex->m_fDepthStencil, c.fDepth);
        if (!c.fDepth) {
            EXPECT_EQ(ptex->m_texformat, c.texformat);
            EXPECT_EQ(ptex->m_fUnorderedAccess, c.fUav);
        }
        EXPECT_EQ(PRenderTargetViewAt(ptable.get(), c.row), &pset->m_aatt[0].viewTarget);
    }

    // A set over rows borrows their textures and the depth row's depth target.
    CRenderTargetSet set;
    ResetRenderTargetSet(&set);
    const int32_t arow[2] = {5, 25};
    InitRenderTargetSetFromRows(ptable.get(), arow, 2, 0, &set);
    EXPECT_EQ(set.m_cColor, 2);
    EXPECT_EQ(set.m_iDepth, 2);
    EXPECT_EQ(set.m_iViewSize, 1);
    EXPECT_EQ(set.m_aatt[1].viewTexture.m_ptex, ptable->m_aattRow[25].target.ptex);
    EXPECT_EQ(set.m_aatt[2].viewTexture.m_ptex, ptable->m_aattRow[0].target.ptex);
    ReleaseTargetSetTextures(&set);
    EXPECT_NE(ptable->m_aattRow[25].target.ptex, nullptr) << "borrowed textures stay";

    // A resize releases the sized rows only and makes them again.
    CGpuTexture *ptexFixed = ptable->m_aattRow[16].target.ptex;
    ReleaseSizedTargets(ptable.get());
    EXPECT_EQ(ptable->m_aattRow[5].target.ptex, nullptr);
    EXPECT_EQ(ptable->m_aattRow[16].target.ptex, ptexFixed);
    RecreateSizedTargets(ptable.get());
    EXPECT_EQ(ptable->m_cRegistered, 67);
    EXPECT_NE(PRenderTargetSetAt(ptable.get(), 5)->m_aatt[0].viewTexture.m_ptex, nullptr);
    ReleaseSizedTargets(ptable.get());
    g_aViewSize = saved;
}

} // namespace
