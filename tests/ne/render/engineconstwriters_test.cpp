#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/math/xform.h"
#include "ne/render/commandcontext.h"
#include "ne/render/effecttime.h"
#include "ne/render/engineconstwriters.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

float FlAt(const uint8_t *pb, uint32_t ib)
{
    float fl;
    std::memcpy(&fl, pb + ib, sizeof(fl));
    return fl;
}

SXform XformRamp(float base)
{
    SXform m;
    for (int i = 0; i < 4; ++i)
        m.row[i] = {base + 4 * i, base + 4 * i + 1, base + 4 * i + 2, base + 4 * i + 3};
    return m;
}

} // namespace

// A mask of 0 writes only the HDR UI scale; the first matrix is the view's transform as it
// stands with s = 0, and gains s x w in every row's z otherwise.
TEST(EngineConstWriters, ViewRecordMaskAndDepthOffset)
{
    CView view;
    view.m_mpVp = XformRamp(1.0f);
    view.m_mpWorldToClip = XformRamp(100.0f);
    CCommandContext ctx;
    SConstRecordRef rec = ConstRecordRef(&ctx, CONSTRECK_View);
    std::memset(rec.pb, 0xCD, 304);
    uint8_t abBefore[304];
    std::memcpy(abBefore, rec.pb, 304);
    ctx.m_aconstrec[CONSTRECK_View].fChanged = 0;
    EXPECT_TRUE(WriteViewConstants(&view, {0, 0, 0, 0}, true, 0, &ctx, rec));
    EXPECT_EQ(FlAt(rec.pb, 264), 1.0f);
    EXPECT_EQ(std::memcmp(rec.pb, abBefore, 264), 0);
    EXPECT_EQ(std::memcmp(rec.pb + 268, abBefore + 268, 304 - 268), 0);

    struct
    {
        float s;
        bool fOriginRelative;
        float base;
    } acase[] = {{0.0f, true, 1.0f}, {0.001f, true, 1.0f}, {0.0f, false, 100.0f}};
    for (const auto &c : acase) {
        WriteViewConstants(&view, {c.s, c.s, c.s, c.s}, c.fOriginRelative, 0x1, &ctx, rec);
        for (int r = 0; r < 4; ++r) {
            const float w = c.base + 4 * r + 3;
            EXPECT_EQ(FlAt(rec.pb, 16 * r + 0), c.base + 4 * r) << c.s;
            EXPECT_FLOAT_EQ(FlAt(rec.pb, 16 * r + 8), c.base + 4 * r + 2 + w * c.s) << c.s;
            EXPECT_EQ(FlAt(rec.pb, 16 * r + 12), w) << c.s;
        }
    }
}

// Compare-then-store: a repeated value is no change; a NaN scalar never counts as one, a NaN
// matrix lane always does.
TEST(EngineConstWriters, ChangedByteFollowsTheCompareRules)
{
    CCommandContext ctx;
    SConstRecordRef rec = ConstRecordRef(&ctx, CONSTRECK_Object);
    SConstRecord &r = ctx.m_aconstrec[CONSTRECK_Object];
    const SXform m = XformRamp(2.0f);
    r.fChanged = 0;
    EXPECT_TRUE(WriteObjectConstants(m, m, g_xformIdentity, 1, 2, 0x1, 0.0f, rec));
    EXPECT_EQ(r.fChanged, 1);
    r.fChanged = 0;
    EXPECT_FALSE(WriteObjectConstants(m, m, g_xformIdentity, 1, 2, 0x1, 0.0f, rec));
    EXPECT_EQ(r.fChanged, 0) << "the same transform twice";
    EXPECT_EQ(FlAt(rec.pb, 12), 0.0f) << "fourth column (0, 0, 0, 1)";
    EXPECT_EQ(FlAt(rec.pb, 60), 1.0f);

    const float flNan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(WriteObjectConstants(m, m, g_xformIdentity, 1, 2, 0x8, flNan, rec));
    EXPECT_EQ(r.fChanged, 0) << "a NaN scalar";
    SXform mNan = m;
    mNan.row[1].y = flNan;
    for (int i = 0; i < 2; ++i) {
        r.fChanged = 0;
        EXPECT_TRUE(WriteObjectConstants(mNan, m, g_xformIdentity, 1, 2, 0x1, 0.0f, rec)) << i;
        EXPECT_EQ(r.fChanged, 1) << i;
    }
    r.fChanged = 0;
    EXPECT_TRUE(WriteObjectConstants(m, m, g_xformIdentity, 7, 2, 0x20, 0.0f, rec));
    EXPECT_FALSE(WriteObjectConstants(m, m, g_xformIdentity, 7, 2, 0x20, 0.0f, rec));
}

// Full-screen triangle and quad texture coordinates by mode; a repeated write is no change.
TEST(EngineConstWriters, FullscreenGeometryByMode)
{
    CCommandContext ctx;
    SConstRecordRef rec = ConstRecordRef(&ctx, CONSTRECK_Fullscreen);
    const float aflUnit[4] = {0, 0, 1, 1};
    struct
    {
        int32_t mode;
        float auv[3][2];
    } atri[] = {{0, {{2, 0}, {0, 2}, {0, 0}}}, {1, {{2, 1}, {0, -1}, {0, 1}}}, {2, {{1, -1}, {-1, 1}, {1, 1}}}};
    for (const auto &c : atri) {
        WriteFullscreenTriangleConstants(rec, {5, 6, 7, 8}, aflUnit, -1.0f, 0.5f, c.mode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FlAt(rec.pb, 64 + 16 * i), c.auv[i][0]) << c.mode << " " << i;
            EXPECT_EQ(FlAt(rec.pb, 68 + 16 * i), c.auv[i][1]) << c.mode << " " << i;
            EXPECT_EQ(FlAt(rec.pb, 72 + 16 * i), 0.0f);
        }
        EXPECT_EQ(FlAt(rec.pb, 4), -1.0f);
        EXPECT_EQ(FlAt(rec.pb, 8), 0.5f);
        EXPECT_EQ(FlAt(rec.pb, 128), 5.0f);
        ctx.m_aconstrec[CONSTRECK_Fullscreen].fChanged = 0;
        EXPECT_FALSE(WriteFullscreenTriangleConstants(rec, {5, 6, 7, 8}, aflUnit, -1.0f, 0.5f, c.mode));
        EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_Fullscreen].fChanged, 0);
    }

    const float aflClip[4] = {-1, -1, 1, 1};
    const float aflTex[4] = {0.25f, 0.5f, 0.75f, 1.0f}; // ul, vt, ur, vb
    WriteRectQuadConstants(rec, {}, aflClip, aflTex, 0.0f, 2);
    const float auvSwapped[4][2] = {{0.5f, 0.25f}, {0.5f, 0.75f}, {1.0f, 0.25f}, {1.0f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FlAt(rec.pb, 64 + 16 * i), auvSwapped[i][0]) << i;
        EXPECT_EQ(FlAt(rec.pb, 68 + 16 * i), auvSwapped[i][1]) << i;
    }
    EXPECT_EQ(FlAt(rec.pb, 0), 1.0f);
    EXPECT_EQ(FlAt(rec.pb, 48 + 4), -1.0f);
}

// The view inverse record maps the rectangle's corners through the inverse transform.
TEST(EngineConstWriters, ViewInverseMapsTheRectangle)
{
    CView view;
    view.m_mpVp = g_xformIdentity;
    view.m_mpVp.row[0].x = 2.0f;
    view.m_mpVp.row[3] = {1, 2, 3, 1};
    CCommandContext ctx;
    SConstRecordRef rec = ConstRecordRef(&ctx, CONSTRECK_ViewInverse);
    const float aflRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    WriteViewInverseConstants(&view, aflRect, 0x7, rec);
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 0), 0.5f);
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 48), -0.5f);
    // Row 0 scaled by 2 / (x1 - x0) = 2, row 3 = -(x0 + x1) I0 + (y0 + y1) I1 + I3.
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 64), 1.0f);
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 64 + 48), -0.5f - 0.5f);
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 64 + 52), 1.0f - 2.0f);
    EXPECT_FLOAT_EQ(FlAt(rec.pb, 128 + 32), -0.5f) << "third row is I3 with w 0";
    EXPECT_EQ(FlAt(rec.pb, 128 + 44), 0.0f);
}

// Effect time runs from ten seconds before tick 0 and restarts at 0 past 10,000 seconds or when
// its clock runs backwards; the view record carries clocks 0 and 2.
TEST(EngineConstWriters, EffectTimeRestartsAndFeedsTheViewRecord)
{
    const STickClock aclkSaved[CLOCKK_Max] = {g_frameclock.m_aclk[0], g_frameclock.m_aclk[1], g_frameclock.m_aclk[2],
                                              g_frameclock.m_aclk[3], g_frameclock.m_aclk[4]};
    ResetEffectClocks();
    for (STickClock &clk : g_frameclock.m_aclk)
        clk.m_tick = 0;
    EXPECT_EQ(EffectTimeSeconds(), 10.0f);
    EXPECT_EQ(EffectTimeSecondsClock1(), 10.0f);
    EXPECT_EQ(EffectTimeSecondsClock4(), 10.0f);

    g_frameclock.m_aclk[CLOCKK_Game].m_tick = TICK_NEVER + TICKS_PER_SECOND * 10001;
    EXPECT_EQ(EffectTimeSeconds(), 0.0f) << "past 10,000 seconds";
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += 24;
    EXPECT_FLOAT_EQ(EffectTimeSeconds(), 24.0f / TICKS_PER_SECOND);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick -= 48;
    EXPECT_EQ(EffectTimeSeconds(), 0.0f) << "the clock ran backwards";

    g_frameclock.m_aclk[CLOCKK_Frame].m_tick = 1440;
    CView view;
    CCommandContext ctx;
    SConstRecordRef rec = ConstRecordRef(&ctx, CONSTRECK_View);
    WriteViewConstants(&view, {}, true, 0xC000, &ctx, rec);
    EXPECT_EQ(FlAt(rec.pb, 256), 11.0f);
    EXPECT_EQ(FlAt(rec.pb, 252), 0.0f);

    ResetEffectClocks();
    for (int k = 0; k < CLOCKK_Max; ++k)
        g_frameclock.m_aclk[k] = aclkSaved[k];
}
