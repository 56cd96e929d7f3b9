#include "ne/camera/view.h"
#include "ne/environ/renderparams.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/reflect/enumtable.h"
#include "ne/render/ndcrect.h"
#include "ne/ui/ui.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

TEST(RenderParams, BlendParamFloatByMode)
{
    const struct
    {
        float cur, target, t;
        int mode;
        float out;
    } kaCase[] = {
        {1, 5, 0.5f, RTWEAKBLEND_Step, 5},
        {1, 5, 0, RTWEAKBLEND_Step, 1},
        {1, 5, 0.25f, RTWEAKBLEND_Lerp, 2},
        {1, 5, 0.25f, RTWEAKBLEND_Slerp, 2},
        {1, 5, 0.5f, RTWEAKBLEND_LerpMin, 1},
        {5, 1, 0.5f, RTWEAKBLEND_LerpMin, 3},
        {5, 1, 0.5f, RTWEAKBLEND_LerpMax, 5},
        {1, 5, 0.5f, RTWEAKBLEND_LerpMax, 3},
        {1, 5, 0.5f, 9, 1},
        {1, 5, 0.5f, RTWEAKBLEND_Nil, 1},
    };
    for (const auto &c : kaCase)
        EXPECT_FLOAT_EQ(BlendParamFloat(c.cur, c.target, c.t, c.mode), c.out) << c.mode << " " << c.t;
}

TEST(RenderParams, MaskTableByKind)
{
    const uint32_t kamask[] = {0xf, 0x1f, 0x1, 0x1, 0xf, 0xf};
    for (int kind = -1; kind < 6; ++kind)
        for (int mode = -1; mode < 6; ++mode)
            EXPECT_EQ(FMaskTableBit(kind, mode),
                      kind >= 0 && mode >= 0 && mode < 5 && ((kamask[kind] >> mode) & 1))
                << kind << " " << mode;
}

TEST(RenderParams, RowKindsAndDefaults)
{
    int acKind[6] = {};
    for (const SRenderParamDefault &def : CRenderParamBlock::s_adefault)
        ++acKind[def.kind];
    EXPECT_EQ(acKind[RPKIND_Float], 305);
    EXPECT_EQ(acKind[RPKIND_Vector], 17);
    EXPECT_EQ(acKind[RPKIND_Bool], 15);
    EXPECT_EQ(acKind[RPKIND_Rgb], 15);
    EXPECT_EQ(acKind[RPKIND_Int], 1);

    SRenderParamRow row;
    EXPECT_EQ(row.iRow, -1);
    EXPECT_EQ(row.kind, -1);
    EXPECT_EQ(row.mode, -1);
    EXPECT_EQ(row.fSet, 0);

    CRenderParamBlock::FillRowDefault(&row, 14, true); // VolFogAlbedo, a colour
    EXPECT_EQ(row.kind, RPKIND_Rgb);
    EXPECT_EQ(row.mode, RTWEAKBLEND_Lerp);
    EXPECT_FLOAT_EQ(row.value.vec.z, 0.954f);
    EXPECT_FLOAT_EQ(row.value.vec.w, 0.954f); // w = z
    EXPECT_EQ(row.fSet, 1);
    CRenderParamBlock::FillRowDefault(&row, 108, true); // WindDirection
    EXPECT_EQ(row.mode, RTWEAKBLEND_Slerp);
    EXPECT_FLOAT_EQ(row.value.vec.x, -1.0f);
    CRenderParamBlock::FillRowDefault(&row, 125, true); // SpotlightShadowMax
    EXPECT_EQ(row.kind, RPKIND_Int);
    EXPECT_EQ(row.value.n, 4);
    CRenderParamBlock::FillRowDefault(&row, 2, true); // ExposureAdaptation
    EXPECT_EQ(row.mode, RTWEAKBLEND_Step);
    EXPECT_EQ(row.value.f, 1);
    CRenderParamBlock::FillRowDefault(&row, 1, true); // MidGrey has no default
    EXPECT_EQ(row.fSet, 0);
    CRenderParamBlock::FillRowDefault(&row, 0, false);
    EXPECT_EQ(row.fSet, 0);
    EXPECT_FLOAT_EQ(row.value.fl, -8.0f);

    const CRenderParamBlock block;
    EXPECT_EQ(block.m_cRow, 353);
    EXPECT_EQ(block.m_arow[352].iRow, 352);
    EXPECT_EQ(block.m_arow[0].fSet, 0);
}

SRenderParamRow SetRow(int iRow)
{
    SRenderParamRow row;
    CRenderParamBlock::FillRowDefault(&row, iRow, false);
    row.fSet = 1;
    return row;
}

TEST(RenderParams, BlendRowUnsetLayerOrAccumulator)
{
    SRenderParamRow acc = SetRow(0), layer = SetRow(0);
    acc.value.fl = 1;
    layer.value.fl = 9;
    layer.fSet = 0;
    CRenderParamBlock::BlendRow(&acc, layer, 1.0f);
    EXPECT_EQ(acc.value.fl, 1.0f);

    SRenderParamRow accUnset;
    layer.fSet = 1;
    layer.mode = RTWEAKBLEND_LerpMax;
    CRenderParamBlock::BlendRow(&accUnset, layer, 0.0f);
    EXPECT_EQ(accUnset.value.fl, 9.0f);
    EXPECT_EQ(accUnset.mode, RTWEAKBLEND_LerpMax);
    EXPECT_EQ(accUnset.iRow, 0);
    EXPECT_EQ(accUnset.fSet, 1);
}

TEST(RenderParams, BlendRowByKind)
{
    SRenderParamRow acc = SetRow(125), layer = SetRow(125); // integer
    acc.value.n = 1;
    layer.value.n = 2;
    CRenderParamBlock::BlendRow(&acc, layer, 0.5f);
    EXPECT_EQ(acc.value.n, 2); // 1.5 rounds away from zero
    acc.value.n = -1;
    layer.value.n = -2;
    CRenderParamBlock::BlendRow(&acc, layer, 0.5f);
    EXPECT_EQ(acc.value.n, -2);

    acc = SetRow(2); // boolean: steps whatever the mode
    layer = SetRow(2);
    acc.value.f = 0;
    layer.value.f = 1;
    layer.mode = RTWEAKBLEND_Lerp;
    CRenderParamBlock::BlendRow(&acc, layer, 0.0f);
    EXPECT_EQ(acc.value.f, 0);
    CRenderParamBlock::BlendRow(&acc, layer, 0.1f);
    EXPECT_EQ(acc.value.f, 1);

    acc = SetRow(99); // colour, lane by lane
    layer = SetRow(99);
    acc.value.vec = {0, 0, 0, 0};
    layer.value.vec = {1, 2, 3, 4};
    CRenderParamBlock::BlendRow(&acc, layer, 0.5f);
    EXPECT_FLOAT_EQ(acc.value.vec.w, 2.0f);
    EXPECT_FLOAT_EQ(acc.value.vec.y, 1.0f);
}

TEST(RenderParams, DirectionBlendGivesUnitVectors)
{
    SRenderParamRow acc = SetRow(108), layer = SetRow(108);
    acc.value.vec = {2, 0, 0, 7};
    layer.value.vec = {0, 3, 0, 0};
    CRenderParamBlock::BlendRow(&acc, layer, 0.5f);
    const SVec4 &v = acc.value.vec;
    EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    EXPECT_NEAR(v.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(v.y, std::sqrt(0.5f), 1e-4f);

    acc.value.vec = {0, 0, 0, 0}; // zero length counts as (1, 0, 0)
    layer.value.vec = {1, 0, 0, 0};
    CRenderParamBlock::BlendRow(&acc, layer, 0.3f);
    EXPECT_NEAR(acc.value.vec.x, 1.0f, 1e-5f);
}

// Resolving the frame: every test leaves the active list as it found it.
struct RenderParamResolve : testing::Test
{
    ~RenderParamResolve() override
    {
        g_renderParams.cActive = 0;
        g_renderParams.ENABLE_DYNAMIC_TOD = 0;
    }

    static const SRenderParamRow &Frame(int iRow) { return g_renderParams.blockFrame.m_arow[iRow]; }

    static void SetFloat(CRenderParamBlock &block, int iRow, float fl, int mode = RTWEAKBLEND_Lerp)
    {
        block.m_arow[iRow].value.fl = fl;
        block.m_arow[iRow].mode = mode;
        block.m_arow[iRow].fSet = 1;
    }
};

TEST_F(RenderParamResolve, NoBlockGivesTheDefaults)
{
    ResolveFrameRenderParams();
    for (int i = 0; i < kcRenderParamRow; ++i) {
        if (i == RTWK_DirectionalOverride)
            continue;
        EXPECT_EQ(Frame(i).fSet, CRenderParamBlock::s_adefault[i].fHasDefault ? 1 : 0) << i;
        EXPECT_EQ(Frame(i).kind, CRenderParamBlock::s_adefault[i].kind) << i;
    }
    EXPECT_FLOAT_EQ(Frame(RTWK_Exposure).value.fl, -8.0f);
    const SVec4 &vec = Frame(RTWK_DirectionalOverride).value.vec;
    EXPECT_EQ(Frame(RTWK_DirectionalOverride).fSet, 1);
    EXPECT_EQ(vec.x, 0.0f);
    EXPECT_EQ(vec.y, 45.0f);
    EXPECT_EQ(vec.w, 45.0f);

    g_renderParams.ENABLE_DYNAMIC_TOD = 1;
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_DirectionalOverride).fSet, 1); // its own default, (0, 0, 0)
    EXPECT_EQ(Frame(RTWK_DirectionalOverride).value.vec.y, 0.0f);
}

TEST_F(RenderParamResolve, BlendCases)
{
    struct Case
    {
        const char *psz;
        int iRow;
        float flLow, wLow;   // first block: value and weight (NaN: not set)
        float flHigh, wHigh; // second block, blended after it
        int mode;
        float flOut;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case acase[] = {
        {"lerp over the default", RTWK_Exposure, nan, 0, 0.0f, 0.5f, RTWEAKBLEND_Lerp, -4.0f},
        {"lerp-min keeps the lower", RTWK_Exposure, nan, 0, 0.0f, 0.5f, RTWEAKBLEND_LerpMin, -8.0f},
        {"lerp-max takes the higher", RTWK_Exposure, nan, 0, 0.0f, 0.5f, RTWEAKBLEND_LerpMax, -4.0f},
        {"unset row takes the layer whole", RTWK_MidGrey, nan, 0, 0.3f, 0.1f, RTWEAKBLEND_Lerp, 0.3f},
        {"then blends against it", RTWK_MidGrey, 0.2f, 0.1f, 0.4f, 0.5f, RTWEAKBLEND_Lerp, 0.3f},
    };
    for (const Case &c : acase) {
        CRenderParamBlock blockLow, blockHigh;
        if (!std::isnan(c.flLow)) {
            SetFloat(blockLow, c.iRow, c.flLow);
            blockLow.SetWeight(c.wLow);
        }
        SetFloat(blockHigh, c.iRow, c.flHigh, c.mode);
        blockHigh.m_rtwkpri = RTWKPRI_Weather;
        blockHigh.SetWeight(c.wHigh);
        ResolveFrameRenderParams();
        EXPECT_FLOAT_EQ(Frame(c.iRow).value.fl, c.flOut) << c.psz;
        EXPECT_EQ(Frame(c.iRow).fSet, 1) << c.psz;
    }
    EXPECT_EQ(g_renderParams.cActive, 0); // destroyed blocks left the list
}

TEST_F(RenderParamResolve, IntBoolAndDirectionRows)
{
    const struct
    {
        int32_t nLow, nHigh, nOut;
    } acaseInt[] = {{4, 5, 5}, {-4, -5, -5}};
    for (const auto &c : acaseInt) {
        CRenderParamBlock blockLow, blockHigh;
        blockLow.m_arow[RTWK_SpotlightShadowMax].value.n = c.nLow;
        blockLow.m_arow[RTWK_SpotlightShadowMax].fSet = 1;
        blockHigh.m_arow[RTWK_SpotlightShadowMax].value.n = c.nHigh;
        blockHigh.m_arow[RTWK_SpotlightShadowMax].fSet = 1;
        blockLow.SetWeight(1.0f);
        blockHigh.SetWeight(0.5f);
        ResolveFrameRenderParams();
        EXPECT_EQ(Frame(RTWK_SpotlightShadowMax).value.n, c.nOut) << c.nLow;
    }

    CRenderParamBlock blockBool;
    blockBool.m_arow[RTWK_DisableSMAA].value.f = 1;
    blockBool.m_arow[RTWK_DisableSMAA].fSet = 1;
    blockBool.SetWeight(0.01f);
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_DisableSMAA).value.f, 1);
    blockBool.SetWeight(0.0f);
    // A block kept in the list without a weight, as one block is at start-up.
    g_renderParams.apblockActive[g_renderParams.cActive++] = &blockBool;
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_DisableSMAA).value.f, 0);
    blockBool.Destroy(); // listed without a weight, it still leaves the list
    EXPECT_EQ(g_renderParams.cActive, 0);

    CRenderParamBlock blockFrom, blockTo;
    blockFrom.m_arow[RTWK_WindDirection].value.vec = {1, 0, 0, 0};
    blockFrom.m_arow[RTWK_WindDirection].fSet = 1;
    blockTo.m_arow[RTWK_WindDirection].value.vec = {0, 1, 0, 0};
    blockTo.m_arow[RTWK_WindDirection].fSet = 1;
    blockFrom.SetWeight(1.0f);
    blockTo.SetWeight(0.5f);
    ResolveFrameRenderParams();
    const SVec4 &vec = Frame(RTWK_WindDirection).value.vec;
    EXPECT_NEAR(vec.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(vec.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(vec.z, 0.0f, 1e-5f);
}

TEST_F(RenderParamResolve, LaterActivationWinsAmongEqualPriorities)
{
    CRenderParamBlock blockA, blockB, blockHigh;
    SetFloat(blockA, RTWK_Exposure, 1.0f, RTWEAKBLEND_Step);
    SetFloat(blockB, RTWK_Exposure, 2.0f, RTWEAKBLEND_Step);
    SetFloat(blockHigh, RTWK_LodAdjust, 3.0f);
    blockHigh.m_rtwkpri = RTWKPRI_Highest;
    blockHigh.SetWeight(1.0f); // listed first, blended last
    blockA.SetWeight(1.0f);
    blockB.SetWeight(1.0f);
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_Exposure).value.fl, 2.0f);
    EXPECT_EQ(g_renderParams.apblockActive[2], &blockHigh);

    blockA.SetWeight(0.5f); // no new activation while it stays above 0
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_Exposure).value.fl, 2.0f);
    blockA.SetWeight(0.0f);
    blockA.SetWeight(1.0f);
    ResolveFrameRenderParams();
    EXPECT_EQ(Frame(RTWK_Exposure).value.fl, 1.0f);
}

TEST_F(RenderParamResolve, ActiveListRefusesTheThirtyThirdBlock)
{
    std::vector<std::unique_ptr<CRenderParamBlock>> apblock;
    for (int i = 0; i < kcRenderParamBlockActiveMax + 1; ++i) {
        apblock.push_back(std::make_unique<CRenderParamBlock>());
        apblock.back()->SetWeight(1.0f);
    }
    EXPECT_EQ(g_renderParams.cActive, kcRenderParamBlockActiveMax);
    EXPECT_EQ(apblock.back()->m_w, 0.0f);
    apblock[3]->SetWeight(0.0f); // the rest keep their order
    EXPECT_EQ(g_renderParams.cActive, kcRenderParamBlockActiveMax - 1);
    EXPECT_EQ(g_renderParams.apblockActive[3], apblock[4].get());
    apblock.clear();
    EXPECT_EQ(g_renderParams.cActive, 0);
}

TEST_F(RenderParamResolve, TrackedObjectsDriveTheFocusAndNearClipIsAtLeastOne)
{
    g_worldmgr.EnsureCurrentView();
    CView *pview = g_worldmgr.PCurrentView();
    const SXform xformOld = pview->m_xformWorld;
    pview->m_xformWorld = g_xformIdentity; // at the origin, looking along +x
    CXo xoNear, xoFar;
    xoNear.SetPosWorld({30.0f, 5.0f, 0.0f, 1.0f});
    xoFar.SetPosWorld({50.0f, -7.0f, 0.0f, 1.0f});

    CRenderParamBlock block;
    block.SetTrackList(new CRenderParamTrackList(&block, &xoNear, -1));
    block.SetWeight(1.0f);
    ResolveFrameRenderParams();
    EXPECT_FLOAT_EQ(Frame(RTWK_DofFocusDepth).value.fl, 30.0f);
    EXPECT_EQ(Frame(RTWK_DofFocusDepth).fSet, 1);

    block.SetTrackList(new CRenderParamTrackList(&block, &xoNear, -1, &xoFar, -1));
    ResolveFrameRenderParams();
    EXPECT_FLOAT_EQ(Frame(RTWK_DofFocusDepth).value.fl, 100.0f);

    {
        CXo xoSwapped;
        xoSwapped.SetPosWorld({70.0f, 0.0f, 0.0f, 1.0f});
        NotifyObjectSwap(&xoNear, &xoSwapped);
        block.SetTrackList(new CRenderParamTrackList(&block, &xoSwapped, -1));
        ResolveFrameRenderParams();
        EXPECT_FLOAT_EQ(Frame(RTWK_DofFocusDepth).value.fl, 70.0f);
    }
    // Its object died: the row keeps what the block had.
    ResolveFrameRenderParams();
    EXPECT_FLOAT_EQ(Frame(RTWK_DofFocusDepth).value.fl, 70.0f);
    pview->m_xformWorld = xformOld;

    CView viewFirst;
    viewFirst.m_distFar = 20000.0f;
    CView *pviewFirstOld = g_worldmgr.m_pviewFirst;
    g_worldmgr.m_pviewFirst = &viewFirst;
    SetFloat(block, RTWK_NearClip, 0.5f, RTWEAKBLEND_Step);
    ResolveFrameRenderParams();
    EXPECT_EQ(viewFirst.m_distNear, 1.0f);
    g_worldmgr.m_pviewFirst = pviewFirstOld;
}

TEST_F(RenderParamResolve, ScreenElementOwnerGivesCanvasCentres)
{
    const SBackBufferSize sizeOld = g_sizeBackBuffer;
    g_sizeBackBuffer = {1600, 800}; // 2:1: the canvas is 2160 units wide
    CUi ui;
    ui.m_xformRoot.row[3] = {540.0f, -270.0f, 3.0f, 1.0f};
    CRenderParamBlock block;
    block.SetOwner(&ui, -1);
    block.SetWeight(1.0f);
    ResolveFrameRenderParams(); // no view needed for a screen element
    for (const int iRow : {RTWK_RadialBlurCenter, RTWK_RadialContrastCenter, RTWK_RadialBrightnessCenter}) {
        EXPECT_EQ(Frame(iRow).fSet, 1) << iRow;
        EXPECT_FLOAT_EQ(Frame(iRow).value.vec.x, 0.5f) << iRow;
        EXPECT_FLOAT_EQ(Frame(iRow).value.vec.y, -0.5f) << iRow;
        EXPECT_FLOAT_EQ(Frame(iRow).value.vec.z, 3.0f) << iRow;
    }

    // Placed in the world, the element is projected through the view like any object.
    ui.DRAW_IN_WORLD_SPACE = 1;
    g_worldmgr.EnsureCurrentView();
    const SVec4 posExpected = g_worldmgr.PCurrentView()->ProjectToScreen(ui.m_xformRoot.row[3]);
    ResolveFrameRenderParams();
    EXPECT_FLOAT_EQ(Frame(RTWK_RadialBlurCenter).value.vec.x, posExpected.x);
    EXPECT_FLOAT_EQ(Frame(RTWK_RadialBlurCenter).value.vec.y, posExpected.y);
    block.SetOwner(nullptr, -1);
    g_sizeBackBuffer = sizeOld;
}

TEST(RenderParams, ApplyRowsTakesTheKindFromTheTable)
{
    CRenderParamBlock block;
    SRenderParamRow arow[4];
    arow[0].iRow = RTWK_Exposure;
    arow[0].kind = RPKIND_Bool;       // wrong kind in the data
    arow[0].mode = RTWEAKBLEND_Slerp; // not allowed for a float
    arow[0].value.fl = 2.0f;
    arow[0].fSet = 1;
    arow[1].iRow = kcRenderParamRow; // skipped
    arow[2].iRow = -1;
    arow[3].iRow = RTWK_DisableSMAA;
    arow[3].kind = RPKIND_Bool;
    arow[3].mode = RTWEAKBLEND_Lerp;
    arow[3].value.f = 1;
    arow[3].fSet = 1;
    block.ApplyRows(arow, 4);
    EXPECT_EQ(block.m_arow[RTWK_Exposure].kind, RPKIND_Float);
    EXPECT_EQ(block.m_arow[RTWK_Exposure].mode, RTWEAKBLEND_Lerp);
    EXPECT_EQ(block.m_arow[RTWK_Exposure].value.fl, 2.0f);
    EXPECT_EQ(block.m_arow[RTWK_DisableSMAA].mode, RTWEAKBLEND_Step);

    block.ResetRows(RPGROUP_Exposure, true);
    EXPECT_EQ(block.m_arow[RTWK_Exposure].value.fl, -8.0f);
    EXPECT_EQ(block.m_arow[RTWK_DisableSMAA].value.f, 1); // another group
    block.SetAllRowsSet(true);
    EXPECT_EQ(block.m_arow[RTWK_MidGrey].fSet, 1);
    EXPECT_EQ(block.m_arow[RTWK_WindTimeOverride].fSet, 0); // override rows keep their state
    block.ResetRows(-1, false);
    EXPECT_EQ(block.m_arow[RTWK_DisableSMAA].fSet, 0);
}

TEST(RenderParams, RowTableMatchesTheReflectedRowNames)
{
    const SEnumType *ptype = PEnumType(0);
    ASSERT_NE(ptype, nullptr);
    ASSERT_EQ(ptype->cValue, kcRenderParamRow);
    int acGroup[RPGROUP_Max] = {};
    for (int i = 0; i < kcRenderParamRow; ++i) {
        const char *psz = PszPlainValueName(ptype, i);
        ASSERT_NE(psz, nullptr) << i;
        EXPECT_STREQ(psz, CRenderParamBlock::s_adefault[i].pszName) << i;
        ++acGroup[CRenderParamBlock::s_adefault[i].group];
    }
    EXPECT_EQ(acGroup[RPGROUP_Wind], 20);
    EXPECT_EQ(acGroup[RPGROUP_Radial], 19);
    EXPECT_EQ(CRenderParamBlock::s_adefault[RTWK_CloudOffsetOverride].grfRow, kgrfRenderParamRowOverride);
}

TEST_F(RenderParamResolve, OverlayColorCompositesTheTwoOverlays)
{
    CRenderParamBlock block;
    block.m_arow[RTWK_OverlayColor].value.vec = {1, 0, 0, 0};
    block.m_arow[RTWK_OverlayColor].fSet = 1;
    SetFloat(block, RTWK_OverlayOpacity, 0.5f);
    block.m_arow[RTWK_OverlayColorNocturo].value.vec = {0, 0, 1, 0};
    block.m_arow[RTWK_OverlayColorNocturo].fSet = 1;
    SetFloat(block, RTWK_OverlayOpacityNocturo, 0.5f);
    block.SetWeight(1.0f);
    ResolveFrameRenderParams();
    const SVec4 color = ComputeFrameOverlayColor();
    // (0.25, 0, 0.5) over opacity 0.75
    EXPECT_NEAR(color.x, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(color.z, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(color.w, 0.75f, 1e-6f);
}

} // namespace
