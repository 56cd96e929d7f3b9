#include "ne/core/hashname.h"
#include "ne/file/ramfilesys.h"
#include "tests/ne/file/installdir.h"
#include "tests/ne/file/ramfilerecords.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(RamFileSys, PrefixIsTheArchiveRoot)
{
    (void)qmtest::InstallDir();
    CRamFileSys ramfilesys;
    ramfilesys.Init();
    EXPECT_STREQ(ramfilesys.PszPrefix(), "\\in_archive");
    EXPECT_EQ(ramfilesys.CchPrefix(), 11);
}

namespace {

// Records registered with the global file system, bytes 0, 1, 2, ... (mod 251),
// unregistered at the end of the test.
struct SRamFileFixture : ::testing::Test
{
    SRamFileFixture()
    {
        (void)qmtest::InstallDir();
        g_ramfilesys.Init();
        g_ramfilesys.Pump();
    }
    ~SRamFileFixture() override
    {
        for (CRamFile *pfile : m_apfile)
            ReleaseUnderOwnerLock(pfile);
        for (CRamRead *pread : m_apread)
            ReleaseUnderOwnerLock(pread);
    }

    SRamFileData *PRegister(const char *pszName, int64_t cb)
    {
        std::vector<uint8_t> ab(static_cast<size_t>(cb));
        for (int64_t i = 0; i < cb; ++i)
            ab[size_t(i)] = uint8_t(i % 251);
        return m_ramfiles.PRegister(pszName, std::move(ab));
    }

    CRamFile *POpen(const char *pszName)
    {
        CRamFile *pfile = nullptr;
        EXPECT_EQ(g_ramfilesys.Open(&pfile, pszName), FASTK_Ok) << pszName;
        if (pfile)
            m_apfile.push_back(pfile);
        return pfile;
    }

    // Queues a read whose callback appends its tag and status to m_alog.
    int32_t Queue(CRamFile *pfile, int64_t cb, void *pv, int64_t ib, int64_t usDeadline, int tag,
                  CRamRead **ppread = nullptr, bool fWait = false, int32_t priority = -1)
    {
        CRamReadDesc desc;
        desc.m_usDeadline = usDeadline;
        desc.m_pfnComplete = [](CRamRead *, int32_t stat, void *pvUser) {
            auto *pctx = static_cast<std::pair<SRamFileFixture *, int> *>(pvUser);
            pctx->first->m_alog.push_back({pctx->second, stat});
        };
        m_actx.push_back(std::make_unique<std::pair<SRamFileFixture *, int>>(this, tag));
        desc.m_pvUser = m_actx.back().get();
        desc.m_ibOffset = ib;
        desc.m_priority = priority;
        CRamRead *pread = nullptr;
        const int32_t stat = g_ramfilesys.QueueRead(&pread, pfile, fWait, cb, pv, &desc);
        m_apread.push_back(pread);
        if (ppread)
            *ppread = pread;
        return stat;
    }

    // Spends the whole frame budget so that later reads wait in the queue.
    void SpendBudget()
    {
        PRegister("budget", int64_t(CRamFileSys::s_cbFrameBudget));
        CRamFile *pfile = POpen("budget");
        static std::vector<uint8_t> s_ab(CRamFileSys::s_cbFrameBudget);
        ASSERT_EQ(g_ramfilesys.QueueRead(nullptr, pfile, false, int64_t(s_ab.size()), s_ab.data(), nullptr),
                  FASTK_Ok);
        ASSERT_EQ(g_ramfilesys.CbFrame(), CRamFileSys::s_cbFrameBudget);
    }

    static int64_t UsLater(int64_t us) { return FaNowUs() + 1000000 + us; }

    CTestRamFiles m_ramfiles;
    std::vector<CRamFile *> m_apfile;
    std::vector<CRamRead *> m_apread;
    std::vector<std::unique_ptr<std::pair<SRamFileFixture *, int>>> m_actx;
    std::vector<std::pair<int, int32_t>> m_alog; // (tag, status) as callbacks ran
};

} // namespace

TEST_F(SRamFileFixture, NamesOpenByHashWithThePrefixInAnyCaseAndTheLastRegistrationWins)
{
    PRegister("\\movies\\intro.bik", 10);
    struct SCase
    {
        const char *pszName;
        int32_t stat;
    };
    const SCase acase[] = {
        {"\\movies\\intro.bik", FASTK_Ok},
        {"\\IN_ARCHIVE\\movies\\intro.bik", FASTK_Ok},
        {"\\in_archive\\Movies\\INTRO.bik", FASTK_Ok},
        {"\\movies\\outro.bik", FASTK_NotFound},
        {"movies\\intro.bik", FASTK_NotFound},
    };
    for (const SCase &c : acase) {
        CRamFile *pfile = nullptr;
        EXPECT_EQ(g_ramfilesys.Open(&pfile, c.pszName), c.stat) << c.pszName;
        EXPECT_EQ(pfile != nullptr, c.stat == FASTK_Ok);
        if (pfile) {
            EXPECT_EQ(g_ramfilesys.FileSize(pfile), 10);
            m_apfile.push_back(pfile);
        }
    }
    CRamFile *pfile = nullptr;
    EXPECT_EQ(g_ramfilesys.Open(nullptr, "x"), FASTK_BadArgument);
    EXPECT_EQ(g_ramfilesys.Open(&pfile, nullptr), FASTK_BadArgument);

    PRegister("\\movies\\intro.bik", 77);
    EXPECT_EQ(g_ramfilesys.FileSize(POpen("\\movies\\intro.bik")), 77);
    EXPECT_EQ(g_ramfilesys.FileSize(nullptr), -1);
}

TEST_F(SRamFileFixture, ReadsAreCutAtTheEndAndRefusedPastIt)
{
    PRegister("a", 1000);
    CRamFile *pfile = POpen("a");
    std::vector<uint8_t> ab(100, 0xEE);
    EXPECT_EQ(Queue(pfile, 100, ab.data(), 1000 - 40, -1, 1), FASTK_Ok);
    EXPECT_EQ(ab[0], uint8_t(960 % 251));
    EXPECT_EQ(ab[39], uint8_t(999 % 251));
    EXPECT_EQ(ab[40], 0xEE);
    EXPECT_EQ(pfile->m_ibPos, 1000);

    // Refusals never call back.
    struct SCase
    {
        CRamFile *pfile;
        int64_t cb;
        void *pv;
        int64_t ib;
        int32_t stat;
    };
    const SCase acase[] = {
        {pfile, 10, ab.data(), 1000, FASTK_EndOfFile},
        {pfile, 10, ab.data(), -1, FASTK_EndOfFile}, // at the position, which is the end
        {pfile, 10, nullptr, 0, FASTK_BadArgument},
        {nullptr, 10, ab.data(), 0, FASTK_BadFile},
    };
    for (const SCase &c : acase)
        EXPECT_EQ(Queue(c.pfile, c.cb, c.pv, c.ib, -1, 2), c.stat);
    ASSERT_EQ(m_alog.size(), 1u);
    EXPECT_EQ(m_alog[0], (std::pair<int, int32_t>{1, FASTK_Ok}));
    EXPECT_EQ(g_ramfilesys.WaitRead(m_apread.back(), true), FASTK_BadFile);
}

TEST_F(SRamFileFixture, TheFrameBudgetHoldsReadsBackUnlessSomeoneWaitsOrTheyComeFirst)
{
    PRegister("big", 1000000);
    CRamFile *pfile = POpen("big");
    std::vector<uint8_t> ab(600000);
    EXPECT_EQ(Queue(pfile, 200000, ab.data(), 0, UsLater(0), 1), FASTK_Ok);
    EXPECT_EQ(g_ramfilesys.CbFrame(), 200000u);
    CRamRead *pread2 = nullptr;
    CRamRead *pread3 = nullptr;
    EXPECT_EQ(Queue(pfile, 200000, ab.data() + 200000, 200000, UsLater(1), 2, &pread2), FASTK_Pending);
    EXPECT_EQ(Queue(pfile, 200000, ab.data() + 400000, 400000, UsLater(2), 3, &pread3), FASTK_Pending);
    EXPECT_EQ(g_ramfilesys.WaitRead(pread2, false), FASTK_Pending);

    g_ramfilesys.Pump();
    EXPECT_EQ(g_ramfilesys.WaitRead(pread2, false), FASTK_Ok);
    EXPECT_EQ(g_ramfilesys.WaitRead(pread3, false), FASTK_Pending);
    EXPECT_EQ(g_ramfilesys.CbFrame(), 200000u);

    // A waited-for read is copied at once; it is not held behind the budget.
    std::vector<uint8_t> abWait(300000);
    CRamFile *pfileOther = POpen("big");
    EXPECT_EQ(Queue(pfileOther, 300000, abWait.data(), 0, -1, 4, nullptr, true), FASTK_Ok);
    EXPECT_EQ(abWait[299999], uint8_t(299999 % 251));
    EXPECT_EQ(g_ramfilesys.WaitRead(pread3, true), FASTK_Ok);
    EXPECT_EQ(ab[599999], uint8_t(599999 % 251));
    const std::vector<std::pair<int, int32_t>> alog = {{1, 0}, {2, 0}, {4, 0}, {3, 0}};
    EXPECT_EQ(m_alog, alog);
}

TEST_F(SRamFileFixture, AnUrgentReadPromotesTheEarlierReadsOfItsHandleInsteadOfOvertakingThem)
{
    PRegister("a", 1000000);
    CRamFile *pfileA = POpen("a");
    CRamFile *pfileB = POpen("a");
    SpendBudget();
    std::vector<uint8_t> ab(400);
    Queue(pfileB, 100, ab.data(), 0, UsLater(500), 1);
    Queue(pfileA, 100, ab.data() + 100, 0, UsLater(1000), 2);
    Queue(pfileB, 100, ab.data() + 200, 0, UsLater(600), 3);
    Queue(pfileA, 100, ab.data() + 300, 0, UsLater(100), 4); // promotes 2 ahead of 1
    Queue(pfileB, 100, ab.data() + 200, 0, UsLater(550), 5, nullptr, false, 9);
    EXPECT_TRUE(m_alog.empty());
    g_ramfilesys.Pump();
    const std::vector<std::pair<int, int32_t>> alog = {{2, 0}, {4, 0}, {1, 0}, {3, 0}, {5, 0}};
    EXPECT_EQ(m_alog, alog);
}

TEST_F(SRamFileFixture, CancelFinishesAQueuedReadWithTwoAndLeavesAFinishedOneAlone)
{
    PRegister("a", 1000000);
    CRamFile *pfile = POpen("a");
    SpendBudget();
    std::vector<uint8_t> ab(100, 0xEE);
    CRamRead *pread = nullptr;
    EXPECT_EQ(Queue(pfile, 100, ab.data(), 0, UsLater(0), 1, &pread), FASTK_Pending);
    EXPECT_EQ(g_ramfilesys.CancelRead(pread, false), FASTK_Cancelled);
    EXPECT_EQ(g_ramfilesys.CancelRead(pread, true), FASTK_Cancelled);
    EXPECT_EQ(g_ramfilesys.CancelRead(nullptr, true), FASTK_BadArgument);
    g_ramfilesys.Pump();
    EXPECT_EQ(ab[0], 0xEE);
    const std::vector<std::pair<int, int32_t>> alog = {{1, FASTK_Cancelled}};
    EXPECT_EQ(m_alog, alog);
}

TEST_F(SRamFileFixture, ClosingWithoutWaitingDetachesAfterTheLastRead)
{
    PRegister("a", 1000000);
    CRamFile *pfile = POpen("a");
    SpendBudget();
    std::vector<uint8_t> ab(200);
    Queue(pfile, 100, ab.data(), 0, UsLater(0), 1);
    Queue(pfile, 100, ab.data() + 100, 100, UsLater(0), 2);
    EXPECT_EQ(g_ramfilesys.Close(pfile, false), FASTK_Pending);
    EXPECT_EQ(Queue(pfile, 1, ab.data(), 0, -1, 3), FASTK_FileClosing);
    EXPECT_EQ(g_ramfilesys.FileSize(pfile), 1000000);
    g_ramfilesys.Pump();
    EXPECT_EQ(g_ramfilesys.FileSize(pfile), -1);
    EXPECT_EQ(g_ramfilesys.Close(pfile, true), FASTK_Ok);
    EXPECT_EQ(m_alog.size(), 2u);
    EXPECT_EQ(ab[199], uint8_t(199 % 251));
}

TEST_F(SRamFileFixture, DroppingTheLastHandleWhileReadsArePendingStillDeliversThem)
{
    PRegister("a", 1000);
    CRamFile *pfile = nullptr;
    ASSERT_EQ(g_ramfilesys.Open(&pfile, "a"), FASTK_Ok);
    SpendBudget();
    std::vector<uint8_t> ab(10);
    Queue(pfile, 10, ab.data(), 500, UsLater(0), 1);
    ReleaseUnderOwnerLock(pfile); // the read keeps the handle until it is done
    g_ramfilesys.Pump();
    const std::vector<std::pair<int, int32_t>> alog = {{1, 0}};
    EXPECT_EQ(m_alog, alog);
    EXPECT_EQ(ab[0], uint8_t(500 % 251));
}

TEST_F(SRamFileFixture, UnregisteringCopiesThePendingReadsThenDetachesTheHandles)
{
    SRamFileData *pdata = PRegister("a", 1000);
    CRamFile *pfile = POpen("a");
    SpendBudget();
    std::vector<uint8_t> ab(10);
    Queue(pfile, 10, ab.data(), 100, UsLater(0), 1);
    g_ramfilesys.Unregister(pdata);
    const std::vector<std::pair<int, int32_t>> alog = {{1, 0}};
    EXPECT_EQ(m_alog, alog);
    EXPECT_EQ(ab[9], uint8_t(109));
    EXPECT_EQ(Queue(pfile, 10, ab.data(), 0, -1, 2), FASTK_FileClosing);
    CRamFile *pfileNone = nullptr;
    EXPECT_EQ(g_ramfilesys.Open(&pfileNone, "a"), FASTK_NotFound);
}

TEST_F(SRamFileFixture, ThreadsQueueWaitAndCancelWhileTheMainThreadPumps)
{
    constexpr int64_t kcb = 1 << 20;
    PRegister("shared", kcb);
    std::atomic<bool> fStop{false};
    std::atomic<int> cBad{0};
    std::vector<std::thread> athread;
    for (int t = 0; t < 3; ++t) {
        athread.emplace_back([&, t] {
            CRamFile *pfile = nullptr;
            if (g_ramfilesys.Open(&pfile, "shared") != FASTK_Ok) {
                ++cBad;
                return;
            }
            std::vector<uint8_t> ab(4096);
            for (int i = 0; i < 300; ++i) {
                const int64_t ib = (int64_t(i) * 7919 + t * 104729) % (kcb - 4096);
                CRamReadDesc desc;
                desc.m_ibOffset = ib;
                desc.m_usDeadline = FaNowUs() + 1000 * (i % 5);
                CRamRead *pread = nullptr;
                int32_t stat = g_ramfilesys.QueueRead(&pread, pfile, false, 4096, ab.data(), &desc);
                if (i % 3 == 2 && stat == FASTK_Pending)
                    stat = g_ramfilesys.CancelRead(pread, true);
                else
                    stat = g_ramfilesys.WaitRead(pread, true);
                if (stat == FASTK_Ok &&
                    (ab[0] != uint8_t(ib % 251) || ab[4095] != uint8_t((ib + 4095) % 251)))
                    ++cBad;
                if (stat != FASTK_Ok && stat != FASTK_Cancelled)
                    ++cBad;
                ReleaseUnderOwnerLock(pread);
            }
            EXPECT_EQ(g_ramfilesys.Close(pfile, true), FASTK_Ok);
            ReleaseUnderOwnerLock(pfile);
        });
    }
    std::thread threadPump([&] {
        while (!fStop)
            g_ramfilesys.Pump();
    });
    for (std::thread &thread : athread)
        thread.join();
    fStop = true;
    threadPump.join();
    EXPECT_EQ(cBad.load(), 0);
}
