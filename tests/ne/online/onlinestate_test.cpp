#include "ne/online/matchmaker.h"
#include "ne/online/onlinestate.h"
#include "ne/online/telemetry.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(WqOnlineState, StaticValuesAnswerFalse)
{
    const SWqOnlineState &state = g_wqOnlineState;
    EXPECT_FALSE(state.FIsValid());
    EXPECT_FALSE(state.FIsActive());
    EXPECT_EQ(state.m_atick[0], -14400);
    EXPECT_EQ(state.m_id0, ~uint64_t(0));
    EXPECT_TRUE(state.m_fStarting);
    ASSERT_EQ(state.m_cStamp, 2);
    EXPECT_EQ(state.m_astamp[0].kind, 0);
    EXPECT_EQ(state.m_astamp[1].kind, 1);
    EXPECT_EQ(state.m_astamp[1].id, -1);
    EXPECT_EQ(state.m_astamp[1].tick, -14400);
}

TEST(WqOnlineState, ActiveStates)
{
    SWqOnlineState state;
    for (int32_t s = -1; s <= 9; ++s) {
        state.m_state = s;
        state.m_fStop = false;
        EXPECT_EQ(state.FIsActive(), s == 1 || s == 2 || s == 8) << s;
        state.m_fStop = true;
        EXPECT_FALSE(state.FIsActive()) << s;
    }
}

TEST(WqOnlineState, ResetChangesOnlyIdentifiers)
{
    SWqOnlineState state;
    state.m_state = 3;
    state.m_fPending = true;
    const bool fValid = state.FIsValid();
    state.Reset();
    EXPECT_EQ(state.FIsValid(), fValid);
    EXPECT_EQ(state.m_state, 3);
    EXPECT_TRUE(state.m_fPending);
    EXPECT_EQ(state.m_id0, 0xff2d0427e5763632u);
    EXPECT_EQ(state.m_id1, 0xb6d2d6077f617457u);
    EXPECT_EQ(state.m_idx0, 0);
    EXPECT_EQ(state.m_idx1, 0);
    EXPECT_EQ(state.m_idx2, -1);
    EXPECT_EQ(state.m_aid[3], ~uint64_t(0));
}

struct SMatchmakerTelemetry : testing::Test
{
    SMatchmakerTelemetry()
    {
        g_telemetry.m_fEnabled = true;
        g_telemetry.m_cNamedEvent = 0;
    }
    ~SMatchmakerTelemetry() override
    {
        g_telemetry.m_fEnabled = false;
        g_telemetry.m_cNamedEvent = 0;
    }
};

TEST_F(SMatchmakerTelemetry, TokenCopiedWholeWithoutTerminatorOrRefused)
{
    char ach[8];
    std::memset(ach, '#', sizeof(ach));
    EXPECT_EQ(CopyStorefrontTokenText("abcdefgh", ach, 8), 8);
    EXPECT_EQ(std::memcmp(ach, "abcdefgh", 8), 0);
    std::memset(ach, '#', sizeof(ach));
    EXPECT_EQ(CopyStorefrontTokenText("abc", ach, 8), 3);
    EXPECT_EQ(ach[3], '#');

    EXPECT_EQ(CopyStorefrontTokenText("abcdefghi", ach, 8), -1);
    EXPECT_EQ(ach[3], '#'); // never truncated
    EXPECT_EQ(CopyStorefrontTokenText("", ach, 8), -1);
    EXPECT_EQ(CopyStorefrontTokenText(nullptr, ach, 8), -1);
    ASSERT_EQ(g_telemetry.m_cNamedEvent, 3);
    EXPECT_STREQ(g_telemetry.m_anamedevent[0].strWord.Psz(), "overflow");
    EXPECT_EQ(g_telemetry.m_anamedevent[0].n, 9);
    EXPECT_STREQ(g_telemetry.m_anamedevent[1].strWord.Psz(), "empty");
    EXPECT_EQ(g_telemetry.m_anamedevent[1].n, 0);
}

TEST_F(SMatchmakerTelemetry, WithoutStorefrontTheConnectionFailsWithError10)
{
    char ach[16];
    EXPECT_EQ(g_matchmaker.CopyStorefrontToken(ach, 16), -1);
    EXPECT_STREQ(g_telemetry.m_anamedevent[0].strWord.Psz(), "empty");

    g_localPlatformIdentity.platk = kplatkSteam;
    uint8_t ab[64];
    int32_t cbUsed = 0;
    CMatchConnection conn(&g_matchmaker);
    EXPECT_FALSE(conn.FBuildIdentityMessage(ab, sizeof(ab), &cbUsed));
    EXPECT_EQ(conn.m_err, 10);
    EXPECT_EQ(ab[0], kplatkSteam); // the identity went in before the token was asked for
    g_localPlatformIdentity = {};
}

// A matchmaker whose storefront hands out a token.
struct CMatchmakerWithToken : CMatchmaker
{
    int32_t CopyStorefrontToken(char *pch, int32_t cch) override
    {
        return CopyStorefrontTokenText("tok", pch, cch);
    }
};

TEST(Matchmaker, IdentityMessageCarriesIdentityAndToken)
{
    CMatchmakerWithToken matchmaker;
    g_localPlatformIdentity.platk = kplatkStorefront2;
    std::memcpy(g_localPlatformIdentity.abAccountId, "account", 7);
    uint8_t ab[64] = {};
    int32_t cbUsed = 0;
    ASSERT_TRUE(matchmaker.m_conn.FBuildIdentityMessage(ab, sizeof(ab), &cbUsed));
    EXPECT_EQ(cbUsed, 2 + 32 + 3);
    EXPECT_EQ(ab[0], kplatkStorefront2);
    EXPECT_EQ(std::memcmp(ab + 2, "account", 7), 0);
    EXPECT_EQ(std::memcmp(ab + 34, "tok", 3), 0);
    g_localPlatformIdentity = {};
}

TEST(Matchmaker, BuiltBeforeMainWithItsDefaults)
{
    const CMatchmaker &mm = g_matchmaker;
    EXPECT_EQ(mm.m_conn.m_powner, &g_matchmaker);
    EXPECT_EQ(mm.m_tNext, -14400);
    EXPECT_EQ(mm.m_request.hashLevel, 0u);
    EXPECT_STREQ(mm.m_thread.params.name, "MatchDnsResolve");
    EXPECT_EQ(mm.m_thread.params.stackSize, 0x4000u);
    EXPECT_STREQ(mm.m_str.Psz(), "");
    EXPECT_EQ(mm.m_idNone, ~uint64_t(0));
    EXPECT_EQ(mm.m_addrSelf.platk, 0xffff);
    EXPECT_EQ(mm.m_nOne, 1);
    EXPECT_EQ(mm.m_status, -1);
    EXPECT_EQ(mm.m_aaddr[7].platk, 0xffff);
    EXPECT_EQ(mm.m_amember[9].id, -1);
    EXPECT_EQ(mm.m_amember[9].slot, 255);
    EXPECT_EQ(mm.m_phase, -1);
    EXPECT_EQ(mm.m_hashResult, ~uint64_t(0));
    EXPECT_EQ(mm.m_tEnd, -14400);
    EXPECT_EQ(g_matchmaker.PLocalIdentity(5), &g_localPlatformIdentity);
}

TEST(Matchmaker, OnlineConfigFloatDefaultsTo30)
{
    EXPECT_EQ(g_matchmaker.OnlineConfigFloat(0), 30.0f);
}

} // namespace
