#include "ne/cine/polycutplayer.h"
#include "ne/core/frameclock.h"
#include "ne/environ/noise.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/timeofday.h"
#include "ne/environ/wind.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Sets wind rows in the frame block, runs the tick's copy, and restores everything after.
struct WindTest : testing::Test
{
    CTimeOfDay todSaved = g_timeofday;
    STickClock clkSaved = g_frameclock.m_aclk[CLOCKK_Effects];

    WindTest()
    {
        g_renderParams.cActive = 0;
        ResolveFrameRenderParams(); // the defaults
        g_timeofday.m_wind = {};
        g_timeofday.m_windPrev = {};
    }
    ~WindTest() override
    {
        g_timeofday = todSaved;
        g_frameclock.m_aclk[CLOCKK_Effects] = clkSaved;
        ResolveFrameRenderParams();
    }

    static SRenderParamRow &Row(int iRow) { return g_renderParams.blockFrame.m_arow[iRow]; }
};

TEST_F(WindTest, GustsFollowAmplitudeDensityAndDirection)
{
    Row(RTWK_WindSpeed).value.fl = 300.0f;
    Row(RTWK_WindZVelocity).value.fl = 7.0f;
    Row(RTWK_WindDirection).value.vec = {3, 4, 9, 0};
    Row(RTWK_GustAmplitude).value.fl = 0.0f;
    g_timeofday.CopyWindParams();
    for (int i = 0; i < 20; ++i) {
        const SVec4 pos = {i * 731.0f, i * -377.0f, 10.0f, 1.0f};
        const SVec4 wind = ComputeWindAtPoint(pos);
        EXPECT_EQ(wind.x, 0.6f * 300.0f);
        EXPECT_EQ(wind.y, 0.8f * 300.0f);
        EXPECT_EQ(wind.z, 7.0f);
        EXPECT_EQ(wind.w, 0.0f);
    }

    Row(RTWK_WindDirection).value.vec = {0, 0, 1, 0}; // no horizontal part: along x
    g_timeofday.CopyWindParams();
    EXPECT_EQ(ComputeWindVector().x, 300.0f);
    EXPECT_EQ(ComputeWindVector().y, 0.0f);

    // The gust factor spans [0, 1] at density 1 and [0.5, 1] at density 2.
    Row(RTWK_GustAmplitude).value.fl = 1.0f;
    for (const float density : {1.0f, 2.0f}) {
        Row(RTWK_GustDensity).value.fl = density;
        g_timeofday.CopyWindParams();
        float gMin = 2.0f, gMax = -1.0f;
        for (int i = 0; i < 4000; ++i) {
            const SVec4 pos = {std::sin(i * 1.3f) * 9000.0f, std::cos(i * 0.7f) * 9000.0f, 0.0f, 1.0f};
            const float g = GustSpeedAtPoint(pos, 300.0f) / 300.0f - 1.0f;
            gMin = std::min(gMin, g);
            gMax = std::max(gMax, g);
        }
        EXPECT_GE(gMin, 1.0f - 1.0f / density) << density;
        EXPECT_LT(gMin, 1.0f - 1.0f / density + 0.3f) << density;
        EXPECT_LE(gMax, 1.0f) << density;
        EXPECT_GT(gMax, 0.8f) << density;
    }

    // A high-frequency term of -S at its worst never turns the wind around.
    Row(RTWK_GustMinimumHighFreq).value.fl = 0.0f;
    Row(RTWK_GustAmplitude).value.fl = 0.0f;
    g_timeofday.CopyWindParams();
    for (int i = 0; i < 500; ++i) {
        const SVec4 pos = {i * 1234.5f, i * -987.0f, 0.0f, 1.0f};
        EXPECT_GE(ComputeWindGustAtPoint(pos).x, 0.0f) << i;
    }
}

TEST_F(WindTest, PreviousFrameTwinsLagOneFrame)
{
    Row(RTWK_WindSpeed).value.fl = 500.0f;
    g_frameclock.m_aclk[CLOCKK_Effects].m_dt = 0.5f;
    g_timeofday.CopyWindParams();
    UpdateWind();
    const SVec4 pos = {1500.0f, -700.0f, 0.0f, 1.0f};
    const SVec4 windFirst = ComputeWindGustAtPoint(pos);
    const SVec4 windLowFirst = ComputeWindAtPoint(pos);
    g_timeofday.CopyWindParams();
    UpdateWind();
    const SVec4 windPrev = ComputePrevWindGustAtPoint(pos);
    EXPECT_EQ(windPrev.x, windFirst.x);
    EXPECT_EQ(windPrev.y, windFirst.y);
    EXPECT_EQ(ComputePrevWindAtPoint(pos).x, windLowFirst.x);
    EXPECT_NE(g_timeofday.m_wind.gustOffset[0], g_timeofday.m_windPrev.gustOffset[0]);
}

TEST_F(WindTest, ConstantsPublishThisFrameAndHandLastFrameOn)
{
    g_timeofday.m_windconstCur = {};
    Row(RTWK_WindSpeed).value.fl = 400.0f;
    Row(RTWK_WindDirection).value.vec = {0, -2, 5, 0};
    g_frameclock.m_aclk[CLOCKK_Effects].m_dt = 0.25f;
    g_timeofday.CopyWindParams();
    UpdateWind();
    const SWindConstants *pFirst = g_timeofday.m_pwindconstUploadCur;
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(g_timeofday.m_pwindconstUploadPrev, nullptr);
    EXPECT_NE(pFirst, g_timeofday.m_pwindconstUploadPrev);
    EXPECT_EQ(pFirst->aflVec[0][0], 0.0f); // horizontal direction only, normalised
    EXPECT_EQ(pFirst->aflVec[0][1], -1.0f);
    EXPECT_EQ(pFirst->aflVec[0][2], 400.0f);
    EXPECT_EQ(pFirst->aflVec[3][0], g_timeofday.m_wind.gustOffset[0]); // after this frame's scroll
    // The default high-frequency range 2500..7500 maps onto 0..1.
    EXPECT_FLOAT_EQ(2500.0f * pFirst->aflVec[4][0] + pFirst->aflVec[4][1], 0.0f);
    EXPECT_FLOAT_EQ(7500.0f * pFirst->aflVec[4][0] + pFirst->aflVec[4][1], 1.0f);
    EXPECT_EQ(pFirst->iSrvTexture, kiBuiltinTextureWind);
    const SWindConstants first = *pFirst;

    Row(RTWK_WindSpeed).value.fl = 900.0f;
    g_timeofday.CopyWindParams();
    UpdateWind();
    EXPECT_EQ(std::memcmp(g_timeofday.m_pwindconstUploadPrev, &first, sizeof(first)), 0);
    EXPECT_EQ(std::memcmp(&g_timeofday.m_windconstPrev, &first, sizeof(first)), 0);
    EXPECT_EQ(g_timeofday.m_pwindconstUploadCur->aflVec[0][2], 900.0f);
    EXPECT_EQ(std::memcmp(g_timeofday.m_pwindconstUploadCur, &g_timeofday.m_windconstCur, sizeof(first)), 0);
}

TEST_F(WindTest, CinematicOverrideRepeatsAndOffsetsWrap)
{
    Row(RTWK_WindSpeed).value.fl = 800.0f;
    Row(RTWK_WindTimeOverride).value.fl = 1.5f;
    Row(RTWK_WindTimeOverride).fSet = 1;
    Row(RTWK_GustOffsetOverride).value.vec = {1000.0f, 2000.0f, 0, 0};
    CPolycut polycut;
    g_pPolycutPlaying = &polycut;
    g_frameclock.m_aclk[CLOCKK_Effects].m_dt = 1.0f / 30.0f;
    auto play = [&] {
        g_timeofday.m_wind = {};
        g_timeofday.m_radGustPhase = 0.0f;
        polycut.m_tElapsed = 0.0f;
        for (int i = 0; i < 300; ++i) { // 10 s
            polycut.m_tElapsed += 1.0f / 30.0f;
            g_timeofday.CopyWindParams();
            UpdateWind();
        }
        return g_timeofday.m_wind;
    };
    const CTimeOfDay::SWindParams windA = play();
    const float radPhaseA = g_timeofday.m_radGustPhase;
    g_timeofday.m_wind.gustTime = 123.0f; // whatever ran between the playbacks
    const CTimeOfDay::SWindParams windB = play();
    EXPECT_EQ(g_timeofday.m_radGustPhase, radPhaseA);
    EXPECT_EQ(windB.gustTime, windA.gustTime);
    EXPECT_EQ(windB.gustOffset[0], windA.gustOffset[0]);
    EXPECT_EQ(windB.gustOffsetHighFreq[1], windA.gustOffsetHighFreq[1]);
    EXPECT_NEAR(radPhaseA, 1.5f + 800.0f * 10.0f / 6600.0f, 1e-4f);
    g_pPolycutPlaying = nullptr;

    // Free running, an offset past 47520000 x k steps back by that amount.
    Row(RTWK_WindTimeOverride).fSet = 0;
    g_timeofday.CopyWindParams();
    const float k = 1.0f / g_timeofday.m_wind.vecGustMapScale.x;
    g_timeofday.m_wind.gustOffset[0] = -47520000.0f * k - 0.5f;
    g_frameclock.m_aclk[CLOCKK_Effects].m_dt = 0.0f;
    UpdateWind();
    EXPECT_NEAR(g_timeofday.m_wind.gustOffset[0], -0.5f, 1e-2f);
}

} // namespace
