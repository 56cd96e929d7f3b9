#include "ne/file/pack.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

TEST(PackPager, FlushDeferredDirtiesOnlyWhenPacksHadFailed)
{
    CPackPager pager;
    pager.FlushDeferred();
    EXPECT_EQ(pager.m_fDirty, 0);

    pager.AddFailed(0x1234);
    pager.AddFailed(0x1234);
    EXPECT_EQ(pager.m_aryhashFailed.C(), 1);
    pager.FlushDeferred();
    EXPECT_EQ(pager.m_fDirty, 1);
    EXPECT_TRUE(pager.m_aryhashFailed.FEmpty());
}

namespace {

// The global pager with its limits, emptied after each test with every pack it made.
class PackPagerPass : public ::testing::Test
{
protected:
    PackPagerPass() { g_packpagepools.InitBudget(); }
    ~PackPagerPass() override
    {
        for (CPackReq *preq : m_apreq) {
            CBasic *pbasic = preq;
            DropObjectRef(&pbasic);
        }
        g_packpager.ReleaseHeld();
        for (CPackTicket *pticket : g_packset.m_arypticket) {
            if (pticket)
                g_packset.RemoveTicket(pticket);
        }
        g_packset.m_arypticket.Free();
        g_packpager.m_grfBlock = g_packpager.m_grfKeepOnly = 0;
        g_packpager.m_fDirty = g_packpager.m_fForce = 0;
        EXPECT_EQ(g_packset.m_apack.C(), 0);
    }

    CPackReq *PReq(int32_t classReq, uint8_t mode, std::initializer_list<std::pair<uint64_t, int>> aentry)
    {
        CPackReq *preq = PPackReqNew(&g_packpager, classReq, 0.0f);
        for (const auto &entry : aentry)
            g_packpager.AddReqEntry(preq, entry.first, entry.second);
        g_packpager.SetReqState(preq, mode);
        g_packpager.InsertReq(preq);
        m_apreq.push_back(preq);
        return preq;
    }

    static CPackReqEntry *PNode(uint64_t hash)
    {
        auto it = g_packpager.m_mpnode.find(hash);
        return it == g_packpager.m_mpnode.end() ? nullptr : it->second;
    }
    static int32_t StateSteered(uint64_t hash)
    {
        CPackReqEntry *pnode = PNode(hash);
        return pnode && pnode->pticket ? pnode->pticket->m_stateRequested : -1;
    }

    std::vector<CPackReq *> m_apreq;
};

TEST_F(PackPagerPass, RequestsShareHeldPacksAndKeepOrder)
{
    CPackReq *preqA = PReq(1, 1, {{0x10, 9}});
    CPackReq *preqB = PReq(3, 1, {{0x10, 9}, {0x11, 9}});
    EXPECT_EQ(g_packpager.m_preqHead, preqB); // the higher class first
    g_packpager.Update();
    EXPECT_EQ(g_packpager.m_mpnode.size(), 2u);
    EXPECT_EQ(g_packpager.m_pnodeHead->entry.hashPack, 0x10u);
    EXPECT_EQ(StateSteered(0x10), kstatePackSpawned);
    EXPECT_EQ(PNode(0x10)->ppack->m_kind, 9);

    g_packpager.RemoveReq(preqB);
    g_packpager.Update();
    EXPECT_EQ(StateSteered(0x10), kstatePackSpawned); // still wanted by A
    EXPECT_EQ(StateSteered(0x11), kstatePackLoaded);  // unwanted, kept loaded
    EXPECT_EQ(g_packpager.AddReqEntry(preqA, 0x12, 36), -1);
    EXPECT_EQ(g_packpager.AddReqEntry(preqA, ~0ull, 9), -1);
    EXPECT_EQ(preqA->m_aryentry.C(), 1);
}

TEST_F(PackPagerPass, AllOrNothingRequestsRollBackWhenAKindIsFull)
{
    PReq(1, 0, {{0x20, 9}, {0x21, 31}, {0x22, 31}, {0x23, 31}});
    g_packpager.Update();
    EXPECT_TRUE(g_packpager.m_mpnode.empty());

    g_packpager.SetReqState(m_apreq[0], 1);
    g_packpager.Update();
    EXPECT_EQ(g_packpager.m_mpnode.size(), 2u); // kind 9's pack and the first of kind 31
    EXPECT_NE(PNode(0x21), nullptr);
    EXPECT_EQ(PNode(0x22), nullptr);
}

TEST_F(PackPagerPass, FullKindUnloadsTheLongestUnwantedPacksFirst)
{
    std::initializer_list<std::pair<uint64_t, int>> aentryOld = {
        {0x100, 24}, {0x101, 24}, {0x102, 24}, {0x103, 24}, {0x104, 24}, {0x105, 24},
        {0x106, 24}, {0x107, 24}, {0x108, 24}, {0x109, 24}, {0x10a, 24}};
    CPackReq *preqOld = PReq(1, 1, aentryOld);
    g_packpager.Update();
    ASSERT_EQ(g_packpager.m_mpnode.size(), 11u);
    g_packpager.RemoveReq(preqOld);
    PReq(1, 1, {{0x200, 24}, {0x201, 24}});
    g_packpager.Update();
    // The two nearest the tail unload; the rest stay loaded; the new ones wait for room.
    EXPECT_EQ(StateSteered(0x10a), kstatePackUnloaded);
    EXPECT_EQ(StateSteered(0x109), kstatePackUnloaded);
    for (uint64_t hash = 0x100; hash <= 0x108; ++hash)
        EXPECT_EQ(StateSteered(hash), kstatePackLoaded) << hash;
    EXPECT_EQ(PNode(0x200), nullptr);
}

TEST_F(PackPagerPass, BlockedKindsAreNeitherWantedNorKept)
{
    PReq(1, 1, {{0x300, 24}});
    g_packpager.Update();
    ASSERT_NE(PNode(0x300), nullptr);
    g_packpager.AcquireWantBits(uint64_t(1) << 24);
    EXPECT_EQ(g_packpager.m_fForce, 1);
    EXPECT_NE(g_packpager.m_grfKeepOnly & (uint64_t(1) << 24), 0u);
    g_packpager.Update();
    EXPECT_EQ(StateSteered(0x300), kstatePackUnloaded);
    g_packpager.ReleaseWantBits(uint64_t(1) << 24);
    EXPECT_EQ(g_packpager.m_grfBlock, 0u);
    EXPECT_EQ(g_packpager.m_grfKeepOnly, 0u);
    g_packpager.ReleaseWantBits(uint64_t(1) << 24); // unbalanced: no underflow
    EXPECT_EQ(g_packpager.m_acBlock[24], 0);
}

} // namespace
