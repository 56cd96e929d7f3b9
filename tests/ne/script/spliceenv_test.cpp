#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/script/oft.h"
#include "ne/script/slotheaps.h"
#include "ne/script/spliceenv.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "ne/skill/skillmanager.h"
#include "tests/ne/script/splicetest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

const uint8_t s_abCode[4] = {};

CLambda Closure(CSpliceEnv *penv)
{
    return CLambda{s_abCode, 0, penv};
}

// An environment that an object has given up: in the candidate list, held by its count.
CSpliceEnv *PCandidate()
{
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    penv->MoveToCandidates();
    return penv;
}

} // namespace

TEST(SpliceEnv, ClosureStoredInItsOwnEnvironmentDoesNotKeepItAlive)
{
    const int cLive = CSpliceEnvLive();
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    const CLambda lam = Closure(penv);
    penv->StoreValue(8, &lam, kVarkProc);
    EXPECT_EQ(penv->m_cRef, 1);
    penv->StoreValueInit(32, &lam, kVarkProc);
    EXPECT_EQ(penv->m_cRef, 1);
    penv->Release();
    EXPECT_EQ(CSpliceEnvLive(), cLive);
}

TEST(SpliceEnv, ReleasingTheLastReferenceReleasesTheParentChain)
{
    const int cLive = CSpliceEnvLive();
    CSpliceEnv *penvParent = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    CSpliceEnv *penvChild = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    penvChild->m_pParent = penvParent; // takes over the creation reference
    // A closure over the parent held by the child counts.
    const CLambda lam = Closure(penvParent);
    penvChild->StoreValue(8, &lam, kVarkProc);
    EXPECT_EQ(penvParent->m_cRef, 2);
    penvChild->Release();
    EXPECT_EQ(CSpliceEnvLive(), cLive);
}

TEST(SpliceEnv, CollectorFreesAClosureCycle)
{
    const int cLive = CSpliceEnvLive();
    CSpliceEnv *penvA = PCandidate();
    CSpliceEnv *penvB = PCandidate();
    const CLambda lamB = Closure(penvB), lamA = Closure(penvA);
    penvA->StoreValue(8, &lamB, kVarkProc);
    penvB->StoreValue(8, &lamA, kVarkProc);
    // A survivor reachable from a root stays.
    CSpliceEnv *penvRoot = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    CSpliceEnv *penvKept = PCandidate();
    const CLambda lamKept = Closure(penvKept);
    penvRoot->StoreValue(8, &lamKept, kVarkProc);
    penvKept->Release();
    penvA->Release();
    penvB->Release();
    EXPECT_EQ(CSpliceEnvLive(), cLive + 4);

    // Candidates of the current frame survive until the cursor passes them.
    SpliceCollect();
    EXPECT_EQ(CSpliceEnvLive(), cLive + 4);
    SpliceSweepCursorsReset();
    SpliceCollect();
    EXPECT_EQ(CSpliceEnvLive(), cLive + 2);
    penvRoot->Release();
    EXPECT_EQ(CSpliceEnvLive(), cLive);
}

TEST(SpliceEnv, FullHeapCollectsBeforeItGrows)
{
    CSpliceEnv *penvA = PCandidate();
    CSpliceEnv *penvB = PCandidate();
    const CLambda lamB = Closure(penvB), lamA = Closure(penvA);
    penvA->StoreValue(8, &lamB, kVarkProc);
    penvB->StoreValue(8, &lamA, kVarkProc);
    penvA->Release();
    penvB->Release();
    SpliceSweepCursorsReset();
    std::vector<CSpliceEnv *> arypenv;
    const int cSlot = g_slotheapSpliceEnv.m_cSlot;
    while (g_slotheapSpliceEnv.m_cSlotUsed < g_slotheapSpliceEnv.m_cSlot)
        arypenv.push_back(PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr));
    arypenv.push_back(PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr));
    EXPECT_EQ(g_slotheapSpliceEnv.m_cSlot, cSlot);
    for (CSpliceEnv *penv : arypenv)
        penv->Release();
}

TEST(SpliceEnv, ImageTimeCodesMaterialise)
{
    static const SSpliceMember s_amember[] = {{0, 0, -1, 0},
                                              {1, 8, kSpliceTypeSysTime, 1},
                                              {2, 12, kSpliceTypeSysTime, 2},
                                              {3, 16, kSpliceTypeSysTime, 3}};
    alignas(8) static uint8_t s_abImage[24] = {};
    const int32_t acode[] = {1, 0, 3};
    std::memcpy(s_abImage + 8, acode, sizeof(acode));
    SpliceClass cls;
    cls.m_amember = s_amember;
    cls.m_cmember = 4;
    cls.m_pbImage = s_abImage;
    cls.m_cbImage = sizeof(s_abImage);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 5000;
    CSpliceEnv *penv = PSpliceEnvNew(&cls, nullptr, nullptr);
    int32_t atick[3];
    std::memcpy(atick, penv->m_pbLocals + 8, sizeof(atick));
    EXPECT_EQ(atick[0], -14400);
    EXPECT_EQ(atick[1], 5000);
    EXPECT_EQ(atick[2], INT32_MAX);
    penv->Release();
}

namespace {

// Whether a record follows the collector's phase: marked by two collections in a row.
struct SMarkWatch
{
    uint8_t abMark[2];
    bool FFollowed() const { return (abMark[0] & 1) != (abMark[1] & 1); }
};

} // namespace

TEST(SpliceEnv, CollectorMarksTheOftRecordsOfLocalsStacksAndSkillManagers)
{
    COft *apoft[4];
    for (COft *&poft : apoft) {
        poft = COft::PNew();
        COft::AddRef(poft); // the test's
    }
    // 0: a local of a root environment; 1: a skill manager's options; 2: a thread's value
    // stack; 3: nothing else.
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    penv->StoreValue(8, &apoft[0], kVarkOft);
    auto *pmgr = new CSkillManager;
    pmgr->OptionsPush(apoft[1]);
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    ASSERT_TRUE(FSpliceStackEnsure(pthread, 8));
    uint8_t *pbSlot = pthread->m_stack.pbTop;
    std::memcpy(pbSlot, &apoft[2], sizeof(COft *));
    pthread->m_stack.pbTop += 8;
    pthread->m_stack.releaseList.SetKind(pbSlot, kVarkOft);
    COft::AddRef(apoft[2]);

    SMarkWatch awatch[4];
    for (int iPass = 0; iPass < 2; ++iPass) {
        SpliceCollect();
        for (int i = 0; i < 4; ++i)
            awatch[i].abMark[iPass] = apoft[i]->m_mark;
    }
    EXPECT_TRUE(awatch[0].FFollowed());
    EXPECT_TRUE(awatch[1].FFollowed());
    EXPECT_TRUE(awatch[2].FFollowed());
    EXPECT_FALSE(awatch[3].FFollowed());

    pthread->Release();
    delete pmgr;
    penv->Release();
    for (COft *poft : apoft) {
        EXPECT_EQ(poft->m_cRef, 1); // every holder let go
        COft::Release(poft);
    }
}

TEST(SpliceEnv, ProcOnAThreadStackKeepsItsEnvironment)
{
    CSpliceEnv *penv = PCandidate();
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    ASSERT_TRUE(FSpliceStackEnsure(pthread, kcbSpliceProc));
    uint8_t *pbSlot = pthread->m_stack.pbTop;
    const CLambda lam = Closure(penv); // the stack takes over the test's reference
    std::memcpy(pbSlot, &lam, sizeof(lam));
    pthread->m_stack.pbTop += kcbSpliceProc;
    pthread->m_stack.releaseList.SetKind(pbSlot, kVarkProc);
    SpliceSweepCursorsReset();
    SpliceCollect();
    EXPECT_FALSE(penv->FDead());
    EXPECT_NE(penv->m_pbLocals, nullptr); // not swept
    pthread->Release();
}
