#include "ne/environ/fxterrain.h"
#include "tests/ne/render/fxfixture.h"

#include <gtest/gtest.h>

// The puddle parameters the technique has get their registers; the missing ones, and the
// sampler when the technique lacks it, stay absent.
TEST(FxTerrain, ResolveFindsThePuddleParametersItHas)
{
    STestEffect fx;
    // Material block 1: 1 / threshold at 7, alpha at 9; colour and the fringe ones missing.
    fx.vecparam = {{CFxTerrain::s_ahashPuddleParam[0], 0, 1, 7, 0}, {CFxTerrain::s_ahashPuddleParam[2], 0, 1, 9, 0}};
    fx.avecpair[0][1] = {{0, 0}, {0, 1}};
    fx.Wire(1);
    auto *pfx = static_cast<CFxTerrain *>(g_aclassrec[kcidFxTerrain].m_pfnCreate(nullptr));
    ASSERT_NE(pfx, nullptr);
    EXPECT_EQ(pfx->ClassId(), kcidFxTerrain);
    EXPECT_EQ(pfx->m_wSampler, CFxTerrain::s_wSamplerAbsent);
    pfx->m_pfxfile = fx.pfxfile;
    pfx->m_ptechdesc = &fx.atd[0];
    pfx->ResolveParams();
    EXPECT_EQ(pfx->m_aregPuddle[0], 7);
    EXPECT_EQ(pfx->m_aregPuddle[1], -1);
    EXPECT_EQ(pfx->m_aregPuddle[2], 9);
    EXPECT_EQ(pfx->m_aregPuddle[3], -1);
    EXPECT_EQ(pfx->m_aregPuddle[4], -1);
    EXPECT_EQ(pfx->m_wSampler, CFxTerrain::s_wSamplerAbsent);

    // With the sampler: its register in the low byte, its stage bits above.
    fx.vecsampler = {{CFxTerrain::s_hashSampler, 4, {}, {}}};
    fx.avecpair[0][2] = {{0, 0}};
    fx.Wire(1);
    pfx->ResolveParams();
    EXPECT_EQ(pfx->m_wSampler & 0xff, 4);
    EXPECT_NE(pfx->m_wSampler >> 8, 0);
    // Destroyed while its effect file lives, so it hands back what it resolved.
    g_aclassrec[kcidFxTerrain].m_pfnDestroy(pfx);
}
