#include "ne/anim/clipstack.h"
#include "ne/anim/slotheaps.h"
#include "ne/converse/conversepacks.h"
#include "ne/file/pack.h"
#include "ne/file/pack_state.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/object/objectgroup.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/nametable.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicecallsite.h"
#include "tests/ne/file/packfixture.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int16_t kkindTest = 9;
constexpr int32_t kcidHooked = kcidLoData;

void Log(const std::string &str)
{
    qmtest::CHookLog::Log(str);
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
        g_packpagepools.RunDeferredReleases();
        for (int i = 0; i < kcPagePool; ++i)
            EXPECT_EQ(g_packpagepools.m_alistFree[i].cPage, m_acPageFree[i]) << "pool " << i;
        EXPECT_EQ(g_packpagepools.m_linkheap.CbFree(), m_cbLinkFree);
        EXPECT_EQ(g_packset.m_cTicketLive, 0);
    }

    // Asks for the state and waits for every ticket; the ticket's result.
    int32_t LoadTo(CPack *ppack, int32_t state) { return qmtest::LoadPackTo(ppack, state); }

    qmtest::CHookLog m_hooklog;
    std::vector<std::string> &m_log = m_hooklog.m_log;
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

    // A fading clip stack of one of the pack's animation sets goes with the pack.
    CAnimSet animset;
    const int cClipStackUsed = g_slotheapClipStack.m_cSlotUsed;
    ppack->PushClipStack(&animset, IClipStackOf(PClipStackNew(&animset)));

    m_log.clear();
    ASSERT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    EXPECT_EQ(ppack->m_pcsnodeFirst, nullptr);
    EXPECT_EQ(g_slotheapClipStack.m_cSlotUsed, cClipStackUsed);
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

TEST_F(PackLoad, MissingPackFailsItsTicketWithError3AndLoadsWhenAskedAgain)
{
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/late", kkindTest);
    {
        qmtest::CMountedPacks packs("gapack_other.tbarc", {});
        EXPECT_EQ(LoadTo(ppack, kstatePackLoaded), 3);
        EXPECT_EQ(ppack->m_state, 0);
        EXPECT_EQ(ppack->refcount, 1) << "a failed pack reported its error and unpinned";
    }
    qmtest::CMountedPacks packs(
        "gapack_late.tbarc",
        {{"testpack/late.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "late/set", 0))}});
    EXPECT_EQ(LoadTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);
    EXPECT_EQ(ppack->m_state, 17);

    // A second ticket spawns the loaded pack without reading it again; then it unloads.
    EXPECT_EQ(LoadTo(ppack, kstatePackSpawned), CPackTicket::kResultReached);
    EXPECT_EQ(ppack->m_state, 22);
    EXPECT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    g_packpagepools.RunDeferredReleases();
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

TEST_F(PackLoad, ReloadUsesTheCachedHeaderAndContents)
{
    qmtest::CMountedPacks packs(
        "gapack_cached.tbarc",
        {{"testpack/cached.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "c/set", 0))}});
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/cached", kkindTest);
    ASSERT_EQ(LoadTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);
    ASSERT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    // Marks in bytes the loader never reads show whether the header and contents are read again.
    CPackHeader *pheader = PPackHeaderFind(ppack->m_hashName);
    ASSERT_TRUE(pheader && pheader->state == CPackHeader::kValid && pheader->ptoc);
    pheader->ab[0] = 0x5a;
    pheader->ptoc->PbToc()[12] = 0xa5;
    ASSERT_EQ(LoadTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);
    EXPECT_EQ(pheader->ab[0], 0x5a);
    EXPECT_EQ(pheader->ptoc->PbToc()[12], 0xa5);
    EXPECT_EQ(ppack->m_pheader, pheader);
    ASSERT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    g_packpagepools.RunDeferredReleases();
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

// A pack whose data section starts at 128 KiB and whose link section holds the given stream.
SXppsPack LinkedPack(const std::string &strStream, std::string bytesData)
{
    SXppsPack pack;
    pack.kind = kkindTest;
    pack.asection.push_back({0, 131072, std::move(bytesData), {}});
    pack.asection.push_back({2, 262144, strStream, {{0, 262144}}});
    return pack;
}

// Loads a pack to state 3 and hands its first data section's memory to the check.
template <typename F>
void WithLoadedPack(PackLoad *ptest, const char *pszName, const SXppsPack &pack, F check)
{
    qmtest::CMountedPacks packs(std::string("gapack_") + pszName + ".tbarc",
                                {{std::string("testpack/") + pszName + ".xpps", qmtest::PackBytes(pack)}});
    CPack *ppack = PPackFindOrCreate(&g_packset, (std::string("testpack/") + pszName).c_str(), kkindTest);
    CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, kstatePackLoaded, kusFaClockOrigin, 5);
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_EQ(pticket->m_result, CPackTicket::kResultReached);
    ReleasePackTicket(&pticket);
    if (ppack->m_state == 17)
        check(ppack, reinterpret_cast<uint8_t *>(ppack->ASection()[0].address));
    pticket = PPackTicketNew(&g_packset, ppack, kstatePackUnloaded, kusFaClockOrigin, 5);
    g_packset.PageInLoop(nullptr, 0);
    ReleasePackTicket(&pticket);
    g_packpagepools.RunDeferredReleases();
    (void)ptest;
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

uint64_t QwAt(const uint8_t *pb)
{
    uint64_t qw;
    std::memcpy(&qw, pb, 8);
    return qw;
}

TEST_F(PackLoad, InternalLinksFollowTheOffsetWords)
{
    // 0xC001, 0x0000, 0x0002, 0x8003: places 131072, 131080, 131088, 131096, 131104, each
    // holding the offset it should point at.
    std::string payload;
    XppsPut(&payload, 1, 4);
    XppsPut(&payload, 0, 4); // link type 0
    XppsPut(&payload, 4, 4);
    for (uint16_t w : {0xc001, 0x0000, 0x0002, 0x8003})
        XppsPut(&payload, w, 2);
    CXppsLinkStream stream;
    stream.Raw(kxppsTagIlnk, payload);
    stream.Raw(0x58585858, std::string(24, '\xff')); // an unknown chunk is skipped by its length
    std::string data(64, '\0');
    for (uint32_t i = 0; i < 5; ++i)
        qmtest::PutU32(&data, 8 * i, 131072 + 48 + i);
    qmtest::PutU32(&data, 44, 131072 + 48); // not a place: stays an offset
    WithLoadedPack(this, "ilnk", LinkedPack(stream.Finish(), data), [](CPack *, uint8_t *pb) {
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(QwAt(pb + 8 * i), reinterpret_cast<uint64_t>(pb + 48 + i)) << i;
        uint32_t u;
        std::memcpy(&u, pb + 44, 4);
        EXPECT_EQ(u, 131072u + 48);
    });
}

TEST_F(PackLoad, TypeCodesAndClassIdsComeFromTheNameTable)
{
    int32_t centry;
    const SNameHashEntry *aentry = PNameHashEntries(&centry);
    ASSERT_GT(centry, 0);
    const SNameHashEntry &entry = aentry[centry / 2];
    CXppsLinkStream stream;
    stream.Otyp({{131072, 1, {2, 1, 0, uint64_t(entry.hash)}},
                 {131076, 1, {2, 1, 0, 0x123456789ull}},
                 {131080, 0, {1, 0, 1, uint64_t(entry.hash)}},
                 {131084, 0, {4, 0, 0, uint64_t(entry.hash)}},
                 {999999, 0, {0, 0, 0, uint64_t(entry.hash)}}}); // outside every section: skipped
    stream.Cid({{131088, uint64_t(entry.hash)}, {131092, 0x987654321ull}});
    WithLoadedPack(this, "otyp", LinkedPack(stream.Finish(), std::string(96, '\0')),
                   [&](CPack *, uint8_t *pb) {
                       uint16_t w16;
                       int32_t an[4];
                       std::memcpy(&w16, pb, 2);
                       EXPECT_EQ(w16, uint16_t(entry.value | 0x2000 | 0x8000));
                       std::memcpy(&w16, pb + 4, 2);
                       EXPECT_EQ(w16, 0xffff);
                       std::memcpy(an, pb + 8, 8);
                       EXPECT_EQ(an[0], entry.value | 0x1000 | 0x4000);
                       EXPECT_EQ(an[1], -1) << "categories above 3 are unknown";
                       std::memcpy(an, pb + 16, 8);
                       EXPECT_EQ(an[0], entry.value);
                       EXPECT_EQ(an[1], -1);
                   });
}

TEST_F(PackLoad, UnknownNativeCallsGoThroughAnUnboundCallSite)
{
    CXppsLinkStream stream;
    SXppsCall call{131072, 0, 0x0badc0ffee, {}, {}};
    stream.Splp({}, {}, {call});
    std::string data(64, '\0');
    data[0] = 30; // a global native call; its mask and thunk slots follow
    qmtest::PutU32(&data, 8, 0);
    WithLoadedPack(this, "native", LinkedPack(stream.Finish(), data), [](CPack *, uint8_t *pb) {
        EXPECT_EQ(pb[0], 31);
        const SCallSite *psite = reinterpret_cast<const SCallSite *>(QwAt(pb + 8));
        ASSERT_NE(psite, nullptr);
        EXPECT_EQ(psite->m_fBound, 0);
        EXPECT_EQ(QwAt(pb + 16), 0u) << "no thunk";
    });
}

TEST_F(PackLoad, TicketsOnOnePackRunInTurnAndAbandonedOnesUnwind)
{
    qmtest::CMountedPacks packs(
        "gapack_turns.tbarc",
        {{"testpack/turns.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "t/set", 0))}});
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/turns", kkindTest);
    std::vector<int32_t> aresult;
    const auto done = [](CPackTicket *pticket, void *pv) {
        static_cast<std::vector<int32_t> *>(pv)->push_back(pticket->m_stateTarget * 10 + pticket->m_result);
    };
    // One pass with the time slice already spent: the bind pass stops after one record.
    const auto stepOnce = [] {
        g_packset.m_usNow = FaNowUs();
        g_packset.m_tickSliceDeadline = 1;
        g_packset.ProcessTickets();
    };
    CPackTicket *pticketSpawn = PPackTicketNew(&g_packset, ppack, kstatePackSpawned, kusFaClockOrigin, 5);
    stepOnce(); // the first ticket becomes the pack's active one
    CPackTicket *pticketUnload = PPackTicketNew(&g_packset, ppack, kstatePackUnloaded, kusFaClockOrigin, 5);
    pticketSpawn->SetCallback(done, &aresult);
    pticketUnload->SetCallback(done, &aresult);
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_EQ(aresult, (std::vector<int32_t>{60, 0})) << "the second waits for the first, then unloads";
    EXPECT_EQ(ppack->m_state, 2);
    ReleasePackTicket(&pticketSpawn);
    ReleasePackTicket(&pticketUnload);

    g_packpagepools.RunDeferredReleases();
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

TEST_F(PackLoad, SpawnLimitHoldsAPackLoadedUntilItsTicketIsAbandoned)
{
    constexpr int8_t kkindLimited = 26;
    qmtest::CMountedPacks packs(
        "gapack_limit.tbarc",
        {{"testpack/limit.xpps", qmtest::PackBytes(qmtest::TestPack(kkindLimited, "l/set", 0))}});
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/limit", kkindLimited);
    const int32_t cSpawnedSaved = g_packset.m_acSpawned[kkindLimited];
    g_packset.m_acSpawned[kkindLimited] = g_packpagepools.m_acPackKindLimit[kkindLimited];
    CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, kstatePackSpawned, kusFaClockOrigin, 5);
    for (int i = 0; i < 5000 && ppack->m_state != 17; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        g_packset.m_usNow = FaNowUs();
        g_packset.m_tickSliceDeadline = INT64_MAX;
        g_packset.ProcessTickets();
    }
    EXPECT_EQ(ppack->m_state, 17) << "the kind is at its limit";
    EXPECT_EQ(pticket->m_result, CPackTicket::kResultPending);
    pticket->m_fAbandon = 1;
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_EQ(pticket->m_result, CPackTicket::kResultAbandoned);
    EXPECT_EQ(ppack->m_statePublic, kstatePackLoaded);
    ReleasePackTicket(&pticket);
    g_packset.m_acSpawned[kkindLimited] = cSpawnedSaved;
    EXPECT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    g_packpagepools.RunDeferredReleases();
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

TEST_F(PackLoad, ResolveWantsStartsTicketsUntilEveryPackIsInItsState)
{
    qmtest::CMountedPacks packs(
        "gapack_wants.tbarc",
        {{"testpack/wa.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "wa/set", 0))},
         {"testpack/wb.xpps", qmtest::PackBytes(qmtest::TestPack(kkindTest, "wb/set", 0))}});
    CPack *ppackA = PPackFindOrCreate(&g_packset, "testpack/wa", kkindTest);
    CPack *ppackB = PPackFindOrCreate(&g_packset, "testpack/wb", kkindTest);
    ASSERT_EQ(LoadTo(ppackA, kstatePackLoaded), CPackTicket::kResultReached);
    ASSERT_EQ(LoadTo(ppackB, kstatePackLoaded), CPackTicket::kResultReached);
    std::vector<SPackNameRecord> arynameLoaded = {{CStr("testpack/wa"), ppackA->m_hashName, 0},
                                                  {CStr("testpack/wb"), ppackB->m_hashName, 0}};
    const SPackWant awant[] = {{CStr("testpack/wa"), ppackA->m_hashName, kkindTest, 0, 0},
                               {CStr("testpack/wb"), ppackB->m_hashName, kkindTest, 0, 1}};
    EXPECT_FALSE(g_packset.ResolveWants(&arynameLoaded, awant, 2));
    EXPECT_EQ(g_packset.m_cTicketLive, 1) << "the exclusive element waits for a later call";
    ASSERT_EQ(arynameLoaded.size(), 1u);
    EXPECT_EQ(arynameLoaded[0].hashName, ppackB->m_hashName);
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_FALSE(g_packset.ResolveWants(&arynameLoaded, awant, 2));
    g_packset.PageInLoop(nullptr, 0);
    EXPECT_TRUE(arynameLoaded.empty());
    EXPECT_TRUE(g_packset.ResolveWants(&arynameLoaded, awant, 2)) << "nothing left to start";
    EXPECT_EQ(ppackA->m_state, 2);
    EXPECT_EQ(ppackB->m_state, 2);
    g_packpagepools.RunDeferredReleases();
    for (CPack *ppack : {ppackA, ppackB}) {
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }
}

TEST_F(PackLoad, TickWithoutTicketsReturnsAtOnce)
{
    g_packset.Tick();
    EXPECT_EQ(g_packset.m_tickSliceDeadline, 0);
    EXPECT_EQ(g_packset.m_fProgress, 0);
}

TEST_F(PackLoad, BoundPacksTellTheirTableAndUninstalledOnesFailWithError8)
{
    constexpr int8_t kkindGroup = 12;
    qmtest::CMountedPacks packs(
        "gapack_bound.tbarc",
        {{"testpack/group.xpps", qmtest::PackBytes(qmtest::TestPack(kkindGroup, "g/set", 0))}});
    ObjectGroup::SetGroupPackIndex(uint64_t(HashName("testpack/group")), 5);
    CPack *ppack = PPackFindOrCreate(&g_packset, "testpack/group", kkindGroup);
    EXPECT_EQ(ppack->m_wBinding, 5u | (1u << 16));
    EXPECT_EQ(LoadTo(ppack, kstatePackSpawned), CPackTicket::kResultReached);
    EXPECT_TRUE(ObjectGroup::FBit(5));
    ObjectGroup::ClearBits();
    g_packset.RebindKind12();
    EXPECT_TRUE(ObjectGroup::FBit(5)) << "a rebind marks the spawned packs again";
    EXPECT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    EXPECT_FALSE(ObjectGroup::FBit(5));
    ObjectGroup::ClearPackTables();
    g_packset.RebindKind12();
    EXPECT_EQ(ppack->m_wBinding, 0u);

    SetContentGroupOfFile(ppack->m_hashName, 3);
    SetContentGroupInstalled(3, false);
    g_fContentTracking = true;
    EXPECT_EQ(LoadTo(ppack, kstatePackLoaded), 8);
    g_fContentTracking = false;
    EXPECT_EQ(LoadTo(ppack, kstatePackLoaded), CPackTicket::kResultReached)
        << "without tracking every group is there";
    EXPECT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
    SetContentGroupInstalled(3, true);
    g_packpagepools.RunDeferredReleases();
    CBasic *pbasic = ppack;
    DropObjectRef(&pbasic);
}

} // namespace

namespace {

std::vector<const CPack *> *s_papackBitmapActivated = nullptr;

// Start-up's second activation of bitmaps reaches the bitmaps of the first pack of kind 7 in
// the pack table only: not a bitmap of another kind of pack before it, not those of a later
// kind-7 pack.
TEST_F(PackLoad, ReactivateBitmapsVisitsTheFirstBitmapPackOnly)
{
    constexpr int32_t kcidBitmap = 699;
    for (const CPack *ppack : g_packset.m_apack)
        ASSERT_NE(ppack->m_kind, 7) << "a kind-7 pack left over from another test";
    qmtest::CMountedPacks packs("bitmaps_test.tbarc",
                                {{"testpack/bm_other.xpps", qmtest::PackBytes(qmtest::TestPack(9, "", kcidBitmap))},
                                 {"testpack/bm_first.xpps", qmtest::PackBytes(qmtest::TestPack(7, "", kcidBitmap))},
                                 {"testpack/bm_later.xpps", qmtest::PackBytes(qmtest::TestPack(7, "", kcidBitmap))}});
    ASSERT_EQ(packs.m_status, 0);
    CPack *appack[3] = {PPackFindOrCreate(&g_packset, "testpack/bm_other", 3),
                        PPackFindOrCreate(&g_packset, "testpack/bm_first", 3),
                        PPackFindOrCreate(&g_packset, "testpack/bm_later", 3)};
    for (CPack *ppack : appack)
        ASSERT_EQ(LoadTo(ppack, kstatePackLoaded), CPackTicket::kResultReached);

    std::vector<const CPack *> apackActivated;
    s_papackBitmapActivated = &apackActivated;
    const PfnLoadHook pfnSaved = g_aclassrec[kcidBitmap].m_pmfnActivate;
    g_aclassrec[kcidBitmap].m_pmfnActivate = [](SLoadable *pload) {
        s_papackBitmapActivated->push_back(pload->m_ppackOwner);
    };
    ReactivateBitmaps();
    g_aclassrec[kcidBitmap].m_pmfnActivate = pfnSaved;
    s_papackBitmapActivated = nullptr;
    EXPECT_EQ(apackActivated, (std::vector<const CPack *>{appack[1], appack[1]}));

    for (CPack *ppack : appack) {
        ASSERT_EQ(LoadTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }
    g_packpagepools.RunDeferredReleases();
}

} // namespace
