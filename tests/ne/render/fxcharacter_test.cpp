#include "ne/render/fxcharacter.h"
#include "tests/ne/render/fxfixture.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

struct SCharacterCase
{
    int32_t cid;
    int32_t techk;
    bool fVariant;
    std::initializer_list<int> abit;
    uint32_t passk;
    uint8_t bStencilRef;
    uint8_t bStencilWriteMask;
    bool fPrevFrame;
    bool fShells;
};

TEST(FxCharacter, TechniqueKindsMapToPassesAndStencil)
{
    const SCharacterCase acase[] = {
        // Cloth always wants previous-frame transforms.
        {kcidFxCloth, 1, false, {}, 33, 0, 0xFF, true, false},
        {kcidFxCloth, 0, true, {}, 13, 0, 0xFF, true, false},
        {kcidFxCloth, 0, false, {1, 233}, 12, 8, 0xFF, true, false},
        {kcidFxCloth, 0, false, {1, 234}, 12, 0, 0xFF, true, false},
        // The moving deferred rule sends it to 9 first; the cloth's kind 0 brings it back to 12.
        {kcidFxCloth, 0, false, {67}, 12, 0, 0xFF, true, false},
        {kcidFxCloth, 29, false, {}, 27, 0, 0xFF, true, false},
        {kcidFxFurMeta, 0, false, {433}, 6, 0x44, 0xFF, false, false},
        {kcidFxFurMeta, 2, false, {}, 42, 0, 0, false, false},
        {kcidFxFurMeta, 4, false, {}, 6, 0x44, 0xFF, false, true},
        {kcidFxFurMeta, 10, false, {}, 45, 0, 0, true, true},
        {kcidFxFurMeta, 11, false, {}, 20, 0, 0xFF, true, true},
        {kcidFxFurMeta, 17, false, {}, 9, 0, 0xFF, true, false}, // kind 17 moves
        {kcidFxFurMeta, 3, false, {}, 6, 0, 0xFF, false, false},
        {kcidFxHairRuby, 9, false, {}, 6, 12, 0xFF, false, false},
        {kcidFxHairRuby, 17, false, {}, 9, 12, 0xFF, true, false},
        {kcidFxHairRuby, 12, false, {}, 39, 0, 0, false, false},
        {kcidFxHairRuby, 19, false, {}, 40, 0, 0, true, false},
        {kcidFxSubsurface, 1, false, {140}, 12, 8, 0xFF, true, false},
        {kcidFxSubsurface, 0, false, {}, 12, 0, 0xFF, false, false},
        {kcidFxSubsurface, 2, false, {}, 33, 0, 0xFF, false, false},
        {kcidFxSwordMeta, 23, true, {}, 8, 0, 0xFF, false, false},
        {kcidFxSwordMeta, 25, false, {}, 9, 0, 0xFF, true, false},
        {kcidFxSwordMeta, 25, true, {}, 10, 0, 0xFF, true, false},
    };
    for (const SCharacterCase &c : acase) {
        STestEffect fx;
        PFx pfx = PResolved(fx, c.cid, c.techk, c.fVariant, c.abit);
        const auto *pobj = static_cast<const CFxObject *>(pfx.get());
        const std::string strWhat = std::to_string(c.cid) + " kind " + std::to_string(c.techk);
        EXPECT_EQ(pfx->m_passk, c.passk) << strWhat;
        EXPECT_EQ(pfx->m_bStencilRef, c.bStencilRef) << strWhat;
        EXPECT_EQ(pfx->m_bStencilWriteMask, c.bStencilWriteMask) << strWhat;
        EXPECT_EQ(pfx->FPrevFrameFlag(), c.fPrevFrame) << strWhat;
        EXPECT_EQ(pobj->m_fShells, c.fShells) << strWhat;
    }
}

TEST(FxCharacter, FlagsComeFromFeatures)
{
    {
        STestEffect fx;
        PFx pfx = PResolved(fx, kcidFxHairRuby, 18, false, {35, 84, 86});
        const auto &hair = static_cast<const CFxHairRuby &>(*pfx);
        EXPECT_EQ(hair.m_passk, 38u);
        EXPECT_TRUE(hair.m_fDrawTwice);
        EXPECT_TRUE(hair.m_fNearHair);
        EXPECT_TRUE(hair.m_fShadowView);
        EXPECT_EQ(hair.m_shadowrecv.m_pfx, &hair);
        EXPECT_EQ(hair.m_alightbind[1].m_pfx, &hair);
    }
    {
        STestEffect fx;
        PFx pfx = PResolved(fx, kcidFxHairRuby, 10, false, {});
        const auto &hair = static_cast<const CFxHairRuby &>(*pfx);
        EXPECT_FALSE(hair.m_fDrawTwice || hair.m_fNearHair || hair.m_fShadowView);
    }
    {
        STestEffect fx;
        PFx pfx = PResolved(fx, kcidFxSubsurface, 0, false, {58});
        EXPECT_TRUE(static_cast<const CFxSubsurface &>(*pfx).m_fSubsurfaceFeature);
    }
    {
        STestEffect fx;
        PFx pfx = PResolved(fx, kcidFxSwordMeta, 0, false, {432});
        EXPECT_TRUE(static_cast<const CFxSwordMeta &>(*pfx).m_fGlowPass);
    }
}

TEST(FxCharacter, SwordFindsItsGlowParametersOnlyForTheGlowKind)
{
    for (int32_t techk : {0, 1}) {
        STestEffect fx;
        fx.vecparam = {{0xfe60fa3d65, 0, 1, 14, 0}, {0xd96b09b14bedba30, 0, 1, 15, 0}};
        fx.avecpair[0][1] = {{0, 0}, {0, 1}};
        PFx pfx = PResolved(fx, kcidFxSwordMeta, techk, false, {});
        const auto &sword = static_cast<const CFxSwordMeta &>(*pfx);
        EXPECT_EQ(sword.m_aslotGlow[3], techk == 1 ? 14 : -1);
        EXPECT_EQ(sword.m_aslotGlow[8], techk == 1 ? 15 : -1);
        EXPECT_EQ(sword.m_aslotGlow[0], -1);
    }
}

} // namespace
