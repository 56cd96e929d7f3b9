#include "ne/camera/view.h"
#include "ne/render/commandcontext.h"
#include "ne/render/gpujob.h"
#include "ne/render/renderview.h"
#include "ne/render/constblocklayout.h"
#include "ne/render/fx.h"
#include "ne/render/passkinds.h"
#include "ne/render/shader.h"
#include "tests/ne/render/fxfixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Fx, ResolveParamsFillsFeaturesStandardConstantsAndMaterialBlock)
{
    STestEffect fx;
    const int32_t aiFeature[] = {439, 440, 109, -1, 0};
    const SFxStdConstRecord astd[] = {
        {g_ahashFxStdConst[18], 7, 3, {}},
        {0x1234, 9, 9, {}},
        {g_ahashFxStdConst[0], 4, 1, {}},
        {g_ahashFxStdConst[0], 5, 2, {}}, // a second match is ignored
    };
    fx.atd[0].aiFeature = aiFeature;
    fx.atd[0].ciFeature = 5;
    fx.atd[0].astdconst = astd;
    fx.atd[0].cstdconst = 4;
    fx.avecpair[0][0] = {{2, 0}, {1, 1}, {4, 1}};
    CFx *pfx = fx.PFxAlone();
    pfx->ResolveParams();

    EXPECT_TRUE(pfx->FHasFeature(439));
    EXPECT_FALSE(pfx->FHasFeature(440));
    EXPECT_EQ(pfx->m_agrfFeature[6], 1ull << (439 - 384)) << "nothing past bit 439";
    EXPECT_EQ(pfx->m_agrfFeature[0], 1ull);
    EXPECT_EQ(pfx->m_grfConst, 2 | 4) << "feature 109 asks for bit 2";
    EXPECT_EQ(pfx->m_grfStdConst, 1u | 1u << 18);
    EXPECT_EQ(pfx->m_astdconst[0].reg, 4);
    EXPECT_EQ(pfx->m_astdconst[0].stage, 1);
    EXPECT_EQ(pfx->m_astdconst[18].reg, 7);
    EXPECT_EQ(pfx->m_astdconst[1].reg, 0);
    EXPECT_EQ(pfx->m_pblockMaterial, &fx.ablock[1].hdr);
    EXPECT_EQ(pfx->m_pblockMaterial->PDefaults()[2], 3u);
}

TEST(Fx, WithoutStandardConstantsOrFeaturesEverythingStaysClear)
{
    STestEffect fx;
    CFx *pfx = fx.PFxAlone();
    pfx->ResolveParams();
    EXPECT_EQ(pfx->m_grfStdConst, 0u);
    EXPECT_EQ(pfx->m_grfConst, 2);
    EXPECT_EQ(pfx->m_pblockMaterial, nullptr);
    for (const SFxRegStage &rs : pfx->m_astdconst)
        EXPECT_EQ(rs.reg | rs.stage, 0);
}

// Parameters: one at the view constants and two material ones sharing a hash; lookups of
// material parameters skip the first; a pair past the table is damaged data and skipped.
TEST(Fx, LookupsScanTheTechniqueListsInOrder)
{
    STestEffect fx;
    fx.vecparam = {{0xA, 0, 0, 11, 0}, {0xA, 0, 1, 22, 0x77}, {0xA, 0, 1, 33, 0}, {0xB, 0, 1, 44, 0}};
    fx.vectexslot = {{0x7E, 0, 5, {}}, {0x7F, 0, 6, {}}};
    SFxSampler sampler = {0x5A, 3, {}, {}};
    sampler.abDesc[0] = 0x42;
    fx.vecsampler = {{0x59, 1, {}, {}}, sampler};
    fx.avecpair[0][1] = {{0, 9}, {0, 0}, {0, 1}, {0, 2}};
    fx.avecpair[0][3] = {{0, 0}, {3, 0}, {1, 1}, {0, 7}};
    fx.avecpair[0][2] = {{0, 1}, {3, 1}};
    CFx *pfx = fx.PFxAlone();

    int16_t slot;
    uint32_t dwExtra = 0;
    EXPECT_TRUE(pfx->FindParamEntry(0xA, &slot, &dwExtra));
    EXPECT_EQ(slot, 22);
    EXPECT_EQ(dwExtra, 0x77u);
    EXPECT_FALSE(pfx->FindParamSlot(0xB, &slot)) << "0xB is not in the technique's list";
    EXPECT_EQ(slot, -1);

    uint8_t reg = 0, grfStage = 0x80;
    pfx->FindTextureBinding(0x7E, &reg, &grfStage);
    EXPECT_EQ(reg, 5);
    EXPECT_EQ(grfStage, 0x80 | 1 << 2 | 1 << 1) << "stage codes 0 and 3 bind at stages 2 and 1";
    pfx->FindTextureRegister(3, 0x7F, &reg);
    EXPECT_EQ(reg, 0xFF) << "0x7F is read at stage code 1 only";
    pfx->FindTextureRegister(1, 0x7F, &reg);
    EXPECT_EQ(reg, 6);

    uint8_t abDesc[16] = {};
    grfStage = 0;
    pfx->FindSamplerRegister(0x5A, &reg, &grfStage, abDesc);
    EXPECT_EQ(reg, 3);
    EXPECT_EQ(grfStage, 1 << 2) << "the first pair only";
    EXPECT_EQ(abDesc[0], 0x42);
    pfx->FindSamplerRegister(0x59, &reg, &grfStage, nullptr);
    EXPECT_EQ(reg, 0xFF);
}

TEST(Fx, EngineConstantMaskOrsTheLayoutBitsOfParametersInItsSlot)
{
    const SConstVar avar[] = {{0xA, 0x1, 0, 1, 4}, {0xB, 0x8, 16, 1, 4}, {0xA, 0x100, 32, 1, 4}};
    CConstBlockLayout layout(kidLayoutView, avar, 3);
    STestEffect fx;
    fx.vecparam = {{0xA, 0, 0, 0, 0}, {0xB, 0, 0, 1, 0}, {0xC, 0, 0, 2, 0}, {0xB, 0, 1, 3, 0}};
    fx.avecpair[0][1] = {{0, 0}, {0, 2}, {0, 3}};
    CFx *pfx = fx.PFxAlone();
    pfx->ResolveParams();
    EXPECT_EQ(pfx->m_grfEngineConst, 0x1u)
        << "first variable of a hash; 0xB of the material block is no view constant";
    layout.Unregister();
    EXPECT_EQ(PConstBlockLayout(kidLayoutView), nullptr);
    EXPECT_EQ(pfx->MaskOfParamsInList(nullptr), 0u);
}

// Input records {slot, per-instance, semantic, index, format, size} and the elements they give.
TEST(Fx, InputElementsFollowTheRecordRules)
{
    struct SCase
    {
        const char *pszName;
        bool fOneSlot;
        std::vector<uint8_t> ab;
        std::vector<SFxInputElement> vecelem;
        int32_t islotNull;
    };
    const SCase acase[] = {
        {"running offsets per slot",
         false,
         {0, 0, 1, 0, 6, 12, 0, 0, 2, 0, 16, 8, 2, 1, 3, 1, 28, 4, 0, 0, 4, 0, 28, 4},
         {{0x00060001, 0}, {0x00100002, 12}, {0x021C0103, 0xC0000000}, {0x001C0004, 20}},
         -1},
        {"one slot per element",
         true,
         {0, 0, 0, 0, 6, 12, 0, 1, 5, 2, 28, 4},
         {{0x000D0000, 0}, {0x011C0205, 0xC0000000}},
         -1},
        {"null stream takes the counter",
         false,
         {3, 0, 1, 0, 6, 12, 255, 1, 7, 0, 28, 4},
         {{0x03060001, 0}, {0x031C0007, 0x40000000}},
         3},
        {"a slot past the eight counters is dropped", false, {9, 0, 1, 0, 6, 12}, {}, -1},
    };
    for (const SCase &c : acase) {
        STestEffect fx;
        fx.atd[0].pbInput = c.ab.data();
        fx.atd[0].cInput = int32_t(c.ab.size() / 6);
        fx.atd[0].fOneSlotPerElement = c.fOneSlot;
        CFx *pfx = fx.PFxAlone();
        pfx->BuildInputElements();
        ASSERT_EQ(pfx->m_aryinput.C(), int(c.vecelem.size())) << c.pszName;
        for (size_t i = 0; i < c.vecelem.size(); ++i) {
            EXPECT_EQ(pfx->m_aryinput[int(i)].element, c.vecelem[i].element) << c.pszName << " " << i;
            EXPECT_EQ(pfx->m_aryinput[int(i)].offset, c.vecelem[i].offset) << c.pszName << " " << i;
        }
        EXPECT_EQ(pfx->m_islotNullVb, c.islotNull) << c.pszName;
    }
}

TEST(Fx, ReleasingTwiceReturnsTheSlotOnce)
{
    ResetFxSlotTable();
    CFx fxA, fxB;
    fxA.m_slotk = fxB.m_slotk = 5;
    fxA.m_islot = IFxSlotTake(5, &fxA);
    fxB.m_islot = IFxSlotTake(5, &fxB);
    EXPECT_EQ(fxA.m_islot, 0);
    EXPECT_EQ(fxB.m_islot, 1);
    EXPECT_EQ(CFx::s_aSlotTable[5].aqw[0], reinterpret_cast<uintptr_t>(&fxA));

    fxA.ReleaseSlot();
    fxA.ReleaseSlot();
    EXPECT_EQ(fxA.m_islot, -1);
    EXPECT_EQ(CFx::s_aSlotTable[5].iHead, 0);
    EXPECT_EQ(CFx::s_aSlotTable[5].aqw[0], (1ull << 56) | 2) << "links to the old head";
    EXPECT_EQ(IFxSlotTake(5, &fxB), 0);
    EXPECT_EQ(IFxSlotTake(5, &fxB), 2);
    EXPECT_EQ(IFxSlotTake(24, &fxB), -1);
    ResetFxSlotTable();
    fxB.m_islot = -1;
}

TEST(Fx, FullSlotKindGivesNoSlot)
{
    ResetFxSlotTable();
    CFx fx;
    for (int i = 0; i < CFx::s_cSlotEntry; ++i)
        ASSERT_EQ(IFxSlotTake(7, &fx), i);
    EXPECT_EQ(IFxSlotTake(7, &fx), -1);
    ResetFxSlotTable();
}

TEST(Fx, MaterialAnimDataWalksTheEffectsKinds)
{
    STestEffect fx;
    fx.pfxfile->m_cAnimKind = 3;
    fx.pfxfile->m_aanimk[0] = 0;  // 6 words
    fx.pfxfile->m_aanimk[1] = 16; // 5 words
    fx.pfxfile->m_aanimk[2] = 37;
    float afl[12] = {};
    SShader shader;
    shader.m_aflParams = afl;
    CFx *pfx = fx.PFxAlone();
    EXPECT_EQ(pfx->PMaterialAnimData(&shader, 0), afl);
    EXPECT_EQ(pfx->PMaterialAnimData(&shader, 37), afl + 11);
    EXPECT_EQ(pfx->PMaterialAnimData(&shader, 5), nullptr);
}

TEST(Fx, ObjectFeatureAndClassTests)
{
    uint64_t agrf[7] = {};
    EXPECT_FALSE(FAnyObjectFeature(agrf));
    agrf[277 >> 6] |= 1ull << (277 & 63);
    EXPECT_TRUE(FAnyObjectFeature(agrf));

    auto *pfxHair = static_cast<CFx *>(g_aclassrec[1239].m_pfnCreate(nullptr));
    EXPECT_TRUE(pfxHair->FIsOfClass(1238));
    EXPECT_TRUE(pfxHair->FIsOfClass(kcidFx));
    EXPECT_FALSE(pfxHair->FIsOfClass(1240));
    EXPECT_EQ(pfxHair->m_passk, 6u) << "a deferred class";
    EXPECT_EQ(pfxHair->m_islot, -1);
    EXPECT_EQ(pfxHair->m_fStencilOverride, 1);
    g_aclassrec[1239].m_pfnDestroy(pfxHair);
}

} // namespace

namespace {

// A technique whose draw changes the state its base restores, and counts its calls.
class CFxDrawProbe : public CFx
{
public:
    bool DrawItems(SItemRun *prun) override
    {
        ++m_cDraw;
        m_dwStencilSeen = prun->pctx->m_rsPending.dwStencil;
        m_cullSeen = prun->pctx->m_rsPending.raster.cull;
        SetPendingStencilWord(prun->pctx, 0x12345678);
        prun->pctx->SetInstanceCount(9);
        return true;
    }

    int m_cDraw = 0;
    uint32_t m_dwStencilSeen = 0;
    int32_t m_cullSeen = -1;
};

TEST(FxRenderState, OverridesWrapTheDrawAndAreTakenBack)
{
    STechniqueDesc td = {};
    td.grf = kgrfTechTwoSided;
    CFxDrawProbe fx;
    fx.m_ptechdesc = &td;
    fx.m_bStencilRef = 0x21;
    fx.m_bStencilWriteMask = 0x0F;
    fx.SetInstancedDrawing(true);
    CCommandContext ctx;
    SetPendingRaster(&ctx, {2, 0, 0, 1});
    ctx.m_rsApplied = ctx.m_rsPending;
    ctx.m_rsApplied.dwStencil = 0xFF00;
    ctx.m_rsApplied.grfValid |= kgrpStencilWord;
    ctx.m_grfRenderStateDirty = 0;
    SItemRun run = {&ctx, nullptr, nullptr, 0, 1};

    EXPECT_TRUE(fx.ApplyRenderState(&run));
    EXPECT_EQ(fx.m_cDraw, 1);
    EXPECT_EQ(fx.m_dwStencilSeen, 0x210FFF00u);
    EXPECT_EQ(fx.m_cullSeen, 0) << "two-sided draws cull nothing";
    EXPECT_EQ(ctx.m_rsPending.dwStencil, 0xFF00u);
    EXPECT_EQ(ctx.m_rsPending.raster, (SRasterState{2, 0, 0, 1}));
    EXPECT_EQ(ctx.m_cInstance, 1);
    EXPECT_EQ(ctx.m_grfRenderStateDirty, 0u) << "both groups are back at their applied values";

    // Without the override the stencil word is the draw's own.
    fx.m_fStencilOverride = 0;
    EXPECT_TRUE(fx.ApplyRenderState(&run));
    EXPECT_EQ(ctx.m_rsPending.dwStencil, 0x12345678u);
    EXPECT_EQ(ctx.m_grfRenderStateDirty, kgrpStencilWord);
}

// A run draws with the view constants its technique reads: uploaded and bound at slot 0 when
// they change, the last upload bound again after the technique is made current, nothing for a
// technique that reads none.
TEST(FxRenderState, DrawItemRunUploadsTheViewConstantsOnChange)
{
    ResetUploadRing();
    CView view;
    view.m_mpVp.row[0].x = 3.0f;
    CRenderView rview;
    rview.m_pview = &view;
    CCommandContext ctx;
    SItemRun run = {&ctx, &rview, nullptr, 0, 1};
    const auto cBindsAtSlot0 = [&ctx] {
        int c = 0;
        for (const SGpuCommand &cmd : ctx.m_acmd)
            c += cmd.kind == GPUCMDK_SetConstantBuffer && cmd.au[0] == 0;
        return c;
    };

    CFxDrawProbe fxBare;
    EXPECT_TRUE(fxBare.DrawItemRun(&run));
    EXPECT_EQ(fxBare.m_cDraw, 1);
    EXPECT_EQ(CbUploadRingUsed(), 0u) << "no engine constants: no upload";

    CFxDrawProbe fx;
    fx.m_grfEngineConst = 0x1;
    EXPECT_TRUE(fx.DrawItemRun(&run));
    ASSERT_EQ(cBindsAtSlot0(), 1);
    const uint32_t cbUsed = CbUploadRingUsed();
    EXPECT_EQ(cbUsed, 512u) << "the 304-byte record in one block";
    float fl;
    std::memcpy(&fl, ctx.PbConstRecord(CONSTRECK_View), sizeof(fl));
    EXPECT_EQ(fl, 3.0f);
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_View].fChanged, 0);
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_View].fRebind, 0);

    fx.DrawItemRun(&run);
    EXPECT_EQ(CbUploadRingUsed(), cbUsed) << "unchanged constants are bound again, not uploaded";
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_View].fRebind, 0);

    view.m_mpVp.row[0].x = 4.0f;
    fx.DrawItemRun(&run);
    EXPECT_EQ(CbUploadRingUsed(), 2 * cbUsed);
    EXPECT_EQ(cBindsAtSlot0(), 2);
    EXPECT_EQ(fx.m_cDraw, 3);
    ResetUploadRing();
}

TEST(FxRenderState, PassKind27LeavesTheContextAlone)
{
    CFxDrawProbe fx;
    fx.SetPassKind(27);
    fx.SetInstancedDrawing(true);
    CCommandContext ctx;
    ctx.SetInstanceCount(4);
    SItemRun run = {&ctx, nullptr, nullptr, 0, 1};
    EXPECT_FALSE(fx.ApplyRenderState(&run));
    EXPECT_EQ(fx.m_cDraw, 0);
    EXPECT_EQ(ctx.m_rsPending.grfValid, 0u);
    EXPECT_EQ(ctx.m_cInstance, 4);
}

// Sampler descriptions: word 0 {address U (0-2), V (3-5), anisotropy (9-11), min (12-13),
// mag (14-15), mip (18-19)}; what binding makes of them.
TEST(FxBind, SamplersTakeTheLodOverrideAndDepthCompareFilters)
{
    constexpr uint32_t kdwTrilinearWrap = 1u << 12 | 1u << 14 | 2u << 18;
    constexpr uint32_t kdwAnisoClampV = 1u | 4u << 9 | 3u << 12 | 2u << 14 | 2u << 18 | 1u << 3;
    struct SCase
    {
        const char *pszName;
        uint32_t dw0;
        uint8_t stage;
        uint32_t passk;
        uint8_t fDepthCompareA;
        int32_t lodBias;
        uint32_t dw0Bound;
        uint32_t dw1Bound;
        uint32_t dw2Bound;
    };
    const SCase acase[] = {
        {"bias on a wrapped trilinear sampler", kdwTrilinearWrap, 0, 0, 0, -64, kdwTrilinearWrap, 1u << 24,
         0x3FC0},
        {"no bias from pass kind 59 on", kdwTrilinearWrap, 0, 59, 0, -64, kdwTrilinearWrap, 0, 0xFC000},
        {"no bias without linear mips", kdwTrilinearWrap & ~(3u << 18), 0, 0, 0, 5,
         kdwTrilinearWrap & ~(3u << 18), 0, 0xFC000},
        {"depth compare at stage 3 (slot kind 11)", kdwAnisoClampV, 3, 3, 1, 0,
         1u | 1u << 3 | 1u << 12 | 0u << 14 | 2u << 18, 0, 0xFC000},
        {"depth compare at slot kind 15 takes point mips", kdwAnisoClampV, 3, 66, 1, 0,
         1u | 1u << 3 | 1u << 12 | 0u << 14 | 1u << 18, 0, 0xFC000},
        {"another stage is not compared", kdwAnisoClampV, 0, 3, 1, 0, kdwAnisoClampV, 0, 0xFC000},
        {"flag A does not compare at slot kind 2", kdwAnisoClampV, 3, 8, 1, 0, kdwAnisoClampV, 0, 0xFC000},
    };
    for (const SCase &c : acase) {
        STestEffect fx;
        SFxSampler sampler = {0x5A, 6, {}, {}};
        const uint32_t adw[4] = {c.dw0, 0, 0xFC000, 0};
        std::memcpy(sampler.abDesc, adw, 16);
        fx.vecsampler = {sampler};
        fx.avecpair[0][2] = {{c.stage, 0}};
        CFx *pfx = fx.PFxAlone();
        pfx->SetPassKind(c.passk);
        pfx->m_slotk = g_aslotkOfPassk[c.passk];
        pfx->m_fDepthCompareA = c.fDepthCompareA;
        g_lodBiasOverride = c.lodBias;
        CCommandContext ctx;
        pfx->BindResources(&ctx);
        g_lodBiasOverride = 0;
        EXPECT_EQ(ctx.m_pfx, pfx) << c.pszName;
        EXPECT_EQ(ctx.m_isamplerTouched, 6) << c.pszName;
        EXPECT_EQ(ctx.m_asampler[6].m_adw[0], c.dw0Bound) << c.pszName;
        EXPECT_EQ(ctx.m_asampler[6].m_adw[1], c.dw1Bound) << c.pszName;
        EXPECT_EQ(ctx.m_asampler[6].m_adw[2], c.dw2Bound) << c.pszName;
    }
}

TEST(FxBind, MaterialDefaultsBecomeTheContextConstants)
{
    STestEffect fx;
    fx.avecpair[0][0] = {{0, 1}};
    CFx *pfx = fx.PFxAlone();
    pfx->ResolveParams();
    CCommandContext ctx;
    ctx.m_fContextConstChanged = 0;
    pfx->BindResources(&ctx);
    ASSERT_EQ(ctx.m_cbContextConst, 12);
    uint32_t adw[3];
    std::memcpy(adw, ctx.m_abContextConst, 12);
    EXPECT_EQ(adw[2], 3u);
    EXPECT_EQ(ctx.m_fContextConstChanged, 1);

    CFx fxBare;
    fxBare.BindResources(&ctx);
    EXPECT_EQ(ctx.m_cbContextConst, 0) << "no material block stages nothing";
    EXPECT_EQ(ctx.m_pfx, &fxBare);
}

} // namespace

namespace {

// Declared kinds {2, 13, 5, 27, 32, 0} take offsets {0, 2, 4, 4, 5, 5}; the shader reads kinds
// 13 (two parameters), 5 and the texture of kind 32; kinds 2, 27 and 0 go to list 2 when the
// technique animates on the CPU (feature 91), but for a shadow map only kind 2.
TEST(FxMaterialAnims, ResolveSortsDeclaredKindsIntoTheTwoLists)
{
    constexpr int32_t kcidFxShadowMap = 1258;
    struct SCase
    {
        int32_t cid;
        bool fCpuAnims;
        std::vector<int32_t> veckind;
        std::vector<int32_t> vecoffset;
        int32_t c1;
    };
    const SCase acase[] = {
        {kcidFx, true, {13, 5, 32, 2, 27}, {2, 4, 5, 0, 4}, 3},
        {kcidFx, false, {13, 5, 32}, {2, 4, 5}, 3},
        {kcidFxShadowMap, true, {13, 5, 32, 2}, {2, 4, 5, 0}, 3},
    };
    for (const SCase &c : acase) {
        STestEffect fx;
        const int32_t akind[] = {2, 13, 5, 27, 32, 0};
        fx.pfxfile->m_cAnimKind = 6;
        std::memcpy(fx.pfxfile->m_aanimk, akind, sizeof(akind));
        fx.vecparam = {{0x9af1c63c217a43de, 0, 1, 40, 0},
                       {0xee4f2f68febe459f, 0, 1, 41, 0},
                       {0x4845266620a3ee51, 0, 1, 7, 0}};
        fx.avecpair[0][1] = {{0, 0}, {0, 1}, {0, 2}};
        fx.vectexslot = {{0x640de3e4299de8f2, 0, 9, {}}};
        fx.avecpair[0][3] = {{3, 0}};
        const int32_t aiFeature[] = {91};
        fx.atd[0].aiFeature = aiFeature;
        fx.atd[0].ciFeature = c.fCpuAnims ? 1 : 0;
        fx.Wire(1);
        auto *pfx = static_cast<CFx *>(g_aclassrec[c.cid].m_pfnCreate(nullptr));
        pfx->m_pfxfile = fx.pfxfile;
        pfx->m_ptechdesc = &fx.atd[0];
        pfx->ResolveParams();

        const SMaterialAnimBinding &bind = pfx->m_animbind;
        EXPECT_EQ(bind.c1, c.c1) << c.cid;
        ASSERT_EQ(bind.c1 + bind.c2, int32_t(c.veckind.size())) << c.cid << " " << c.fCpuAnims;
        for (size_t i = 0; i < c.veckind.size(); ++i) {
            EXPECT_EQ(bind.akind[i], c.veckind[i]) << i;
            EXPECT_EQ(bind.aoffset[i], c.vecoffset[i]) << i;
        }
        EXPECT_EQ(bind.aslot[9], 40);
        EXPECT_EQ(bind.aslot[11], 41);
        EXPECT_EQ(bind.aslot[4], 7);
        EXPECT_EQ(bind.aslot[0], -1) << "kind 2 has no parameter";
        EXPECT_EQ(bind.aregTexture[0], 9);
        EXPECT_EQ(bind.aregTexture[1], 0xFF);
        DeleteFxObject(pfx);
    }
}

} // namespace
