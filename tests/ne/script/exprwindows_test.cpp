#include "ne/anim/animset.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/gadget/gadget.h"
#include "ne/gadget/gadgetmgr.h"
#include "ne/script/exprdialect1.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kwinkFreeFall = 0;    // windows of this kind count for every owner
constexpr int32_t kwinkTransition = 16; // "AnyAttack" transitions are layer windows of class 0

// A character with a gadget manager of two gadgets that both serve class-0 windows.
class AnimWindowConditions : public testing::Test
{
protected:
    AnimWindowConditions() : m_mgr(&m_animset)
    {
        m_step.m_pAnimSet = &m_animset;
        m_step.m_pgadgetmgr = &m_mgr;
        for (CGadget *pgadget : {&m_gadget1, &m_gadget2}) {
            pgadget->m_pstepOwner = &m_step;
            pgadget->m_agrfWindowClass[0] = 1u << 0;
            m_mgr.m_apgadget.push_back(pgadget);
        }
        m_gadget1.m_aiWindow = {1};
        m_gadget2.m_aiWindow = {2};
        m_tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = ktickNow;
    }
    ~AnimWindowConditions() override
    {
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = m_tickSaved;
        m_step.m_pAnimSet = nullptr;
    }

    // A transition window listed by gadget 1 (index 1) or gadget 2 (index 2).
    void AddAttackWindow(int32_t iWindow)
    {
        m_animset.m_awindowActive.push_back(
            {kwinkTransition, iWindow, nullptr, uint64_t(HashName("AnyAttack"))});
    }

    bool FEvaluate(CExprDialect1Ctx *pctx, const char *pszText)
    {
        CExprProgram prog;
        CStr strError;
        EXPECT_TRUE(pctx->FCompileText(0, CStr(pszText), &strError, &prog)) << strError.Psz();
        return pctx->Evaluate(prog);
    }

    static constexpr int32_t ktickNow = 100000;
    CAnimSet m_animset;
    CStep m_step;
    CGadgetManager m_mgr;
    CGadget m_gadget1;
    CGadget m_gadget2;
    int32_t m_tickSaved = 0;
};

TEST_F(AnimWindowConditions, ClassZeroWindowMustHoldForEveryServingGadget)
{
    AddAttackWindow(1);
    CExprDialect1Ctx ctx;
    ctx.SetSubjectFromHandle(&m_gadget1);
    EXPECT_FALSE(FEvaluate(&ctx, "AnyAttack")); // gadget 2 serves class 0 and lacks the window
    EXPECT_EQ(ctx.m_grfClassQueried, 1 << 0);

    AddAttackWindow(2);
    CExprDialect1Ctx ctxBoth;
    ctxBoth.SetSubjectFromHandle(&m_gadget1);
    EXPECT_TRUE(FEvaluate(&ctxBoth, "AnyAttack"));
}

TEST_F(AnimWindowConditions, LayerClassesZeroAndTwoTogetherAreFalse)
{
    AddAttackWindow(1);
    AddAttackWindow(2);
    CExprDialect1Ctx ctx;
    ctx.SetSubjectFromHandle(&m_gadget1);
    EXPECT_TRUE(FEvaluate(&ctx, "AnyAttack"));
    EXPECT_FALSE(FEvaluate(&ctx, "or(AnyAttack, AnyWalk)"));
}

TEST_F(AnimWindowConditions, StatusConditionRunsOnceAndNoGadgetIsFalse)
{
    m_step.m_astatus.push_back({4, TICK_NEVER});
    CExprDialect1Ctx ctx;
    ctx.SetSubjectFromHandle(&m_gadget1);
    EXPECT_TRUE(FEvaluate(&ctx, "SEK.Burning"));
    EXPECT_EQ(ctx.m_grfClassQueried, 0);

    CExprDialect1Ctx ctxUnbound;
    ctxUnbound.SetSubject(&m_step); // no bound gadget and no current gadget
    EXPECT_FALSE(FEvaluate(&ctxUnbound, "SEK.Burning"));
    EXPECT_FALSE(FEvaluate(&ctxUnbound, "true"));
}

TEST_F(AnimWindowConditions, WindowsAreOwnedBySlotGadgetOrTimedEntry)
{
    const SAnimClip *pclipOwn = reinterpret_cast<const SAnimClip *>(0x1000);
    const SAnimClip *pclipDriven = reinterpret_cast<const SAnimClip *>(0x2000);
    const SAnimClip *pclipCurrent = reinterpret_cast<const SAnimClip *>(0x3000);
    m_mgr.m_aslot.push_back({kanimslotOwn, nullptr, pclipOwn});
    m_mgr.m_aslot.push_back({kanimslotDriven2, &m_gadget2, pclipDriven});
    m_mgr.m_pgadgetCurrent = &m_gadget1;
    m_gadget1.m_pclipPlaying = pclipCurrent;
    m_mgr.m_atimed.push_back({42, ktickNow + 10, 1, {7}});
    for (const SAnimWindow &window : std::initializer_list<SAnimWindow>{
             {kwinkFreeFall, -1, pclipOwn, 1},
             {kwinkFreeFall, 2, pclipDriven, 2},
             {kwinkFreeFall, -1, pclipCurrent, 3},
             {kwinkFreeFall, 7, nullptr, 4},
             {kwinkFreeFall, 2, nullptr, 5},
             {kwinkFreeFall, -1, nullptr, 6},
         })
        m_animset.m_awindowActive.push_back(window);

    CExprDialect1Ctx ctx;
    ctx.SetSubject(&m_step);
    ASSERT_EQ(ctx.m_listSubject.c, 6);
    const SAnimWindowOwner aownerExpected[] = {
        SAnimWindowOwner::Make(&m_mgr, SAnimWindowOwner::kkindManager),
        SAnimWindowOwner::Make(&m_gadget2, SAnimWindowOwner::kkindGadget),
        SAnimWindowOwner::Make(&m_gadget1, SAnimWindowOwner::kkindCurrent),
        SAnimWindowOwner::Timed(42),
        SAnimWindowOwner::Make(&m_gadget2, SAnimWindowOwner::kkindGadget),
        {0},
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ctx.m_listSubject.aowner[i].u, aownerExpected[i].u) << i;
}

TEST_F(AnimWindowConditions, PredictsClassThreeWindowUntilItCloses)
{
    const uint64_t id = uint64_t(HashName("Fall"));
    m_mgr.m_aiWindow = {5};
    const struct
    {
        const char *pszName;
        int32_t tickEnd;
        int32_t tickEndExpected;
    } acase[] = {
        {"ClosesIn720", ktickNow + 720, ktickNow + 720},
        {"UnsetEnd", TICK_NEVER, INT_MAX},
    };
    for (const auto &c : acase) {
        m_animset.m_awindowScheduled = {{5, kwinkFreeFall, id, ktickNow - 500, c.tickEnd}};
        CExprDialect1Ctx ctx;
        ctx.SetSubjectObject(&m_step);
        CAry<SWindowInterval> aryInterval;
        ctx.PredictAnimWindowIntervals(kwinkFreeFall, id, nullptr, nullptr, 0, &aryInterval);
        ASSERT_EQ(aryInterval.C(), 1) << c.pszName;
        EXPECT_EQ(aryInterval[0].id, id);
        EXPECT_EQ(aryInterval[0].tickStart, ktickNow);
        EXPECT_EQ(aryInterval[0].tickEnd, c.tickEndExpected) << c.pszName;
        EXPECT_EQ(aryInterval[0].owner.u, SAnimWindowOwner::Make(&m_mgr, SAnimWindowOwner::kkindManager).u);
        EXPECT_EQ(ctx.m_listSubject.c, 0);
    }
}

TEST_F(AnimWindowConditions, PredictionGrowsPastSixtyFourOpenWindows)
{
    constexpr int32_t cextra = 70;
    SExtraAnimWindow aextra[cextra];
    for (int32_t i = 0; i < cextra; ++i)
        aextra[i] = {uint64_t(1000 + i), ktickNow, ktickNow + 100 + i, SAnimWindowOwner::Timed(i)};
    CExprDialect1Ctx ctx;
    ctx.SetSubjectObject(&m_step);
    CAry<SWindowInterval> aryInterval;
    ctx.PredictAnimWindowIntervals(kwinkFreeFall, ~0ull, nullptr, aextra, cextra, &aryInterval);
    ASSERT_EQ(aryInterval.C(), 1);
    EXPECT_EQ(aryInterval[0].tickStart, ktickNow);
    EXPECT_EQ(aryInterval[0].tickEnd, ktickNow + 100 + cextra - 1);
    EXPECT_EQ(ctx.m_listSubject.cMax, kcExprWindowMax);
}

} // namespace
