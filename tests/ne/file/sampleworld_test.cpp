#include "ne/coop/netsession.h"
#include "ne/file/pack.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicethread.h"
#include "tests/ne/file/packfixture.h"
#include "tests/ne/script/spliceplainclass.h"
#include "tools/sampleworld/sampleworld.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using sampleworld::g_asamplepack;

class CSignalCount : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        m_mpc[signalNumber]++;
        m_ppackLast = static_cast<CPack *>(pargs->ArgObject(0));
    }
    std::map<int32_t, int> m_mpc;
    CPack *m_ppackLast = nullptr;
};

// Each pack's internal state at its public state changes.
void OnState(CPack *ppack, int32_t, int32_t, void *pv)
{
    (*static_cast<std::map<CPack *, std::vector<int32_t>> *>(pv))[ppack].push_back(ppack->m_state);
}

// The code's result: runs it on a thread in an environment whose locals are free room.
int32_t RunCode(const uint8_t *pbCode)
{
    int32_t n = 0;
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlainOf<256>(), nullptr, nullptr);
    pthread->BeginCall(CLambda{pbCode, 0, penv}, 2, nullptr, nullptr, &n, 2);
    penv->Release();
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    pthread->Release();
    return n;
}

TEST(SampleWorld, LoadsSpawnsAndUnloadsEveryPackOfTheSampleWorld)
{
    qmtest::EnsurePackMemory();
    const std::string strFolder = qmtest::CleanArchiveFolder();
    std::string strError;
    ASSERT_TRUE(sampleworld::FWriteSampleWorld(strFolder, &strError)) << strError;
    CFaArchive *parchive = nullptr;
    ASSERT_EQ(g_famgr.MountArchive(&parchive, true, (strFolder + "/gapack_world.tbarc").c_str(), 0, -1,
                                   nullptr, nullptr),
              0);

    // The manifest names every pack with its ordinal.
    g_packset.LoadManifest("world");
    for (int i = 0; i < 10000 && g_packset.PollManifest() != kstateManifestIdle; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_NE(g_packset.m_pmanifest, nullptr);
    EXPECT_EQ(g_packset.m_pmanifest->m_aryhashSorted.C(), 5);
    EXPECT_EQ(FindHashInSortedTable(&g_packset, uint64_t(HashName("world/props"))), 4);

    qmtest::CHookLog hooklog;
    std::vector<std::string> &log = hooklog.m_log;
    std::map<CPack *, std::vector<int32_t>> mpstates;
    SPackListener listener;
    listener.grfKind = ~0ull;
    listener.pfn = OnState;
    listener.pvUser = &mpstates;
    g_packset.AddListener(&listener);
    CSignalCount signals;
    signals.Subscribe(176);
    signals.Subscribe(177);
    int32_t acPageFree[kcPagePool];
    for (int i = 0; i < kcPagePool; ++i)
        acPageFree[i] = g_packpagepools.m_alistFree[i].cPage;
    const uint64_t cbLinkFree = g_packpagepools.m_linkheap.CbFree();

    std::vector<CPack *> apack;
    std::vector<CPackTicket *> aticket;
    for (const auto &sample : g_asamplepack) {
        apack.push_back(PPackFindOrCreate(&g_packset, sample.pszName, sample.kind));
        aticket.push_back(PPackTicketNew(&g_packset, apack.back(), kstatePackSpawned, kusFaClockOrigin, 5));
    }
    CPack *ppackMissing = PPackFindOrCreate(&g_packset, "world/missing", 9);
    CPackTicket *pticketMissing =
        PPackTicketNew(&g_packset, ppackMissing, kstatePackLoaded, kusFaClockOrigin, 5);
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_EQ(pticketMissing->m_result, 3);
    ReleasePackTicket(&pticketMissing);
    for (size_t i = 0; i < apack.size(); ++i) {
        EXPECT_EQ(aticket[i]->m_result, CPackTicket::kResultReached) << g_asamplepack[i].pszName;
        ReleasePackTicket(&aticket[i]);
        EXPECT_EQ(mpstates[apack[i]], (std::vector<int32_t>{3, 17, 18, 22})) << g_asamplepack[i].pszName;
        EXPECT_EQ(apack[i]->m_iManifest, int16_t(i + 1));
        // The session layer heard of every step, by ordinal.
        EXPECT_EQ(g_netsession.PackStateOfOrdinal(i + 1), kstatePackSpawned) << g_asamplepack[i].pszName;
    }
    CPack *ppackSpawning = apack[sampleworld::kiSamplePackSpawning];
    EXPECT_EQ(signals.m_mpc[176], 1);
    EXPECT_EQ(signals.m_ppackLast, ppackSpawning);
    EXPECT_NE(PObjectDefinitionClass(ppackSpawning), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "postload"), 10);
    EXPECT_EQ(std::count(log.begin(), log.end(), "activate"), 10);

    // The linked code calls its native.
    const uint8_t *pbCode =
        static_cast<const uint8_t *>(ppackSpawning->PvOffset(sampleworld::kibCode, 4, nullptr));
    ASSERT_NE(pbCode, nullptr);
    EXPECT_EQ(RunCode(pbCode), sampleworld::knSampleCodeResult);

    log.clear();
    mpstates.clear();
    for (CPack *ppack : apack)
        aticket.push_back(PPackTicketNew(&g_packset, ppack, kstatePackUnloaded, kusFaClockOrigin, 5));
    g_packset.PageInLoop(nullptr, 0);
    g_packpagepools.RunDeferredReleases();
    for (size_t i = 0; i < apack.size(); ++i) {
        CPackTicket *pticket = aticket[apack.size() + i];
        EXPECT_EQ(pticket->m_result, CPackTicket::kResultReached);
        ReleasePackTicket(&pticket);
        EXPECT_EQ(mpstates[apack[i]], (std::vector<int32_t>{21, 17, 14, 2})) << g_asamplepack[i].pszName;
        EXPECT_EQ(PPackHeaderFind(apack[i]->m_hashName)->cRef, 1);
        EXPECT_EQ(apack[i]->refcount, 1);
        EXPECT_EQ(g_netsession.PackStateOfOrdinal(int(i + 1)), kstatePackUnloaded);
    }
    EXPECT_EQ(signals.m_mpc[177], 1);
    const std::vector<std::string> logFirstUnload = {"unlink", "unlink", "deactivate", "deactivate"};
    ASSERT_EQ(log.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4), logFirstUnload);
    for (int i = 0; i < kcPagePool; ++i)
        EXPECT_EQ(g_packpagepools.m_alistFree[i].cPage, acPageFree[i]) << "pool " << i;
    EXPECT_EQ(g_packpagepools.m_linkheap.CbFree(), cbLinkFree);

    g_packset.RemoveListener(&listener);
    // A manifest set while packs exist tells the session of each of them.
    g_netsession.m_astatePackByOrdinal.clear();
    g_packset.LoadManifest("world");
    for (int i = 0; i < 10000 && g_packset.PollManifest() != kstateManifestIdle; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(g_netsession.PackStateOfOrdinal(1), kstatePackUnloaded);
    EXPECT_EQ(g_netsession.PackStateOfOrdinal(0), -1);
    EXPECT_EQ(g_netsession.PackStateOfOrdinal(9), -1);
    for (CPack *ppack : apack) {
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }
    CBasic *pbasic = ppackMissing;
    DropObjectRef(&pbasic);
    g_packset.SetManifest(nullptr);
    ReleaseUnderOwnerLock(parchive);
}

} // namespace
