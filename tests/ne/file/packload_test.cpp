#include "ne/file/pack.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "tests/ne/file/packfixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int16_t kkindTest = 9;
constexpr int32_t kcidHooked = kcidLoData;

std::vector<std::string> *s_plog = nullptr;

void Log(const std::string &str)
{
    if (s_plog)
        s_plog->push_back(str);
}

// Records the load hooks of the hooked class and runs the ones it replaced.
SClassRecord s_classrecSaved;
void HookPostLoad(SLoadable *)
{
    Log("postload");
}
void HookActivate(SLoadable *)
{
    Log("activate");
}
void HookUnlink(SLoadable *pload)
{
    Log("unlink");
    s_classrecSaved.m_pmfnUnlink(pload);
}
void HookDeactivate(SLoadable *pload)
{
    Log("deactivate");
    s_classrecSaved.m_pmfnDeactivate(pload);
}

class CPackSignals : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        Log("signal " + std::to_string(signalNumber) + (pargs->ArgObject(0) ? " pack" : " none"));
    }
};

void OnState(CPack *ppack, int32_t stateOld, int32_t stateNew, void *)
{
    (void)ppack;
    Log("state " + std::to_string(stateOld) + "->" + std::to_string(stateNew));
}

// Loads packs from a mounted archive through tickets and the page-in loop.
class PackLoad : public ::testing::Test
{
protected:
    PackLoad()
    {
        qmtest::EnsurePackMemory();
        s_plog = &m_log;
        s_classrecSaved = g_aclassrec[kcidHooked];
        SClassRecord &rec = g_aclassrec[kcidHooked];
        rec.m_pmfnPostLoad = HookPostLoad;
        rec.m_pmfnActivate = HookActivate;
        rec.m_pmfnUnlink = HookUnlink;
        rec.m_pmfnDeactivate = HookDeactivate;
        m_listener.grfKind = ~0ull;
        m_listener.pfn = OnState;
        g_packset.AddListener(&m_listener);
        m_signals.Subscribe(176);
        m_signals.Subscribe(177);
        for (int i = 0; i < kcPagePool; ++i)
            m_acPageFree[i] = g_packpagepools.m_alistFree[i].cPage;
        m_cbLinkFree = g_packpagepools.m_linkheap.CbFree();
    }
    ~PackLoad() override
    {
        g_packset.RemoveListener(&m_listener);
        g_aclassrec[kcidHooked] = s_classrecSaved;
        s_plog = nullptr;
        g_packpagepools.RunDeferredReleases();
        for (int i = 0; i < kcPagePool; ++i)
            EXPECT_EQ(g_packpagepools.m_alistFree[i].cPage, m_acPageFree[i]) << "pool " << i;
        EXPECT_EQ(g_packpagepools.m_linkheap.CbFree(), m_cbLinkFree);
        EXPECT_EQ(g_packset.m_cTicketLive, 0);
    }

    // Asks for the state and waits for every ticket; the ticket's result.
    int32_t LoadTo(CPack *ppack, int32_t state)
    {
        CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, state, kusFaClockOrigin, 5);
        g_packset.PageInLoop(nullptr, 0);
        const int32_t result = pticket->m_result;
        ReleasePackTicket(&pticket);
        return result;
    }

    std::vector<std::string> m_log;
    SPackListener m_listener;
    CPackSignals m_signals;
    int32_t m_acPageFree[kcPagePool] = {};
    uint64_t m_cbLinkFree = 0;
};

TEST_F(PackLoad, PackLoadsSpawnsAndUnloadsGivingEverythingBack)
{
    qmtest::CMountedPacks packs(
        "gapack_test.tbarc",
        {{"testpack/alpha.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "alpha/set", kcidHooked))}});
    ASSERT_EQ(packs.m_status, 0);
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/alpha", 3);
    ASSERT_EQ(LoadTo(ppack, kstatePackSpawned), CPackTicket::kResultReached);
    EXPECT_EQ(ppack->m_state, 22);
    EXPECT_EQ(ppack->m_kind, kkindTest) << "the header's kind replaces the creator's";
    const std::vector<std::string> logLoad = {"state 0->2", "postload",   "postload",
                                              "activate",   "activate",   "state 2->3",
                                              "state 3->5", "state 5->6", "signal 176 pack"};
    EXPECT_EQ(m_log, logLoad);

    // The fix-ups and links took effect.
    ASSERT_NE(ppack->m_pObjectTable, nullptr);
    const SLoadable *pobj0 = reinterpret_cast<const SLoadable *>(ppack->m_pObjectTable[1]);
    EXPECT_EQ(pobj0->m_ppackOwner, ppack);
    EXPECT_EQ(pobj0->m_cid, kcidHooked);
    EXPECT_EQ(ppack->LookupIndexTableDirect(1), 6);
    EXPECT_EQ(ppack->LookupIndexTable(0), 1);
    EXPECT_EQ(ppack->LookupIndexTable(2), -1);
    const uint8_t *pbData = reinterpret_cast<const uint8_t *>(ppack->m_pObjectTable);
    int32_t cidUnknown;
    std::memcpy(&cidUnknown, pbData + qmtest::kibCidPlace, 4);
    EXPECT_EQ(cidUnknown, -1);
    EXPECT_EQ(ppack->m_pvSpawnSetRecord, pbData + qmtest::kibSpawnRecord);
    CPack *ppackInRecord;
    std::memcpy(&ppackInRecord, pbData + qmtest::kibSpawnRecord, 8);
    EXPECT_EQ(ppackInRecord, ppack);
    EXPECT_NE(PObjectDefinitionClass(ppack), nullptr);
    EXPECT_EQ(PPackEntryFind(&g_packset, nullptr, uint64_t(HashName("alpha/set"))),
              reinterpret_cast<const void *>(pbData + qmtest::kibNamedEntry));

    m_log.clear();
    ASSERT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    const std::vector<std::string> logUnload = {"state 6->4", "signal 177 pack", "state 4->3",
                                                "state 3->1", "unlink",          "unlink",
                                                "deactivate", "deactivate",      "state 1->0"};
    EXPECT_EQ(m_log, logUnload);
    EXPECT_EQ(ppack->m_state, 2);
    EXPECT_EQ(ppack->m_pObjectTable, nullptr);
    EXPECT_EQ(PPackEntryFind(&g_packset, nullptr, uint64_t(HashName("alpha/set"))), nullptr);
    const CPackHeader *pheader = PPackHeaderFind(ppack->m_hashName);
    ASSERT_NE(pheader, nullptr);
    EXPECT_EQ(pheader->cRef, 1) << "only the cache holds the header";
    g_packpagepools.RunDeferredReleases(); // the section memory waits for the next tick
    EXPECT_EQ(ppack->refcount, 1) << "the pack no longer pins itself";
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

} // namespace
