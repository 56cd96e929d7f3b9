#include "ne/core/frameclock.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "tests/ne/script/splicetest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using splicetest::Assemble;

int s_cRuns = 0;
void (*s_pfnWait)(CSpliceThread *) = nullptr;

void ThunkWait(void *, void *, uint32_t)
{
    ++s_cRuns;
    s_pfnWait(PSpliceThreadCurrent());
}

// A thread that calls the wait native in a loop.
CSpliceThread *PWaitingThread(CSpliceAsmImage *pimage, void (*pfnWait)(CSpliceThread *))
{
    const SSpliceAsmThunk athunk[] = {{"wait", reinterpret_cast<const void *>(&ThunkWait)}};
    Assemble("again:\n gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &wait\n br yz=@again\n", pimage, athunk, 1);
    s_pfnWait = pfnWait;
    s_cRuns = 0;
    return splicetest::PRun(*pimage, nullptr, 0);
}

class SpliceWait : public testing::Test
{
protected:
    void SetUp() override
    {
        for (STickClock &clk : g_frameclock.m_aclk)
            clk = STickClock{0, 1.0f / 30, 0, 1};
    }
};

TEST_F(SpliceWait, NextFrameWakesOnTheNextGameTickOnce)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1000;
    CSpliceAsmImage image;
    CSpliceThread *pthread = PWaitingThread(&image, [](CSpliceThread *p) { p->WaitNextFrame(); });
    EXPECT_EQ(s_cRuns, 1);
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended);
    EXPECT_EQ(pthread->m_tickWake, 1001);
    ResumeSpliceThreadsTick();
    EXPECT_EQ(s_cRuns, 1);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1001;
    ResumeSpliceThreadsTick(); // waits again for 1002: met again in the walk, not resumed
    EXPECT_EQ(s_cRuns, 2);
    pthread->Abort();
    EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
    pthread->Release();
}

TEST_F(SpliceWait, ClockTickWaitsRoundHalfAheadOfTheTick)
{
    const struct
    {
        int32_t tick;
        int32_t tickWake;
    } acase[] = {{-100, -98}, {100, 101}, {INT32_MAX, INT32_MAX}};
    for (const auto &c : acase) {
        g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick = c.tick;
        CSpliceAsmImage image;
        CSpliceThread *pthread = PWaitingThread(&image, [](CSpliceThread *p) { p->WaitClock2Tick(); });
        EXPECT_EQ(pthread->m_tickWake, c.tickWake) << c.tick;
        pthread->Abort();
        pthread->Release();
    }
}

TEST_F(SpliceWait, ResumptionsOfOneThreadPerTickAreBounded)
{
    CSpliceAsmImage image;
    CSpliceThread *pthread = PWaitingThread(&image, [](CSpliceThread *p) { p->WaitNextTick(); });
    ResumeSpliceThreadsTick();
    const int cFirstTick = s_cRuns - 1;
    EXPECT_GT(cFirstTick, 1);
    EXPECT_LE(cFirstTick, 16);
    ResumeSpliceThreadsTick();
    EXPECT_EQ(s_cRuns - 1, 2 * cFirstTick);
    pthread->Abort();
    pthread->Release();
}

TEST_F(SpliceWait, NewThreadWithAWaitIsSuspendedWithoutRunning)
{
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    const int32_t id = pthread->m_id;
    pthread->WaitGameClockRuns();
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended);
    EXPECT_TRUE(FSpliceThreadIdLive(id));
    pthread->Abort();
    EXPECT_FALSE(FSpliceThreadIdLive(id));
    EXPECT_EQ(PSpliceThreadFromId(id), pthread); // resolvable until the last reference goes
    pthread->Release();
    EXPECT_EQ(PSpliceThreadFromId(id), nullptr);
    EXPECT_FALSE(FSpliceThreadIdLive(-1));
}

struct SVerifyCase
{
    const char *pszName;
    const char *pszCode;
    bool fOk;
};

class SpliceVerify : public testing::TestWithParam<SVerifyCase>
{
};

TEST_P(SpliceVerify, ChecksCodeFromData)
{
    CSpliceAsmImage image;
    std::string strError;
    ASSERT_TRUE(FSpliceAssemble(GetParam().pszCode, nullptr, 0, &image, &strError, true)) << strError;
    SSpliceVerifyLimits limits;
    limits.cbFrame = 64;
    limits.cbLocals = 32;
    size_t ib = 0;
    EXPECT_EQ(FSpliceVerify(image.PbCode(), image.Cb(), limits, &ib, &strError), GetParam().fOk) << strError;
}

const SVerifyCase s_acaseVerify[] = {
    {"Arithmetic", "reserve x=4\npushdata x=4 y=4\n.i32 1\npushdata x=4 y=4\n.i32 2\niadd\npop x=8\nfinish\n",
     true},
    {"BranchIntoCode", "top:\nnop\nbr yz=@top\n", true},
    {"BranchOutsideCode", "br yz=64\n", false},
    {"BranchIntoOperands", "ldlocal x=4 y=0\n.u32 0\nbr yz=-4\n", false},
    {"DistanceOutsideFrame", "pop x=128\n", false},
    {"MatrixOpOutsideFrame", "madd\n", false},
    {"FrameOpensRoom", "scopeframe\n.u64 0\n.u32 256\nmadd\nendscope\n", true},
    {"LocalInsideStorage", "ldlocal x=4 y=0\n.u32 28\n", true},
    {"LocalOutsideStorage", "ldlocal x=4 y=0\n.u32 30\n", false},
    {"ScopeLocalsBound", "scope yz=16\n.u64 0\npoplocal x=2 y=0\n.u32 16\n", false},
    {"OwnNeedsCountedKind", "own x=2\n", false},
    {"UnknownKind", "poplocal x=40 y=0\n.u32 0\n", false},
    {"ListLoopBranchIntoCode", "top:\nlistloop yz=@top\ncountloop x=1 yz=@top\n", true},
    {"ListLoopBranchOutsideCode", "listloop yz=64\n", false},
    {"CountLoopBranchOutsideCode", "countloop x=0 yz=-8\n", false},
    {"ListElementLocalOutsideStorage", "listelem yz=32\n", false},
    {"OftPairsOutsideFrame", "oftnew x=20\n", false},
    {"CutShort", "ldlocal x=4 y=0\n", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SpliceVerify, testing::ValuesIn(s_acaseVerify),
                         [](const testing::TestParamInfo<SVerifyCase> &info) {
                             return std::string(info.param.pszName);
                         });

} // namespace
