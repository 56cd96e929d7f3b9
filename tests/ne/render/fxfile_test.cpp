#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/fxfile.h"
#include "ne/render/shaderlib.h"
#include "tests/ne/render/fxfixture.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kcidFxDeferredObjectCharacterPrelit = 1238;
constexpr int32_t kcidFxHairRuby = 1239;
constexpr int32_t kcidFxSubsurface = 1240;
constexpr int32_t kcidFxSwordMeta = 1243;
constexpr int32_t kcidFxFurMeta = 1250;
constexpr int32_t kcidFxParticle = 1332; // never made by id

class FxFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetFxSlotTable(); }
    void TearDown() override { ResetFxSlotTable(); }

    CPack m_packShaders{0x5AD, kpackkShaders};
    CPack m_packOther{0x0E1, 9};
};

TEST_F(FxFileTest, LinkBuildsEveryTechniqueAndUnlinkTakesThemBack)
{
    STestEffect fx;
    fx.pfxfile->m_hashName = uint64_t(HashName("test_effect"));
    fx.pfxfile->m_ppackOwner = &m_packShaders;
    fx.vectexslot = {{0x71, 0, 4, {}}, {0x72, 0, 8, {}}};
    fx.vecitexOfMaterial = {1, 0};
    fx.vecsampler = {{0x91, 2, {}, {}}};
    fx.vecisamplerOfMaterial = {0};
    fx.vecglobparamk = {0, 3, 9};
    fx.pfxfile->m_cThird = 6;
    fx.avecpair[0][3] = {{0, 0}, {1, 1}, {2, 0}};
    fx.avecpair[0][2] = {{4, 0}};
    fx.atd[0].hashName = 0xE1;
    fx.atd[0].grf = kgrfTechDepthCompareA;
    fx.atd[1].hashName = 0xE2;
    fx.atd[1].cidFx = kcidFxHairRuby;
    fx.atd[1].grf = kgrfTechDepthCompareB;
    fx.atd[2].hashName = 0xE1;
    fx.pfxfile->m_aifxForPass[0] = 1;
    fx.Wire(3);
    // The words of the technique list as a pack may leave them: not the effect's to free.
    CFx *apfxPack[7] = {};
    fx.pfxfile->m_apfx = apfxPack;
    fx.pfxfile->m_cfx = 7;

    RunHook(fx.pfxfile, kslotPostLoad);
    SFxFile &file = *fx.pfxfile;
    ASSERT_EQ(file.m_cfx, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.m_apfx[i]->m_itech, i);
        EXPECT_EQ(file.m_apfx[i]->m_pfxfile, fx.pfxfile);
    }
    // The hair technique draws in pass kind 6 (slot kind 0), the others in the default 34 (23).
    const struct
    {
        int itech;
        uint32_t slotk;
        int32_t islot;
    } aplace[] = {{0, 23, 0}, {1, 0, 0}, {2, 23, 1}};
    for (const auto &place : aplace) {
        const CFx &fxAt = *file.m_apfx[place.itech];
        EXPECT_EQ(fxAt.m_slotk, place.slotk) << place.itech;
        EXPECT_EQ(fxAt.m_islot, place.islot) << place.itech;
        EXPECT_EQ(CFx::s_aSlotTable[place.slotk].aqw[place.islot], reinterpret_cast<uintptr_t>(&fxAt));
    }
    CFx &fx0 = *file.m_apfx[0];
    ASSERT_EQ(fx0.m_ctexbind, 3u);
    // Material texture 0 feeds slot 1 (register 8), material texture 1 slot 0 (register 4).
    EXPECT_EQ(fx0.m_atexbind[0].reg, 8);
    EXPECT_EQ(fx0.m_atexbind[0].stage, 1);
    EXPECT_EQ(fx0.m_atexbind[0].index, 0);
    EXPECT_EQ(fx0.m_atexbind[1].reg, 4);
    EXPECT_EQ(fx0.m_atexbind[1].index, 1);
    EXPECT_EQ(fx0.m_atexbind[2].stage, 2);
    ASSERT_EQ(fx0.m_csampbind, 1u);
    EXPECT_EQ(fx0.m_asampbind[0].reg, 2);
    EXPECT_EQ(fx0.m_asampbind[0].stage, 4);
    EXPECT_EQ(fx0.m_cMaterialTexture, 2);
    EXPECT_EQ(fx0.m_cThird, 6);
    const uint8_t aibExpected[11] = {0, 9, 9, 9, 21, 21, 21, 21, 21, 21, 23};
    for (int j = 0; j < 11; ++j)
        EXPECT_EQ(fx0.m_aibInstanceParam[j], aibExpected[j]) << j;
    EXPECT_EQ(fx0.m_fDepthCompareA, 1);
    EXPECT_EQ(fx0.m_fDepthCompareB, 0);
    EXPECT_EQ(file.m_apfx[1]->m_fDepthCompareB, 1);

    EXPECT_EQ(file.PTechnique(0xE1), &fx0) << "the first of two equal names";
    EXPECT_EQ(file.PTechnique(0xE3), nullptr);
    EXPECT_EQ(file.PFxOfClass(kcidFxDeferredObjectCharacterPrelit), file.m_apfx[1]);
    EXPECT_EQ(file.PFxForPass(0), file.m_apfx[1]);
    EXPECT_EQ(file.PFxForPass(1), nullptr) << "255: no technique";
    EXPECT_EQ(file.PFxForPass(30), nullptr);
    EXPECT_EQ(file.m_pfnDraw, &DrawHairItem);
    EXPECT_EQ(FindShaderEffect(&g_shaderlib, "TEST_EFFECT"), fx.pfxfile);

    RunHook(fx.pfxfile, kslotDeactivate);
    EXPECT_EQ(file.m_cfx, 0);
    EXPECT_EQ(file.m_apfx, nullptr);
    EXPECT_EQ(FindShaderEffect(&g_shaderlib, "test_effect"), nullptr);
    // Deleted in order, each returning its slot to the head of the list.
    EXPECT_EQ(CFx::s_aSlotTable[23].iHead, 1);
    EXPECT_EQ(uint32_t(CFx::s_aSlotTable[23].aqw[1]), 0u);
    EXPECT_EQ(uint32_t(CFx::s_aSlotTable[23].aqw[0]), 2u);
    EXPECT_EQ(CFx::s_aSlotTable[0].iHead, 0);
}

TEST_F(FxFileTest, OnlyTheShaderPacksEffectsAreFoundByName)
{
    STestEffect fxOther, fxA, fxB;
    for (STestEffect *pfx : {&fxOther, &fxA, &fxB}) {
        pfx->pfxfile->m_hashName = 0x1234;
        pfx->Wire(1);
    }
    fxOther.pfxfile->m_ppackOwner = &m_packOther;
    fxA.pfxfile->m_ppackOwner = &m_packShaders;
    fxB.pfxfile->m_ppackOwner = &m_packShaders;

    RunHook(fxOther.pfxfile, kslotPostLoad);
    EXPECT_EQ(fxOther.pfxfile->m_cfx, 1) << "built all the same";
    EXPECT_EQ(FindShaderEffectByHash(&g_shaderlib, 0x1234), nullptr);

    // Two effects of one name: unlinking one leaves the other's node.
    RunHook(fxA.pfxfile, kslotPostLoad);
    RunHook(fxB.pfxfile, kslotPostLoad);
    RunHook(fxB.pfxfile, kslotDeactivate);
    EXPECT_EQ(FindShaderEffectByHash(&g_shaderlib, 0x1234), fxA.pfxfile);
    RunHook(fxOther.pfxfile, kslotDeactivate);
    EXPECT_EQ(FindShaderEffectByHash(&g_shaderlib, 0x1234), fxA.pfxfile);
    RunHook(fxA.pfxfile, kslotDeactivate);
    EXPECT_EQ(g_shaderlib.m_mapEffect.C(), 0);
}

// A walk standing on the effect that unlinks goes on with the effect after it.
TEST_F(FxFileTest, UnlinkMovesAWalkOnToTheNextEffect)
{
    STestEffect afx[3];
    for (int i = 0; i < 3; ++i) {
        afx[i].pfxfile->m_hashName = 0x100 + uint64_t(i);
        afx[i].pfxfile->m_ppackOwner = &m_packShaders;
        afx[i].Wire(0);
        RunHook(afx[i].pfxfile, kslotPostLoad);
    }
    CShaderLibrary::SEffectWalk walk;
    g_shaderlib.BeginWalk(&walk);
    std::vector<SFxFile *> vecpfx = {g_shaderlib.PNextEffect(&walk)};
    ASSERT_NE(walk.pnode, nullptr);
    auto *pfxStanding = reinterpret_cast<SFxFile *>(uintptr_t(walk.pnode->value));
    RunHook(pfxStanding, kslotDeactivate);
    while (SFxFile *pfx = g_shaderlib.PNextEffect(&walk))
        vecpfx.push_back(pfx);
    g_shaderlib.EndWalk(&walk);
    EXPECT_EQ(g_shaderlib.m_pwalkFirst, nullptr);

    ASSERT_EQ(vecpfx.size(), 2u);
    EXPECT_NE(vecpfx[0], vecpfx[1]);
    for (SFxFile *pfx : vecpfx)
        EXPECT_NE(pfx, pfxStanding);
    for (STestEffect &fx : afx) {
        if (fx.pfxfile != pfxStanding)
            RunHook(fx.pfxfile, kslotDeactivate);
    }
}

TEST_F(FxFileTest, DrawRoutineFollowsTheFirstClassInItsOrder)
{
    struct SCase
    {
        std::vector<int32_t> veccid;
        PfnFxDraw pfn;
    };
    const SCase acase[] = {
        {{kcidFx}, nullptr},
        {{kcidFxSwordMeta, kcidFxSubsurface}, &DrawSubsurfaceItem},
        {{kcidFxFurMeta, kcidFxSwordMeta}, &DrawFurItem},
        {{kcidFxSwordMeta}, &DrawSwordItem},
        {{kcidFxFurMeta, kcidFxHairRuby}, &DrawHairItem},
    };
    for (const SCase &c : acase) {
        STestEffect fx;
        for (size_t i = 0; i < c.veccid.size(); ++i)
            fx.atd[i].cidFx = c.veccid[i];
        fx.Wire(int(c.veccid.size()));
        RunHook(fx.pfxfile, kslotPostLoad);
        EXPECT_EQ(fx.pfxfile->m_pfnDraw, c.pfn) << c.veccid[0];
        RunHook(fx.pfxfile, kslotDeactivate);
    }
}

TEST_F(FxFileTest, MetaKindComesFromTheEffectsName)
{
    const std::pair<const char *, uint8_t> acase[] = {
        {"blend_meta", 1}, {"BASIC_META", 2}, {"ui_meta", 3}, {"cloth2_meta", 0}, {"other_meta", 0},
    };
    for (const auto &[pszName, metak] : acase) {
        STestEffect fx;
        fx.pfxfile->m_hashName = uint64_t(HashName(pszName));
        fx.pfxfile->m_metak = 9;
        fx.Wire(0);
        RunHook(fx.pfxfile, kslotPostLoad);
        EXPECT_EQ(fx.pfxfile->m_metak, metak) << pszName;
    }
}

// A technique naming a class that is no effect class, or one never made by id, is left out;
// the others keep their indices.
TEST_F(FxFileTest, TechniqueOfAnUnmadeClassIsSkipped)
{
    STestEffect fx;
    fx.atd[0].cidFx = kcidFxFile;
    fx.atd[1].cidFx = kcidFxParticle;
    fx.atd[2].cidFx = 99999;
    fx.atd[3].hashName = 0x44;
    fx.pfxfile->m_aifxForPass[2] = 0;
    fx.Wire(4);
    RunHook(fx.pfxfile, kslotPostLoad);
    ASSERT_EQ(fx.pfxfile->m_cfx, 4);
    EXPECT_EQ(fx.pfxfile->m_apfx[0], nullptr);
    EXPECT_EQ(fx.pfxfile->m_apfx[3]->m_itech, 3);
    EXPECT_EQ(fx.pfxfile->PTechnique(0x44), fx.pfxfile->m_apfx[3]);
    EXPECT_EQ(fx.pfxfile->PFxForPass(2), nullptr);
    EXPECT_EQ(fx.pfxfile->ScalarParam(), 0.0f);
    RunHook(fx.pfxfile, kslotDeactivate);
}

TEST_F(FxFileTest, TexturesPastTheTableAreCountedOut)
{
    STestEffect fx;
    fx.vectexslot = {{0x71, 0, 4, {}}};
    fx.vecitexOfMaterial.assign(40, 0);
    fx.avecpair[0][3] = {{0, 0}};
    fx.Wire(1);
    RunHook(fx.pfxfile, kslotPostLoad);
    EXPECT_EQ(fx.pfxfile->m_apfx[0]->m_ctexbind, 32u);
    EXPECT_EQ(fx.pfxfile->m_apfx[0]->m_atexbind[31].index, 31);
    RunHook(fx.pfxfile, kslotDeactivate);
}

TEST_F(FxFileTest, InstanceObjectHoldsItsEffect)
{
    STestEffect fx;
    EXPECT_EQ(fx.pfxfile->PNewInstance(), nullptr) << "no instance class";
    fx.pfxfile->m_cidInstance = kcidFxSubsurface;
    auto *pfx = static_cast<CFx *>(fx.pfxfile->PNewInstance());
    ASSERT_NE(pfx, nullptr);
    EXPECT_EQ(pfx->ClassId(), kcidFxSubsurface);
    EXPECT_EQ(pfx->m_pfxfile, fx.pfxfile);
    DeleteFxObject(pfx);
}

// An effect made at run time and destroyed while linked frees its techniques and slots.
TEST_F(FxFileTest, DestroyingALinkedEffectFreesItsTechniques)
{
    auto *pfx = new STestEffect;
    pfx->Wire(2);
    RunHook(pfx->pfxfile, kslotPostLoad);
    EXPECT_EQ(CFx::s_aSlotTable[23].iHead, 2);
    delete pfx;
    EXPECT_EQ(CFx::s_aSlotTable[23].iHead, 1);
}

// A pass answers the technique its table names; a pass without one, a pass outside the table
// and a table entry past the techniques (damaged data) answer null.
TEST(FxFile, PassTableNamesTheTechniqueOfEachPass)
{
    CFx afx[2];
    CFx *apfx[2] = {&afx[0], &afx[1]};
    SFxFile fxfile;
    std::memset(fxfile.m_aifxForPass, SFxFile::s_ipassNone, sizeof fxfile.m_aifxForPass);
    fxfile.m_apfx = apfx;
    fxfile.m_cfx = 2;
    fxfile.m_aifxForPass[0] = 1;
    fxfile.m_aifxForPass[29] = 0;
    fxfile.m_aifxForPass[5] = 2;
    const struct
    {
        int ipass;
        const CFx *pfx;
    } acase[] = {{0, &afx[1]}, {29, &afx[0]}, {1, nullptr}, {5, nullptr}, {30, nullptr}, {-1, nullptr}};
    for (const auto &c : acase)
        EXPECT_EQ(fxfile.PFxForPass(c.ipass), c.pfx) << c.ipass;
}

} // namespace
