#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/render/commandcontext.h"
#include "ne/render/fxcharacter.h"
#include "ne/render/passkinds.h"
#include "ne/render/renderstate.h"
#include "ne/render/renderview.h"
#include "tests/ne/render/fxfixture.h"

#include <gtest/gtest.h>
#include <cstring>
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

// A character effect whose draw records the pending state it draws with.
template <class TFx> class CDrawSeen : public TFx
{
public:
    bool DrawItems(SItemRun *prun) override
    {
        ++m_cDraw;
        m_rsSeen = prun->pctx->m_rsPending;
        return true;
    }

    int m_cDraw = 0;
    SRenderState m_rsSeen = {};
};

// One technique of the class drawn once on a context whose depth test is on.
template <class TFx> struct SDrawCase
{
    explicit SDrawCase(int32_t techk, std::vector<SFxParam> vecparam = {})
    {
        fx.vecparam = std::move(vecparam);
        for (uint8_t i = 0; i < fx.vecparam.size(); ++i)
            fx.avecpair[0][1].push_back({0, i});
        fx.atd[0].techk = techk;
        fx.Wire(1);
        fxDraw.m_pfxfile = fx.pfxfile;
        fxDraw.m_ptechdesc = &fx.atd[0];
        fxDraw.ResolveParams();
        view.SetNear(0.5f);
        view.SetFar(1000.0f);
        rview.m_pview = &view;
        SDepthStencilState ds = {};
        ds.fDepthTest = 1;
        ds.depthWrite = 1;
        ds.cmpDepth = 3;
        SetPendingDepthStencil(&ctx, ds);
        SetPendingStencilOps(&ctx, 1, 2, 3);
    }
    bool Draw()
    {
        SItemRun run = {&ctx, &rview, nullptr, 0, 1};
        return fxDraw.ApplyRenderState(&run);
    }
    float FlConst(int iWord) const
    {
        float fl;
        std::memcpy(&fl, ctx.m_abContextConst + 4 * iWord, sizeof(fl));
        return fl;
    }

    STestEffect fx;
    CDrawSeen<TFx> fxDraw;
    CView view;
    CRenderView rview;
    CCommandContext ctx;
};

TEST(FxCharacterDraw, AdditivePassesBlendOverTheirDepthAndTakeItBack)
{
    const SBlendDesc blendAdd = {1, 0, {}, 1, 1, 0, 0, 0, 0};
    const auto check = [&](auto &c, int32_t cmpDuring, const char *pszWhat) {
        EXPECT_TRUE(c.Draw()) << pszWhat;
        ASSERT_EQ(c.fxDraw.m_cDraw, 1) << pszWhat;
        EXPECT_EQ(c.fxDraw.m_rsSeen.blend, blendAdd) << pszWhat;
        EXPECT_EQ(c.fxDraw.m_rsSeen.depthStencil.depthWrite, 0) << pszWhat;
        EXPECT_EQ(c.fxDraw.m_rsSeen.depthStencil.cmpDepth, cmpDuring) << pszWhat;
        EXPECT_EQ(c.fxDraw.m_rsSeen.depthStencil.fDepthTest, 1) << pszWhat << ": the other fields as pending";
        EXPECT_EQ(c.ctx.m_rsPending.blend, SBlendDesc{}) << pszWhat;
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil.depthWrite, 1) << pszWhat;
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil.cmpDepth, 3) << pszWhat;
    };
    SDrawCase<CFxCloth> cloth(1);
    check(cloth, 1, "cloth");
    SDrawCase<CFxSwordMeta> sword(1);
    check(sword, 1, "sword glow");
    SDrawCase<CFxSubsurface> subsurface(2);
    check(subsurface, 3, "subsurface");

    SDrawCase<CFxCloth> clothOther(0);
    EXPECT_TRUE(clothOther.Draw());
    EXPECT_EQ(clothOther.ctx.m_rsPending.grfValid & kgrpBlend, 0u) << "other kinds leave blending alone";
}

TEST(FxCharacterDraw, FurWritesItsShellValuesAndSkipsKindsItDoesNotDraw)
{
    const std::vector<SFxParam> vecparam = {{uint64_t(HashName("g_ushell")), 0, 1, 20, 0},
                                            {uint64_t(HashName("g_ushellPower")), 0, 1, 21, 0}};
    struct
    {
        int32_t techk;
        bool fDrawn;
        float flShell;
    } const acase[] = {{0, true, 0.0f}, {1, true, 1.0f}, {2, true, 1.0f}, {4, true, -7.0f}, {3, false, -7.0f}};
    for (const auto &k : acase) {
        SDrawCase<CFxFurMeta> c(k.techk, vecparam);
        const float aflMark[2] = {-7.0f, -7.0f};
        c.ctx.SetContextConstFloats(20, aflMark, 2);
        EXPECT_EQ(c.Draw(), k.fDrawn) << k.techk;
        EXPECT_EQ(c.fxDraw.m_cDraw, k.fDrawn ? 1 : 0) << k.techk;
        EXPECT_EQ(c.FlConst(20), k.flShell) << k.techk;
        EXPECT_EQ(c.FlConst(21), k.flShell) << k.techk;
    }
}

TEST(FxCharacterDraw, HairSetsItsPassStateAndRestoresWhatItSaved)
{
    const std::vector<SFxParam> vecparam = {{0x11632a2d735261db, 0, 1, 4, 0}, {0x9c9b62e41b40807f, 0, 1, 8, 0}};
    {
        SDrawCase<CFxHairRuby> c(1, vecparam);
        const SDepthStencilState dsBefore = c.ctx.m_rsPending.depthStencil;
        EXPECT_TRUE(c.Draw());
        EXPECT_EQ(c.fxDraw.m_rsSeen.depthStencil.depthWrite, 0);
        EXPECT_EQ(c.fxDraw.m_rsSeen.depthStencil.cmpDepth, 1);
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil, dsBefore);
        EXPECT_EQ(c.FlConst(4), -0.5f);
        EXPECT_EQ(c.FlConst(5), 2.0f);
        const SVec4 lin = c.view.GetDepthLinearization();
        EXPECT_FLOAT_EQ(c.FlConst(8), -lin.x / lin.y);
        EXPECT_FLOAT_EQ(c.FlConst(9), 1.0f / lin.y);
    }
    {
        // Kind 29 draws nothing of its own and keeps the depth state it set.
        SDrawCase<CFxHairRuby> c(29);
        c.Draw();
        EXPECT_EQ(c.fxDraw.m_cDraw, 0);
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil.depthWrite, 0);
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil.cmpDepth, 1);
    }
    {
        SDrawCase<CFxHairRuby> c(12);
        const SDepthStencilState dsBefore = c.ctx.m_rsPending.depthStencil;
        EXPECT_TRUE(c.Draw());
        const SRenderState &rs = c.fxDraw.m_rsSeen;
        EXPECT_EQ(rs.depthStencil.cmpStencil, 2);
        EXPECT_EQ(rs.depthStencil.fStencilTest, 1);
        EXPECT_EQ(rs.depthStencil.depthWrite, 0);
        EXPECT_EQ(rs.aStencilOp[1], 4u);
        EXPECT_EQ(rs.blend.dstFactor, 5) << "one over inverse source alpha";
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil, dsBefore);
        EXPECT_EQ(c.ctx.m_rsPending.aStencilOp[0], 1u);
        EXPECT_EQ(c.ctx.m_rsPending.aStencilOp[2], 3u);
        EXPECT_EQ(c.ctx.m_rsPending.blend, SBlendDesc{});
    }
    {
        // Kind 13 keeps the marking state it drew with.
        SDrawCase<CFxHairRuby> c(13);
        EXPECT_TRUE(c.Draw());
        EXPECT_EQ(c.ctx.m_rsPending.depthStencil.cmpStencil, 6);
        EXPECT_EQ(c.ctx.m_rsPending.aStencilOp[1], 4u);
    }
}

} // namespace
