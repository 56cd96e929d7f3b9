#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int8_t kstateDespawningForTest = 4;

// A pack held by the test for the test's length.
class PackTickets : public ::testing::Test
{
protected:
    PackTickets()
    {
        m_ppack = new CPack(0x7777, 3);
        m_ppack->refcount = 1;
    }
    ~PackTickets() override
    {
        for (CPackTicket *pticket : g_packset.m_arypticket) {
            if (pticket)
                g_packset.RemoveTicket(pticket);
        }
        g_packset.m_arypticket.Free();
        g_packset.m_cAbandon = 0;
        EXPECT_EQ(g_packset.m_cTicketLive, 0);
        EXPECT_EQ(m_ppack->refcount, 1);
        delete m_ppack;
    }
    CPack *m_ppack;
};

void RecordDone(CPackTicket *pticket, void *pvUser)
{
    static_cast<std::vector<int32_t> *>(pvUser)->push_back(pticket->m_result);
}

TEST_F(PackTickets, NewTicketsAreListedAndHoldTheirPack)
{
    CPackTicket *pticket = PPackTicketNew(&g_packset, m_ppack, 6, 1000, 9);
    ASSERT_NE(pticket, nullptr);
    EXPECT_EQ(pticket->refcount, 2); // the caller's and the set's
    EXPECT_EQ(m_ppack->refcount, 2);
    EXPECT_EQ(g_packset.m_cTicketLive, 1);
    EXPECT_EQ(g_packset.m_arypticket[pticket->m_index], pticket);
    EXPECT_EQ(pticket->m_stateTarget, 6);
    EXPECT_EQ(pticket->m_result, CPackTicket::kResultPending);
    EXPECT_FALSE(pticket->m_fAbandon);
    g_packset.RemoveTicket(pticket);
    EXPECT_EQ(pticket->m_index, -1);
    EXPECT_EQ(g_packset.m_cTicketLive, 0);
    ReleasePackTicket(&pticket);
    EXPECT_EQ(pticket, nullptr);
    EXPECT_EQ(m_ppack->refcount, 1);

    // While the set abandons, only unload requests are taken at their word.
    g_packset.m_cAbandon = 1;
    CPackTicket *pticketLoad = PPackTicketNew(&g_packset, m_ppack, 3, 0, 5);
    CPackTicket *pticketUnload = PPackTicketNew(&g_packset, m_ppack, 0, 0, 5);
    EXPECT_TRUE(pticketLoad->m_fAbandon);
    EXPECT_FALSE(pticketUnload->m_fAbandon);
    EXPECT_FALSE(pticketLoad->FRetarget(6));
    ReleasePackTicket(&pticketLoad);
    ReleasePackTicket(&pticketUnload);
}

TEST_F(PackTickets, CallbacksRunOnceAndRetargetingStopsAtTheResult)
{
    std::vector<int32_t> aresult;
    CPackTicket *pticket = PPackTicketNew(&g_packset, m_ppack, 3, 0, 5);
    pticket->SetCallback(&RecordDone, &aresult);
    EXPECT_TRUE(aresult.empty());

    // The active ticket of a failed pack may only turn back to unloaded.
    m_ppack->m_pticketActive = pticket;
    m_ppack->m_err = 4;
    EXPECT_FALSE(pticket->FRetarget(6));
    EXPECT_TRUE(pticket->FRetarget(0));
    EXPECT_EQ(pticket->m_stateRequested, 0);
    m_ppack->m_pticketActive = nullptr;
    m_ppack->m_err = 0;

    pticket->m_result = CPackTicket::kResultReached;
    EXPECT_FALSE(pticket->FRetarget(3));
    pticket->m_pfnDone = nullptr;
    pticket->SetCallback(&RecordDone, &aresult); // a result already: called at once
    EXPECT_EQ(aresult, std::vector<int32_t>{0});
    EXPECT_EQ(pticket->m_pfnDone, nullptr);
    g_packset.RemoveTicket(pticket);
    ReleasePackTicket(&pticket);
}

TEST_F(PackTickets, DeadlineCallbackRefreshesTheDeadline)
{
    auto pfn = [](CPackTicket *, int64_t usNow, void *, int64_t *pusDeadline, int32_t *ppriority) {
        *pusDeadline = usNow + 5;
        *ppriority = 8;
    };
    CPackTicket *pticket = PPackTicketNewFor(&g_packset, m_ppack, 3, pfn, nullptr);
    EXPECT_EQ(pticket->m_usDeadline, -1);
    EXPECT_EQ(pticket->m_priority, 5);
    int64_t usDeadline;
    int32_t priority;
    pticket->QueryDeadline(100, &usDeadline, &priority);
    EXPECT_EQ(usDeadline, 105);
    EXPECT_EQ(priority, 8);
    ReleasePackTicket(&pticket);
}

struct SJournal
{
    std::vector<std::string> aevent;
    SPackListener *plistenerToRemove = nullptr;
};

TEST_F(PackTickets, ListenersHearTheirKindsAndMayLeaveDuringANotice)
{
    SJournal journal;
    SPackListener alistener[3];
    for (int i = 0; i < 3; ++i) {
        alistener[i].grfKind = i == 1 ? (1ull << 12) : (1ull << 3);
        alistener[i].pvUser = &journal;
        alistener[i].pfn = [](CPack *, int32_t stateOld, int32_t stateNew, void *pvUser) {
            auto *pjournal = static_cast<SJournal *>(pvUser);
            pjournal->aevent.push_back(std::to_string(stateOld) + ">" + std::to_string(stateNew));
            if (pjournal->plistenerToRemove) {
                g_packset.RemoveListener(pjournal->plistenerToRemove);
                pjournal->plistenerToRemove = nullptr;
            }
        };
        g_packset.AddListener(&alistener[i]);
    }
    journal.plistenerToRemove = &alistener[2]; // the first listener removes the last one
    const int32_t cSpawned = g_packset.m_acSpawned[3];
    g_packset.NotifyStateChange(m_ppack, 3, 5);
    EXPECT_EQ(journal.aevent, std::vector<std::string>{"3>5"}); // b hears kind 12 only, c left
    EXPECT_EQ(g_packset.m_acSpawned[3], cSpawned + 1);
    g_packset.NotifyStateChange(m_ppack, 6, 4);
    EXPECT_EQ(g_packset.m_acSpawned[3], cSpawned + 1);
    g_packset.NotifyStateChange(m_ppack, 4, 2);
    EXPECT_EQ(g_packset.m_acSpawned[3], cSpawned);
    for (SPackListener &listener : alistener)
        g_packset.RemoveListener(&listener);
    EXPECT_EQ(g_packset.m_plistenerHead, nullptr);
}

TEST_F(PackTickets, IndexTableLookupsStayInsideTheirMaps)
{
    int32_t an[] = {3, 2, 10, 11, 12, 1, 0};
    EXPECT_EQ(m_ppack->LookupIndexTableDirect(0), -1); // no table
    m_ppack->m_pnIndexTable = an;
    struct SCase
    {
        int32_t i;
        int32_t nDirect;
        int32_t nReverse;
    };
    const SCase acase[] = {{0, 10, 1}, {1, 11, 0}, {2, 12, -1}, {3, -1, -1}, {-1, -1, -1}};
    for (const SCase &c : acase) {
        EXPECT_EQ(m_ppack->LookupIndexTableDirect(c.i), c.nDirect) << c.i;
        EXPECT_EQ(m_ppack->LookupIndexTable(c.i), c.nReverse) << c.i;
    }
    m_ppack->m_pnIndexTable = nullptr;
}

TEST(PackEntry, OwnEntryWhenSpawnedElseTheBestRankedSpawnedPack)
{
    CPack *ppackWorld = new CPack(0x101, 3); // rank 5
    CPack *ppackRes = new CPack(0x102, 23);  // rank 1
    CPack *ppackCore = new CPack(0x103, 2);  // never wins
    SPackNamedEntry aentry[3] = {{42, ppackWorld}, {42, ppackRes}, {42, ppackCore}};
    for (SPackNamedEntry &entry : aentry)
        g_packset.RegisterEntry(&entry);
    for (CPack *ppack : {ppackWorld, ppackRes, ppackCore})
        ppack->m_statePublic = kstatePackSpawned;

    EXPECT_EQ(PPackEntryFind(&g_packset, nullptr, 42), &aentry[1]);
    EXPECT_EQ(PPackEntryFind(&g_packset, ppackWorld, 42), &aentry[0]);
    EXPECT_EQ(PPackEntryFind(&g_packset, nullptr, 43), nullptr);
    ppackWorld->m_statePublic = kstateDespawningForTest;
    EXPECT_EQ(PPackEntryFind(&g_packset, ppackWorld, 42), nullptr); // its own, not spawned
    ppackWorld->m_statePublic = kstatePackSpawning;
    g_packset.m_ppackCurrent = ppackWorld;
    EXPECT_EQ(PPackEntryFind(&g_packset, ppackWorld, 42), &aentry[0]); // being stepped
    g_packset.m_ppackCurrent = nullptr;
    ppackRes->m_statePublic = kstatePackLoaded;
    EXPECT_EQ(PPackEntryFind(&g_packset, nullptr, 42), nullptr); // only the rankless one is spawned

    for (SPackNamedEntry &entry : aentry)
        g_packset.UnregisterEntry(&entry);
    EXPECT_TRUE(g_packset.m_mmentry.empty());
    delete ppackWorld;
    delete ppackRes;
    delete ppackCore;
}

} // namespace
