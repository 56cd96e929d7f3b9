#include "ne/core/hashname.h"
#include "ne/reflect/classrec.h"
#include "ne/render/fxdeferred.h"
#include "ne/render/fxobjectvariants.h"
#include "tests/ne/render/fxfixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace {

struct SPassCase
{
    const char *pszWhat;
    int32_t cid;
    int32_t techk;
    bool fVariant;
    std::initializer_list<int> abit;
    uint32_t passk;
    bool fPrevFrame;
};

TEST(FxObject, ClassesChooseTheirPassKind)
{
    const SPassCase acase[] = {
        {"deferred at rest", kcidFxDeferredObject, 0, false, {}, 6, false},
        {"deferred variant of kind 23", kcidFxDeferredObject, 23, true, {}, 11, false},
        {"deferred variant", kcidFxDeferredObject, 5, true, {}, 8, false},
        {"prelit motion", kcidFxDeferredObject, 0, false, {318}, 12, true},
        {"prelit motion, variant", kcidFxDeferredObject, 0, true, {318}, 13, true},
        {"moving", kcidFxDeferredObject, 0, false, {67}, 9, true},
        {"moving variant", kcidFxDeferredBackfaceMeta, 17, true, {}, 10, true},
        {"moving kind 29 ends in 27", kcidFxDeferredObjectCharacterPrelit, 29, false, {67}, 27, false},
        {"moving outside 6..13 keeps its kind", kcidFxDeferredDecalMeta, 0, false, {67}, 14, false},
        {"ao is never moved", kcidFxDeferredAoMeta, 3, false, {67}, 6, false},
        {"ao kind 0", kcidFxDeferredAoMeta, 0, false, {67}, 14, false},
        {"ao kind 1", kcidFxDeferredAoMeta, 1, false, {}, 33, false},
        {"ao kind 29", kcidFxDeferredAoMeta, 29, false, {}, 28, false},
        {"eyeball moving", kcidFxDeferredEyeballMeta, 0, false, {140}, 9, true},
        {"eyeball kind 25", kcidFxDeferredEyeballMeta, 25, true, {}, 9, true},
        {"eyeball kind 1", kcidFxDeferredEyeballMeta, 1, false, {}, 33, false},
        {"prelit", kcidFxDeferredPrelitMeta, 0, false, {}, 12, false},
        {"prelit variant", kcidFxDeferredPrelitMeta, 0, true, {}, 13, false},
        {"snow moving", kcidFxDeferredSnowMeta, 0, false, {46}, 9, true},
        {"decal", kcidFxDeferredDecalMeta, 0, false, {}, 14, false},
        {"decal copying the scene", kcidFxDeferredDecalMeta, 0, false, {160, 202}, 15, false},
        {"decal bit 14 wins over 15", kcidFxDeferredDecalMeta, 0, false, {160, 202, 14}, 16, false},
        {"decal bit 160 alone", kcidFxDeferredDecalMeta, 0, false, {160}, 14, false},
        {"object", kcidFxObject, 0, false, {}, 34, false},
        {"object on a previous-frame feature", kcidFxObject, 0, false, {298}, 34, true},
        {"diagnostic", kcidFxDiagnostic, 0, false, {}, 34, false},
        {"mip display", kcidFxMipDisplay, 0, false, {}, 7, false},
        {"wisp depth", kcidFxWispenDepth, 0, false, {}, 46, false},
        {"wisp", kcidFxWispen, 0, false, {}, 47, false},
        {"wisp without depth", kcidFxWispenNoDepth, 0, false, {}, 54, false},
        {"velocity", kcidFxVelocityBuffer, 0, false, {}, 20, true},
        {"glass", kcidFxReflectGlassOutside, 0, false, {}, 37, false},
        {"glass feature 150", kcidFxReflectGlassOutside, 0, false, {150}, 41, false},
    };
    for (const SPassCase &c : acase) {
        STestEffect fx;
        PFx pfx = PResolved(fx, c.cid, c.techk, c.fVariant, c.abit);
        EXPECT_EQ(pfx->ClassId(), c.cid) << c.pszWhat;
        EXPECT_EQ(pfx->m_passk, c.passk) << c.pszWhat;
        EXPECT_EQ(pfx->FPrevFrameFlag(), c.fPrevFrame) << c.pszWhat;
    }
}

TEST(FxObject, DeferredClassesWriteTheStencilAndDecalsTakeItBack)
{
    struct
    {
        int32_t cid;
        uint8_t bWriteMask;
        uint8_t fOverride;
    } const acase[] = {
        {kcidFxDeferredObject, 0xFF, 1},
        {kcidFxDeferredAoMeta, 0xFF, 1},
        {kcidFxDeferredDecalMeta, 0, 0},
        {kcidFxWispen, 0, 1},
        {kcidFxReflectGlassOutside, 0, 1},
    };
    for (const auto &c : acase) {
        STestEffect fx;
        PFx pfx = PResolved(fx, c.cid, 0, false, {});
        EXPECT_EQ(pfx->m_bStencilWriteMask, c.bWriteMask) << c.cid;
        EXPECT_EQ(pfx->m_fStencilOverride, c.fOverride) << c.cid;
    }

    STestEffect fx;
    PFx pfx = PResolved(fx, kcidFxDeferredEyeballMeta, 0, false, {221});
    EXPECT_EQ(pfx->m_bStencilRef, 8);
}

TEST(FxObject, DecalNarrowsItsTargetMaskByFeature)
{
    struct
    {
        std::initializer_list<int> abit;
        uint32_t grfMask;
        bool fNoTargetBlend;
    } const acase[] = {
        {{}, 0x7, false},
        {{158}, 0x0, false},
        {{7, 3}, 0x7 | 0x30 | 0xc00, true},
        {{3, 75}, 0x7, true},
        {{317, 110, 202, 343}, 0x7 | 0x8 | 0x100 | 0x200 | 0x3000, true},
        {{14}, 0x7 | 0x700000, false},
    };
    for (const auto &c : acase) {
        STestEffect fx;
        PFx pfx = PResolved(fx, kcidFxDeferredDecalMeta, 0, false, c.abit);
        const auto *pdecal = static_cast<const CFxDeferredDecalMeta *>(pfx.get());
        EXPECT_EQ(pdecal->m_grfTargetMask, c.grfMask) << *c.abit.begin();
        EXPECT_EQ(pdecal->m_fNoTargetBlend, c.fNoTargetBlend);
        EXPECT_FLOAT_EQ(pdecal->m_flScalar, 8e-06f);
    }

    STestEffect fx;
    PFx pfx = PResolved(fx, kcidFxDeferredAoMeta, 1, false, {197});
    EXPECT_EQ(static_cast<const CFxDeferredAoMeta *>(pfx.get())->m_grfTargetMask, 0x200u | 0x100 | 0xc07);
}

TEST(FxObject, InstanceStreamsFollowFeaturesAndClassOnlyWhenInstanced)
{
    struct
    {
        int32_t cid;
        std::initializer_list<int> abit;
        uint32_t grfStreams;
    } const acase[] = {
        {kcidFxObject, {45}, 0},
        {kcidFxObject, {91}, 0x7},
        {kcidFxObject, {91, 45}, 0x7 | 0x8 | 0x40},
        {kcidFxObject, {91, 67}, 0x7 | 0x800},
        {kcidFxObject, {91, 23, 343, 364}, 0x7 | 0x100 | 0x80 | 0x400},
        {kcidFxCloth, {91}, 0x7 | 0x10},
        {kcidFxCloth, {91, 128}, 0x7},
        {kcidFxDiagnostic, {91}, 0x7 | 0x200},
        {kcidFxDeferredPrelitMeta, {91}, 0x7 | 0x20},
        {kcidFxFurMeta, {91}, 0x7 | 0x40},
    };
    for (const auto &c : acase) {
        STestEffect fx;
        PFx pfx = PResolved(fx, c.cid, 0, false, c.abit);
        EXPECT_EQ(static_cast<const CFxObjectBase *>(pfx.get())->m_grfInstanceStreams, c.grfStreams) << c.cid;
        EXPECT_EQ(pfx->m_fInstanced, std::find(c.abit.begin(), c.abit.end(), 91) != c.abit.end() ? 1 : 0);
    }
}

TEST(FxObject, ProbeConstantsAskForCellOrSample)
{
    const uint64_t hashCell = g_ahashFxStdConst[6], hashSample = g_ahashFxStdConst[7];
    struct
    {
        std::vector<SFxStdConstRecord> vecrec;
        uint8_t probek;
        uint8_t grfConst;
    } const acase[] = {
        {{}, 0, 0},
        {{{hashSample, 1, 0, {}}}, 2, kgrfFxConstProbeSample},
        {{{hashSample, 1, 0, {}}, {hashCell, 2, 0, {}}}, 1, kgrfFxConstProbeCell},
    };
    for (const auto &c : acase) {
        STestEffect fx;
        fx.atd[0].astdconst = c.vecrec.data();
        fx.atd[0].cstdconst = int32_t(c.vecrec.size());
        PFx pfx = PResolved(fx, kcidFxObject, 0, false, {});
        EXPECT_EQ(pfx->m_probek, c.probek);
        EXPECT_EQ(pfx->m_grfConst & (kgrfFxConstProbeCell | kgrfFxConstProbeSample), c.grfConst);
    }
}

TEST(FxObject, RegistersAreFoundByTheShaderNamesAtTheirStage)
{
    STestEffect fx;
    const auto hash = [](const char *psz) { return uint64_t(HashName(psz)); };
    fx.vecparam = {{hash("g_fadeUnit"), 0, 1, 4, 0},    {hash("g_grimeScale"), 0, 1, 9, 0},
                   {hash("g_ushellFade"), 0, 0, 12, 0}, {hash("g_gfade"), 0, 1, 3, 0},
                   {hash("g_snowVector"), 0, 1, 7, 0}};
    fx.vectexslot = {{hash("g_texBlueNoise"), 0, 5, {}}, {hash("g_texGrime"), 0, 6, {}},
                     {hash("g_texShading"), 0, 2, {}}};
    fx.avecpair[0][1] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
    fx.avecpair[0][3] = {{3, 0}, {0, 1}, {0, 2}};
    PFx pfx = PResolved(fx, kcidFxDeferredSnowMeta, 0, false, {});
    const auto *psnow = static_cast<const CFxDeferredSnowMeta *>(pfx.get());
    EXPECT_EQ(psnow->m_slotFadeUnit, 4);
    EXPECT_EQ(psnow->SlotGrimeScale(), 9);
    EXPECT_EQ(psnow->m_slotShellFade, -1) << "its block is not the material constants";
    EXPECT_EQ(psnow->m_slotGlobFade, -1) << "only the prelit class reads the glob fade";
    EXPECT_EQ(psnow->m_slotSnowVector, 7);
    EXPECT_EQ(psnow->m_texBlueNoise, 5);
    EXPECT_EQ(psnow->TexGrime(), 6);
    EXPECT_EQ(psnow->m_texShading, 0xFF) << "read at stage code 0, looked for at 3";
    EXPECT_EQ(psnow->TexBlood(), 0xFF);
    EXPECT_TRUE(psnow->FIsOfClass(kcidFxDeferredObject));
    EXPECT_FALSE(psnow->FIsOfClass(kcidFxDeferredAoMeta));
}

} // namespace
