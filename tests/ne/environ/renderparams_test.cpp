#include "ne/environ/renderparams.h"

#include <cmath>
#include <gtest/gtest.h>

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

} // namespace
