#include "ne/damage/blackboard.h"
#include "ne/script/variant.h"
#include "tests/ne/mission/taskgraphfixture.h"

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

} // namespace

TEST_F(STaskGraphFixture, WholePathMatchWinsInABucket)
{
    Live("node m1\nnode m2\ninst x name=same node=m1\ninst y name=same node=m2\nentry x y\n");
    const STaskPath path2{{H("m2"), H("same")}, 2};
    const STaskPath path1{{H("m1"), H("same")}, 2};
    EXPECT_EQ(m_mgr.PTaskInstByPath(path2, nullptr, 2), m_mgr.m_apinst[1]);
    EXPECT_EQ(m_mgr.PTaskInstByPath(path1, nullptr, 2), m_mgr.m_apinst[0]);
    const STaskPath pathPrefix{{H("m2")}, 1};
    const STaskPath pathLeaf{{H("same")}, 1};
    EXPECT_EQ(m_mgr.PTaskInstByPath(pathLeaf, &pathPrefix, 2), m_mgr.m_apinst[1]);
    EXPECT_EQ(m_mgr.PTaskInstByPath(pathLeaf, nullptr, 2), nullptr);
    EXPECT_EQ(m_mgr.PTaskInstByPath(path2, nullptr, 3), nullptr);
    EXPECT_EQ(m_mgr.RunStateByPath(STaskPath{{H("m1")}, 1}), 1); // a node answers its phase
    EXPECT_EQ(m_mgr.RunStateByPath(STaskPath{{H("nowhere")}, 1}), -1);
}

TEST_F(STaskGraphFixture, PathsOfUnnamedInstancesHoldOnlyTheirNodes)
{
    Live("node outer\nnode inner parent=outer\ninst a node=inner unnamed\ninst b node=inner\n");
    EXPECT_EQ(m_mgr.PathOfInst(m_mgr.m_apinst[0]), (STaskPath{{H("outer"), H("inner")}, 2}));
    EXPECT_EQ(m_mgr.PathOfInst(I("b")), (STaskPath{{H("outer"), H("inner"), H("b")}, 3}));
}

TEST_F(STaskGraphFixture, TaskPathToTextNamesEveryHash)
{
    // The text comes from the process's one manager.
    Bind("node m\ninst known node=m\n");
    ASSERT_TRUE(PTaskGraphMgr()->Bind(m_graph.PImage(), m_graph.CbImage()));
    struct SCase
    {
        STaskPath path;
        const char *psz;
    };
    const SCase acase[] = {
        {STaskPath{{H("known"), ~0ull}, 2}, "known|Nil"},
        {STaskPath{{H("m"), H("unheard")}, 2}, "m|<invalid>"},
        {STaskPath{}, "<empty>"},
    };
    for (const SCase &c : acase) {
        char sz[128];
        TaskPathToText(c.path, sz, sizeof(sz));
        EXPECT_STREQ(sz, c.psz);
    }
    PTaskGraphMgr()->ResetTaskGraph();
}

TEST_F(STaskGraphFixture, FactChangeReturnsAnInstanceToUnavailableInOneCommit)
{
    Live("fact LEVEL int 1\ninst root\ninst r\nelem r rule int:LEVEL=1\nnext root r\nentry root\n");
    SetAndCommit("root", TGTS_Complete);
    ASSERT_EQ(S("r"), TGTS_Available);
    const uint64_t hashLevel = H("LEVEL");
    CVariant var;
    var.AssignInt(2);
    m_mgr.m_pbb->ValueSet(1, &hashLevel, var);
    const int cCommit = m_mgr.m_cCommit;
    m_mgr.m_atrace.clear();
    m_mgr.m_acause.clear();
    m_mgr.OnFactChanged(hashLevel);
    EXPECT_EQ(S("r"), TGTS_Unavailable);
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
    EXPECT_EQ(m_mgr.m_atrace, (std::vector<std::string>{"inst r 1>0"}));
    EXPECT_EQ(m_mgr.m_acause, (std::vector<uint64_t>{H("fact")}));
    EXPECT_EQ(m_mgr.m_causeCur, ~0ull); // restored once the commit is over
    m_mgr.OnFactChanged(H("UNRELATED"));
    EXPECT_EQ(m_mgr.m_cCommit, cCommit + 1);
}

TEST_F(STaskGraphFixture, NodeStatusFollowsOutcomesAndLocks)
{
    Live("inst start\nnode m\ninst first node=m\ninst act node=m outcome=0\ninst last node=m\n"
         "next start first\nnext first act\nnext act last\nentry start\n");
    const STaskNode *pnode = N("m");
    EXPECT_EQ(m_mgr.ComputeNodeStatus(pnode), MISSIONS_Unavailable);
    SetAndCommit("start", TGTS_Complete);
    EXPECT_EQ(m_mgr.ComputeNodeStatus(pnode), MISSIONS_Available);
    m_mgr.m_anodestate[pnode->m_i].m_aryiHold.Append(0);
    EXPECT_EQ(m_mgr.ComputeNodeStatus(pnode), MISSIONS_Locked);
    m_mgr.m_anodestate[pnode->m_i].m_aryiHold.m_c = 0;
    SetAndCommit("act", TGTS_Complete);
    EXPECT_EQ(m_mgr.ComputeNodeStatus(pnode), MISSIONS_Active);
    SetAndCommit("last", TGTS_Complete);
    EXPECT_EQ(m_mgr.ComputeNodeStatus(pnode), MISSIONS_Complete);
}

TEST_F(STaskGraphFixture, PathWalksStayLinearOnLatticesAndDeepChains)
{
    // A lattice of 40 diamonds has 2^40 paths from end to end; a chain of 20,000 would
    // overflow a recursive walk's stack.
    std::string str = "inst d0\nelem d0 auto\n";
    for (int i = 1; i <= 40; ++i) {
        for (const char *pszSide : {"l", "r", "d"})
            str += std::string("inst ") + pszSide + std::to_string(i) + "\nelem " + pszSide +
                   std::to_string(i) + " auto\n";
        str += "next d" + std::to_string(i - 1) + " l" + std::to_string(i) + " r" + std::to_string(i) + "\n";
        str += "next l" + std::to_string(i) + " d" + std::to_string(i) + "\nnext r" + std::to_string(i) +
               " d" + std::to_string(i) + "\n";
    }
    Live(str.c_str());
    CAry<int16_t> aryi;
    EXPECT_TRUE(m_mgr.FCollectPathTo(I("d0")->m_i, I("d40")->m_i, &aryi));
    EXPECT_EQ(aryi.C(), m_mgr.m_cinst);
    aryi.m_c = 0;
    EXPECT_TRUE(m_mgr.FCollectPathTo(I("l3")->m_i, I("d5")->m_i, &aryi));
    EXPECT_EQ(aryi.C(), 8); // l3 d3 l4 r4 d4 l5 r5 d5
    aryi.m_c = 0;
    EXPECT_FALSE(m_mgr.FCollectPathTo(I("l3")->m_i, I("r3")->m_i, &aryi));
    EXPECT_FALSE(m_mgr.FCollectPathTo(I("d5")->m_i, I("d3")->m_i, &aryi));
    EXPECT_EQ(aryi.C(), 0);
    // Every instance completes by itself, so the walk passes through the whole lattice and
    // finds no stop.
    CAry<int16_t> aryiStops;
    m_mgr.CollectNextStops(I("d0")->m_i, &aryiStops);
    EXPECT_EQ(aryiStops.C(), 0);
}

TEST_F(STaskGraphFixture, ProgressFractionCountsTheInstancesOnThePath)
{
    Live("inst a\ninst b\ninst c\ninst d\nnext a b\nnext b c\nnext c d\nentry a\n");
    SetAndCommit("b", TGTS_Complete);
    EXPECT_FLOAT_EQ(m_mgr.GetProgressFraction(0, 3, false, false), 0.5f);
    EXPECT_FLOAT_EQ(m_mgr.GetProgressFraction(0, 3, true, false), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m_mgr.GetProgressFraction(1, 1, false, false), 1.0f);
    EXPECT_FLOAT_EQ(m_mgr.GetProgressFraction(2, 2, false, false), 0.0f);
}

TEST_F(STaskGraphFixture, ElementInPredecessorsPrefersTheLargerIndex)
{
    Live("inst p0\ninst p1\ninst p2\ninst t\nelem p0 flag\nelem p2 flag\nnext p0 t\nnext p1 t\nnext p2 t\n");
    const STaskInst *pinstFound = nullptr;
    EXPECT_NE(m_mgr.PFindElemInPredecessors(I("t"), TASKELEMK_Flag, true, nullptr, &pinstFound), nullptr);
    EXPECT_EQ(pinstFound, I("p2"));
    EXPECT_EQ(m_mgr.PFindElemInPredecessors(I("t"), TASKELEMK_Flag, false, nullptr, &pinstFound), nullptr);
    EXPECT_EQ(pinstFound, nullptr);
}

TEST_F(STaskGraphFixture, BitIndicesComeFromTheNearestBitListWhateverTheRunStates)
{
    // t has no list of its own: its predecessor p2's list is the nearest; q's own list wins
    // over its predecessor's.
    Live("inst p1\ninst p2\ninst t\ninst q\nelem p1 bits ff\nelem p2 bits 0581\nelem q bits 02\n"
         "inst bare\nnext p1 t\nnext p2 t\nnext p2 q\n");
    CAry<uint8_t> aryb;
    aryb.Append(8); // already listed: not appended again
    m_mgr.ListBitIndices(I("t"), &aryb);
    ASSERT_EQ(aryb.C(), 4);
    EXPECT_EQ(aryb[0], 8);
    EXPECT_EQ(aryb[1], 0);
    EXPECT_EQ(aryb[2], 2);
    EXPECT_EQ(aryb[3], 15);
    aryb.m_c = 0;
    m_mgr.ListBitIndices(I("q"), &aryb);
    ASSERT_EQ(aryb.C(), 1);
    EXPECT_EQ(aryb[0], 1);
    // Without any list nothing is appended; a path naming no instance answers false.
    aryb.m_c = 0;
    m_mgr.ListBitIndices(I("bare"), &aryb);
    EXPECT_EQ(aryb.C(), 0);
    EXPECT_TRUE(m_mgr.ListBitIndicesByPath(STaskPath{{uint64_t(HashName("q"))}, 1}, &aryb));
    EXPECT_FALSE(m_mgr.ListBitIndicesByPath(STaskPath{{uint64_t(HashName("nowhere"))}, 1}, &aryb));
}
