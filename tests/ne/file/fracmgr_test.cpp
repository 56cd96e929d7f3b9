#include "ne/file/fracmgr.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An open stream over [0, cb) at the rate, with its limits computed.
std::unique_ptr<CFrac> PfracOpen(int64_t cb, int32_t rate, CFracDesc desc = CFracDesc())
{
    auto pfrac = std::make_unique<CFrac>();
    pfrac->m_desc = desc;
    pfrac->m_desc.m_ibStart = 0;
    pfrac->m_desc.m_ibEnd = cb;
    pfrac->m_cbFile = cb;
    pfrac->m_rate = rate;
    pfrac->m_state = CFrac::s_stateOpen;
    pfrac->m_cchunkRange = cb == 0 ? 0 : int32_t(((cb - 1) / CFracMgr::s_cbChunk) + 1);
    pfrac->ComputeLimits();
    return pfrac;
}

} // namespace

TEST(FracMgr, LimitsFollowTheRangeTheRateAndTheDescription)
{
    struct SCase
    {
        int64_t cb;
        int32_t rate;
        int32_t cchunkMaxDesc;
        int64_t cbNeeded;
        int32_t cchunkMin, cchunkMax;
    };
    const SCase acase[] = {
        {200000, 1000000, -1, 200000, 1, 1},
        {10 * 1024 * 1024, 1000000, -1, 1000000, 2, 39},
        {10 * 1024 * 1024, 1000000, 1, 1000000, 2, 2},       // never below 2
        {int64_t(4) << 30, 100000000, -1, 100000000, 2, 96}, // past 8,192 chunks; at most the pool
        {600000, 10, -1, 10, 2, 2},                          // a slow stream still double-buffers
    };
    for (const SCase &c : acase) {
        CFracDesc desc;
        desc.m_cchunkMax = c.cchunkMaxDesc;
        std::unique_ptr<CFrac> pfrac = PfracOpen(c.cb, c.rate, desc);
        EXPECT_EQ(pfrac->m_cbNeeded, c.cbNeeded) << c.cb;
        EXPECT_EQ(pfrac->m_cchunkMin, c.cchunkMin) << c.cb;
        EXPECT_EQ(pfrac->m_cchunkMax, c.cchunkMax) << c.cb;
    }
    std::unique_ptr<CFrac> pfracClosing = PfracOpen(10 * 1024 * 1024, 1000000);
    pfracClosing->m_grf2 |= CFrac::s_fClosingRequested;
    pfracClosing->ComputeLimits();
    EXPECT_EQ(pfracClosing->m_cbNeeded, 0);
    EXPECT_EQ(pfracClosing->m_cchunkMax, 0);
}

TEST(FracMgr, SharesGiveSpareChunksByHeldSecondsAndTrimTheLargestSurplusFirst)
{
    CFracMgr mgr;
    std::unique_ptr<CFrac> pfrac = PfracOpen(10 * 1024 * 1024, 1000000);
    // Alone it needs 5 (its needed bytes and one more) and takes spare chunks up to its maximum.
    CFracDesc descFive;
    descFive.m_cchunkMax = 5;
    std::unique_ptr<CFrac> pfracFive = PfracOpen(10 * 1024 * 1024, 1000000, descFive);
    mgr.AddActive(pfracFive.get());
    mgr.ComputeShares();
    EXPECT_EQ(pfracFive->m_cchunkShare, 5);
    mgr.RemoveActive(pfracFive.get());
    mgr.AddActive(pfrac.get());
    mgr.ComputeShares();
    EXPECT_EQ(pfrac->m_cchunkShare, 39);
    EXPECT_TRUE(pfrac->m_grf & CFrac::s_fNeeds);
    EXPECT_TRUE(mgr.m_grf & CFracMgr::s_fHandOut);

    // Two equal streams split the spare chunks one by one, the first first.
    CFracMgr mgrPair;
    CFracDesc descSix;
    descSix.m_cchunkMax = 6;
    std::unique_ptr<CFrac> pfracA = PfracOpen(10 * 1024 * 1024, 1000000, descSix);
    std::unique_ptr<CFrac> pfracB = PfracOpen(10 * 1024 * 1024, 1000000, descSix);
    mgrPair.AddActive(pfracA.get());
    mgrPair.AddActive(pfracB.get());
    mgrPair.ComputeShares();
    EXPECT_EQ(pfracA->m_cchunkShare, 6);
    EXPECT_EQ(pfracB->m_cchunkShare, 6);

    // Four streams that each want 30: trimmed to the pool, the smallest need losing most.
    CFracMgr mgrFour;
    std::vector<std::unique_ptr<CFrac>> apfrac;
    const int64_t acbNeeded[] = {28 * CFracMgr::s_cbChunk + 1000, 28 * CFracMgr::s_cbChunk + 90000,
                                 28 * CFracMgr::s_cbChunk + 180000, 29 * CFracMgr::s_cbChunk};
    for (int64_t cbNeeded : acbNeeded) {
        CFracDesc desc;
        desc.m_secMin = 1.0f;
        desc.m_cchunkMax = 40;
        apfrac.push_back(PfracOpen(100 * CFracMgr::s_cbChunk, int32_t(cbNeeded), desc));
        ASSERT_EQ(apfrac.back()->m_cbNeeded, cbNeeded);
        mgrFour.AddActive(apfrac.back().get());
    }
    mgrFour.ComputeShares();
    int cSum = 0;
    for (size_t i = 0; i < apfrac.size(); ++i) {
        cSum += apfrac[i]->m_cchunkShare;
        if (i > 0) {
            EXPECT_LE(apfrac[i - 1]->m_cchunkShare, apfrac[i]->m_cchunkShare) << i;
        }
    }
    EXPECT_EQ(cSum, CFracMgr::s_cchunk);

    // One chunk too many: the stream with the largest surplus over its needs gives it.
    CFracMgr mgrOver;
    apfrac[3] = PfracOpen(100 * CFracMgr::s_cbChunk, int32_t(6 * CFracMgr::s_cbChunk), apfrac[2]->m_desc);
    for (std::unique_ptr<CFrac> &pfracOver : apfrac) {
        mgrFour.RemoveActive(pfracOver.get());
        mgrOver.AddActive(pfracOver.get());
    }
    mgrOver.ComputeShares();
    EXPECT_EQ(apfrac[0]->m_cchunkShare, 29);
    EXPECT_EQ(apfrac[1]->m_cchunkShare, 30);
    EXPECT_EQ(apfrac[2]->m_cchunkShare, 30);
    EXPECT_EQ(apfrac[3]->m_cchunkShare, 7);
}

TEST(FracMgr, InitMakesThePoolOnce)
{
    CFracMgr mgr;
    EXPECT_FALSE(mgr.FInitialised());
    mgr.Init();
    mgr.Init();
    EXPECT_EQ(mgr.m_cchunkFree, CFracMgr::s_cchunk);
    int c = 0;
    for (CFracChunk *pchunk = mgr.m_pchunkFreeHead; pchunk; pchunk = pchunk->m_pchunkNext) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pchunk->m_pb) % 128, 0u);
        EXPECT_EQ(pchunk->m_iRing, -1);
        ++c;
    }
    EXPECT_EQ(c, CFracMgr::s_cchunk);
}

namespace {

std::vector<int32_t> RingIndices(const CFrac &frac)
{
    std::vector<int32_t> ai;
    for (CFracChunk *pchunk = frac.m_pchunkHead; pchunk; pchunk = pchunk->m_pchunkNext)
        ai.push_back(pchunk->m_iRing);
    return ai;
}

} // namespace

TEST(FracMgr, HandedOutChunksFollowThePositionAndSeeksRotateTheRing)
{
    CFracMgr mgr;
    mgr.Init();
    CFracDesc desc;
    desc.m_cchunkMax = 4;
    desc.m_fLoop = 1;
    const int64_t cbRange = 10 * CFracMgr::s_cbChunk - 1000; // the last chunk is short
    std::unique_ptr<CFrac> pfrac = PfracOpen(cbRange, 1000000, desc);
    pfrac->m_ibPos = 8 * CFracMgr::s_cbChunk + 5;
    mgr.AddActive(pfrac.get());
    mgr.ComputeShares();
    mgr.HandOutChunks();
    // A looping stream near its end keeps the start of its range after the last chunk.
    EXPECT_EQ(RingIndices(*pfrac), (std::vector<int32_t>{8, 9, 0, 1}));
    EXPECT_EQ(pfrac->m_pchunkHead->m_pchunkNext->m_cb, CFracMgr::s_cbChunk - 1000);
    EXPECT_EQ(mgr.m_cchunkFree, CFracMgr::s_cchunk - 4);
    EXPECT_FALSE(pfrac->m_grf & CFrac::s_fNeeds);

    pfrac->m_ibPos = CFracMgr::s_cbChunk + 7;
    mgr.Realign(pfrac.get());
    EXPECT_EQ(RingIndices(*pfrac), (std::vector<int32_t>{1, 8, 9, 0}));

    // Giving back: busy chunks stay, idle ones go from the tail.
    pfrac->m_pchunkTail->m_grf = CFracChunk::s_fInFlight;
    pfrac->m_cchunkShare = 2;
    pfrac->m_grf |= CFrac::s_fSurplus;
    mgr.ReclaimChunks();
    EXPECT_EQ(RingIndices(*pfrac), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(mgr.m_cchunkFree, CFracMgr::s_cchunk - 2);
    EXPECT_TRUE(mgr.m_grf & CFracMgr::s_fHandOut);
    mgr.m_grf = 0;
    mgr.ClearChunkFlags(pfrac->m_pchunkTail, CFracChunk::s_fInFlight);
    EXPECT_EQ(pfrac->m_pchunkTail->m_grf, 0);
    EXPECT_EQ(mgr.m_grf, 0); // held equals share: nothing to reclaim
    // The rest go back to the pool before the manager goes.
    pfrac->m_cchunkShare = 0;
    pfrac->m_grf |= CFrac::s_fSurplus;
    mgr.ReclaimChunks();
    EXPECT_EQ(mgr.m_cchunkFree, CFracMgr::s_cchunk);
}

TEST(FracMgr, RangesPastTwoGibibytesKeepTheirChunksFileOffsets)
{
    CFracMgr mgr;
    mgr.Init();
    CFracDesc desc;
    desc.m_cchunkMax = 3;
    const int64_t cbRange = int64_t(3) << 30; // 12,288 chunks
    std::unique_ptr<CFrac> pfrac = PfracOpen(cbRange, 1000000, desc);
    ASSERT_EQ(pfrac->m_cchunkRange, 12288);
    pfrac->m_ibPos = (int64_t(5) << 29) + 12345; // 2.5 GiB in
    mgr.AddActive(pfrac.get());
    mgr.ComputeShares();
    mgr.HandOutChunks();
    int32_t iRing = 10240;
    for (CFracChunk *pchunk = pfrac->m_pchunkHead; pchunk; pchunk = pchunk->m_pchunkNext, ++iRing) {
        EXPECT_EQ(pchunk->m_iRing, iRing);
        EXPECT_EQ(pchunk->m_ibFile, int64_t(iRing) * CFracMgr::s_cbChunk);
        EXPECT_EQ(pchunk->m_cb, CFracMgr::s_cbChunk);
    }
    EXPECT_EQ(iRing, 10243);
    // The last chunk of the range, just under 3 GiB.
    pfrac->m_ibPos = cbRange - 1;
    mgr.Realign(pfrac.get());
    pfrac->m_cchunkShare = 0;
    pfrac->m_grf |= CFrac::s_fSurplus;
    mgr.ReclaimChunks();
    pfrac->m_cchunkShare = 1;
    pfrac->m_grf |= CFrac::s_fNeeds;
    mgr.HandOutChunks();
    ASSERT_NE(pfrac->m_pchunkHead, nullptr);
    EXPECT_EQ(pfrac->m_pchunkHead->m_ibFile, cbRange - CFracMgr::s_cbChunk);
    pfrac->m_cchunkShare = 0;
    pfrac->m_grf |= CFrac::s_fSurplus;
    mgr.ReclaimChunks();
    EXPECT_EQ(mgr.m_cchunkFree, CFracMgr::s_cchunk);
}

TEST(FracMgr, ChunkReadsAreDueWhenThePositionComesWithinTheNeededBytes)
{
    std::unique_ptr<CFrac> pfrac = PfracOpen(100 * CFracMgr::s_cbChunk, 1000000);
    ASSERT_EQ(pfrac->m_cbNeeded, 1000000);
    const int64_t cb = CFracMgr::s_cbChunk;
    EXPECT_EQ(pfrac->ChunkDeadline(0, cb), kusFaClockOrigin);          // holds the position
    EXPECT_EQ(pfrac->ChunkDeadline(3 * cb, 4 * cb), kusFaClockOrigin); // within the needed bytes
    const int64_t usBefore = FaNowUs();
    const int64_t us = pfrac->ChunkDeadline(1000000 + 2000000, 1000000 + 2000000 + cb);
    EXPECT_GE(us, usBefore + 2000000);
    EXPECT_LE(us, FaNowUs() + 2000000);
    pfrac->m_rate = 0;
    EXPECT_EQ(pfrac->ChunkDeadline(50 * cb, 51 * cb), kusFaClockOrigin);
}
