#include "ne/core/hashname.h"
#include "ne/core/staticlock.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/fracmgr.h"
#include "ne/file/ramfilesys.h"
#include "tests/ne/file/installdir.h"
#include "tests/ne/file/ramfilerecords.h"
#include "tests/support/temphome.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pool's counts as the file threads leave them, read under the manager's lock.
int CChunkFree()
{
    CStaticLockScope lock(g_fracmgr.PLock());
    return g_fracmgr.m_cchunkFree;
}

int CChunkHeld()
{
    CStaticLockScope lock(g_fracmgr.PLock());
    return g_fracmgr.CChunkTotal() - g_fracmgr.m_cchunkFree;
}

bool FNoActiveStream()
{
    CStaticLockScope lock(g_fracmgr.PLock());
    return g_fracmgr.m_apfracActive.empty();
}

// Runs the client on threads 0 to c - 1, then gives the closing streams time to hand their
// chunks back.
template <class F>
void RunClientsThenSettle(int c, const F &client)
{
    std::vector<std::thread> athread;
    for (int i = 0; i < c; ++i)
        athread.emplace_back(client, i);
    for (std::thread &thread : athread)
        thread.join();
    for (int i = 0; i < 50000 && (CChunkFree() != CFracMgr::s_cchunk || !FNoActiveStream()); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

uint8_t ByteAt(int64_t ib)
{
    return uint8_t((ib * 7 + ib / 1000) % 253);
}

// Files of a known pattern, in memory (registered with the RAM file system) and on disk.
struct SFracFixture : ::testing::Test
{
    SFracFixture()
    {
        (void)qmtest::InstallDir();
        g_famgr.Start();
        g_ramfilesys.Init();
        g_fracmgr.Init();
    }
    std::vector<uint8_t> Bytes(int64_t cb)
    {
        std::vector<uint8_t> ab(static_cast<size_t>(cb));
        for (int64_t i = 0; i < cb; ++i)
            ab[size_t(i)] = ByteAt(i);
        return ab;
    }
    std::string RamFile(const char *pszName, int64_t cb)
    {
        m_ramfiles.PRegister(pszName, Bytes(cb));
        return pszName;
    }
    std::string DiskFile(const char *pszName, int64_t cb)
    {
        if (m_dir.empty())
            m_dir = qmtest::MakeTempDir("frac");
        const std::string path = m_dir + "/" + pszName;
        const std::vector<uint8_t> ab = Bytes(cb);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(ab.data()), std::streamsize(cb));
        return path;
    }
    // c files of cb bytes, the even ones in memory and the odd ones on disk.
    std::vector<std::string> MixedFiles(const char *pszPrefix, int c, int64_t cb)
    {
        std::vector<std::string> apath;
        for (int i = 0; i < c; ++i) {
            const std::string name = pszPrefix + std::to_string(i);
            apath.push_back(i % 2 ? DiskFile(name.c_str(), cb) : RamFile(name.c_str(), cb));
        }
        return apath;
    }
    // Pumps the RAM file system until the stream is closed.
    static void WaitClosed(CFrac *pfrac, const std::atomic<int> &cClosed, int cWant)
    {
        (void)pfrac;
        for (int i = 0; i < 20000 && cClosed.load() < cWant; ++i) {
            g_ramfilesys.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::string m_dir;
    CTestRamFiles m_ramfiles;
};

struct SCallbackLog
{
    std::atomic<int> cOpen{0};
    std::atomic<int> cClosed{0};
    std::atomic<int> statePublicLast{-1};
};

void OnStream(CFrac *pfrac, int32_t, void *pvUser)
{
    auto *plog = static_cast<SCallbackLog *>(pvUser);
    plog->statePublicLast = pfrac->m_statePublic;
    if (pfrac->m_statePublic == 3)
        ++plog->cClosed;
    else
        ++plog->cOpen;
}

TEST_F(SFracFixture, RamStreamOpensAtOnceAndReadsAcrossChunks)
{
    const int64_t cb = 3 * CFracMgr::s_cbChunk + 1000;
    const std::string name = RamFile("frac_ram_a", cb);
    CFrac *pfrac = nullptr;
    ASSERT_EQ(g_fracmgr.Open(&pfrac, false, name.c_str(), 1000000, nullptr), 0);
    EXPECT_EQ(pfrac->m_state, CFrac::s_stateOpen);
    EXPECT_EQ(pfrac->m_pfile, nullptr); // no disk access

    std::vector<uint8_t> ab(static_cast<size_t>(cb));
    int64_t cbRead = 0;
    bool fAtEnd = false;
    ASSERT_EQ(g_fracmgr.Read(pfrac, true, 1000, 1000, ab.data(), &cbRead, &fAtEnd), 0);
    EXPECT_EQ(cbRead, 1000);
    EXPECT_FALSE(fAtEnd);
    ASSERT_EQ(g_fracmgr.Read(pfrac, true, cb - 1000, cb, ab.data() + 1000, &cbRead, &fAtEnd), 0);
    EXPECT_EQ(cbRead, cb - 1000);
    EXPECT_TRUE(fAtEnd);
    EXPECT_EQ(ab, m_ramfiles.BytesLast());
    ReleaseUnderOwnerLock(pfrac);
}

TEST_F(SFracFixture, ReadsNearTheEndSeeksAndLocks)
{
    const int64_t cb = 2 * CFracMgr::s_cbChunk + 5000;
    for (const bool fDisk : {false, true}) {
        const std::string path = fDisk ? DiskFile("frac_disk_b", cb) : RamFile("frac_ram_b", cb);
        CFrac *pfrac = nullptr;
        ASSERT_EQ(g_fracmgr.Open(&pfrac, true, path.c_str(), 1000000, nullptr), 0) << fDisk;
        int64_t ibPos = 0;
        uint8_t ab[16] = {};
        int64_t cbRead = 0;

        // Origin 2 counts from the size; a position before the start becomes 0.
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, -100, 2, &ibPos), 0);
        EXPECT_EQ(ibPos, cb - 100);
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, -5, 0, &ibPos), 0);
        EXPECT_EQ(ibPos, 0);

        // 10 bytes at size - 4: refused with a minimum of 10, 4 delivered with a minimum of 4.
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, cb - 4, 0, &ibPos), 0);
        EXPECT_EQ(g_fracmgr.Read(pfrac, true, 10, 10, ab, &cbRead, nullptr), FASTK_EndOfFile);
        EXPECT_EQ(g_fracmgr.Read(pfrac, true, 4, 10, ab, &cbRead, nullptr), 0);
        EXPECT_EQ(cbRead, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ab[i], ByteAt(cb - 4 + i));
        EXPECT_TRUE(pfrac->FEndOrFailed());

        // Locks hand out the head chunk without copying; a third lock fails the stream.
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, 10, 0, &ibPos), 0);
        CFracChunk *pchunk = nullptr;
        int64_t cbChunk = 0;
        const uint8_t *pb = nullptr;
        ASSERT_EQ(g_fracmgr.LockChunk(pfrac, 3, &pchunk, &cbChunk, &pb, nullptr), 0);
        EXPECT_EQ(cbChunk, CFracMgr::s_cbChunk - 10);
        EXPECT_EQ(pb[0], ByteAt(10));
        EXPECT_EQ(pfrac->m_ibPos, CFracMgr::s_cbChunk);
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, 20, 0, &ibPos), 0);
        CFracChunk *pchunk2 = nullptr;
        ASSERT_EQ(g_fracmgr.LockChunk(pfrac, 7, &pchunk2, &cbChunk, &pb, nullptr), 0);
        EXPECT_EQ(pchunk2, pchunk);
        EXPECT_EQ(g_fracmgr.Seek(pfrac, true, 30, 0, &ibPos), 0);
        EXPECT_EQ(g_fracmgr.LockChunk(pfrac, 7, &pchunk2, &cbChunk, &pb, nullptr), FASTK_BadArgument);
        EXPECT_EQ(g_fracmgr.Read(pfrac, true, 1, 1, ab, &cbRead, nullptr),
                  FASTK_BadArgument); // the error stays
        g_fracmgr.UnlockChunk(pfrac, pchunk);
        g_fracmgr.UnlockChunk(pfrac, pchunk);
        ReleaseUnderOwnerLock(pfrac);
    }
    for (int i = 0; i < 20000 && CChunkHeld() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(CChunkFree(), CFracMgr::s_cchunk);
}

TEST_F(SFracFixture, RangesSizesInfoAndSettings)
{
    const int64_t cbFile = 3 * CFracMgr::s_cbChunk + 1000;
    const std::string name = RamFile("frac_ram_range", cbFile);
    const int64_t ibStart = 1000;
    const int64_t ibEnd = 2 * CFracMgr::s_cbChunk + 500;
    CFracDesc desc;
    desc.m_ibStart = ibStart;
    desc.m_ibEnd = ibEnd;
    CFrac *pfrac = nullptr;
    ASSERT_EQ(g_fracmgr.Open(&pfrac, true, name.c_str(), 1000000, &desc), 0);
    int64_t cb = 0;
    EXPECT_EQ(g_fracmgr.WaitOpenSize(pfrac, false, &cb), 0);
    EXPECT_EQ(cb, cbFile);
    EXPECT_EQ(g_fracmgr.WaitOpenRawSize(pfrac, true, &cb), 0);
    EXPECT_EQ(cb, cbFile);
    EXPECT_EQ(g_fracmgr.WaitOpen(nullptr, true), 4);
    CFracInfo info;
    g_fracmgr.GetInfo(pfrac, &info);
    EXPECT_EQ(info.m_statePublic, 1);
    EXPECT_EQ(info.m_ibStart, ibStart);
    EXPECT_EQ(info.m_ibEnd, ibEnd);
    EXPECT_EQ(info.m_cbFile, cbFile);
    EXPECT_EQ(info.m_ibPos, 0);
    EXPECT_EQ(pfrac->m_cchunkRange, 2);

    // Outside the range a read without waiting is refused; waiting reads the bytes directly.
    std::vector<uint8_t> ab(4000);
    int64_t cbRead = -1;
    EXPECT_EQ(g_fracmgr.Read(pfrac, false, 0, 10, ab.data(), &cbRead, nullptr), 25);
    ASSERT_EQ(g_fracmgr.Read(pfrac, true, 2000, 2000, ab.data(), &cbRead, nullptr), 0);
    EXPECT_EQ(cbRead, 2000);
    for (int64_t i = 0; i < 2000; ++i)
        ASSERT_EQ(ab[size_t(i)], ByteAt(i)) << i;
    int64_t ibPos = 0;
    ASSERT_EQ(g_fracmgr.Seek(pfrac, true, ibEnd - 100, 0, &ibPos), 0);
    EXPECT_EQ(g_fracmgr.Read(pfrac, false, 0, 200, ab.data(), &cbRead, nullptr), 25);
    bool fAtEnd = true;
    ASSERT_EQ(g_fracmgr.Read(pfrac, true, 200, 200, ab.data(), &cbRead, &fAtEnd), 0);
    EXPECT_EQ(cbRead, 200);
    EXPECT_FALSE(fAtEnd);
    for (int64_t i = 0; i < 200; ++i)
        ASSERT_EQ(ab[size_t(i)], ByteAt(ibEnd - 100 + i)) << i;
    EXPECT_EQ(pfrac->Position(nullptr), ibEnd + 100);
    EXPECT_FALSE(pfrac->FBuffering()); // past the range: nothing to buffer

    // A read of minimum 0 without waiting takes what is there and returns at once.
    ASSERT_EQ(g_fracmgr.Seek(pfrac, true, ibStart, 0, &ibPos), 0);
    EXPECT_EQ(g_fracmgr.Read(pfrac, false, 0, 100, ab.data(), &cbRead, nullptr), 0);
    EXPECT_LE(cbRead, 100);

    // The rate sets the needed bytes; the priority reaches the stream.
    g_fracmgr.SetRate(pfrac, 100);
    EXPECT_EQ(pfrac->m_cbNeeded, 100);
    g_fracmgr.SetPriority(pfrac, 28);
    EXPECT_EQ(pfrac->m_desc.m_priority, 28);
    ReleaseUnderOwnerLock(pfrac);

    // Refused opens: a manager that has no pool, a path that would have to be cut, a file
    // nobody has.
    CFracMgr mgrNotInit;
    CFrac *pfracNone = nullptr;
    EXPECT_EQ(mgrNotInit.Open(&pfracNone, true, name.c_str(), 1000, nullptr), FASTK_FileClosing);
    EXPECT_EQ(g_fracmgr.Open(&pfracNone, true, std::string(256, 'a').c_str(), 1000, nullptr), FASTK_BadArgument);
    EXPECT_EQ(pfracNone, nullptr);
    CFrac *pfracMissing = nullptr;
    const int32_t stat = g_fracmgr.Open(&pfracMissing, true, (m_dir.empty() ? qmtest::MakeTempDir("frac") : m_dir).append("/nothing_here").c_str(), 1000, nullptr);
    EXPECT_NE(stat, 0);
    EXPECT_NE(stat, FASTK_Pending);
    if (pfracMissing) {
        EXPECT_TRUE(pfracMissing->FEndOrFailed());
        ReleaseUnderOwnerLock(pfracMissing);
    }
}

TEST_F(SFracFixture, LockingTheHeadTwiceWithoutLeaveFailsTheStream)
{
    const std::string name = RamFile("frac_ram_c", 3 * CFracMgr::s_cbChunk);
    CFrac *pfrac = nullptr;
    ASSERT_EQ(g_fracmgr.Open(&pfrac, true, name.c_str(), 1000000, nullptr), 0);
    CFracChunk *pchunk = nullptr;
    int64_t cb = 0;
    const uint8_t *pb = nullptr;
    ASSERT_EQ(g_fracmgr.LockChunk(pfrac, 3, &pchunk, &cb, &pb, nullptr), 0);
    int64_t ibPos = 0;
    g_fracmgr.Seek(pfrac, true, 0, 0, &ibPos);
    CFracChunk *pchunk2 = nullptr;
    EXPECT_EQ(g_fracmgr.LockChunk(pfrac, 3, &pchunk2, &cb, &pb, nullptr), FASTK_BadArgument);
    g_fracmgr.UnlockChunk(pfrac, pchunk);
    ReleaseUnderOwnerLock(pfrac);
}

TEST_F(SFracFixture, ReleasingTheHandleDrainsAndCallsBackClosed)
{
    SCallbackLog log;
    CFracDesc desc;
    desc.m_pfnCallback = OnStream;
    desc.m_pvUser = &log;
    const std::string path = DiskFile("frac_disk_d", 12 * CFracMgr::s_cbChunk);
    CFrac *pfrac = nullptr;
    int32_t stat = g_fracmgr.Open(&pfrac, false, path.c_str(), 4000000, &desc);
    EXPECT_TRUE(stat == 0 || stat == FASTK_Pending);
    int64_t ibPos = -1;
    // A seek while opening takes effect when the stream opens.
    g_fracmgr.Seek(pfrac, false, -1000, 2, &ibPos);
    ASSERT_EQ(g_fracmgr.WaitOpen(pfrac, true), 0);
    EXPECT_EQ(pfrac->Position(nullptr), 12 * CFracMgr::s_cbChunk - 1000);
    EXPECT_EQ(log.cOpen.load(), 1);
    g_fracmgr.Seek(pfrac, true, 0, 0, &ibPos);
    EXPECT_GT(pfrac->m_cchunkHeld, 0);
    ReleaseUnderOwnerLock(pfrac);
    WaitClosed(pfrac, log.cClosed, 1);
    EXPECT_EQ(log.cClosed.load(), 1);
    EXPECT_EQ(log.statePublicLast.load(), 3);
    EXPECT_EQ(CChunkFree(), CFracMgr::s_cchunk);
}

// Under load a client waiting on the file's status opens the stream before the file layer's
// own notice of the open arrives; that late notice must not be taken for the file's close.
TEST_F(SFracFixture, LateOpenNoticeLeavesADiskStreamOpen)
{
    const int64_t cb = 3 * CFracMgr::s_cbChunk + 10;
    const std::string path = DiskFile("frac_disk_late", cb);
    CFrac *pfrac = nullptr;
    ASSERT_EQ(g_fracmgr.Open(&pfrac, true, path.c_str(), 2000000, nullptr), 0);
    CFaFile *pfile = pfrac->m_pfile;
    ASSERT_NE(pfile, nullptr);
    ASSERT_EQ(pfile->m_state.load(), kstateFileOpen);
    pfile->m_pfnComplete(pfile, FASTK_Ok, pfile->m_pvUser);

    EXPECT_EQ(pfrac->m_state, CFrac::s_stateOpen);
    std::vector<uint8_t> ab(static_cast<size_t>(cb));
    int64_t cbRead = 0;
    ASSERT_EQ(g_fracmgr.Read(pfrac, true, cb, cb, ab.data(), &cbRead, nullptr), 0);
    EXPECT_EQ(ab, Bytes(cb));
    ReleaseUnderOwnerLock(pfrac);
}

TEST_F(SFracFixture, LoopingStreamsNeverReachTheirEnd)
{
    const std::string name = RamFile("frac_ram_e", 1000);
    for (const uint8_t fLoop : {uint8_t(0), uint8_t(1)}) {
        CFracDesc desc;
        desc.m_fLoop = fLoop;
        CFrac *pfrac = nullptr;
        ASSERT_EQ(g_fracmgr.Open(&pfrac, true, name.c_str(), -1, &desc), 0);
        int64_t ibPos = 0;
        g_fracmgr.Seek(pfrac, true, 0, 2, &ibPos);
        EXPECT_EQ(pfrac->FEndOrFailed(), fLoop == 0);
        ReleaseUnderOwnerLock(pfrac);
    }
}

TEST_F(SFracFixture, StreamsFromSeveralThreadsDeliverTheirBytes)
{
    constexpr int kcStream = 8;
    const int64_t cb = 5 * CFracMgr::s_cbChunk + 777;
    const std::vector<std::string> apath = MixedFiles("frac_stress_", kcStream, cb);
    const std::vector<uint8_t> abWant = Bytes(cb);
    std::atomic<int> cBad{0};
    std::atomic<bool> fDone{false};
    auto client = [&](int iFirst) {
        for (int i = iFirst; i < kcStream; i += 3) {
            CFrac *pfrac = nullptr;
            if (const int32_t stat =
                    g_fracmgr.Open(&pfrac, true, apath[size_t(i)].c_str(), 2000000 + i, nullptr)) {
                ADD_FAILURE() << "open " << i << ": " << stat;
                ++cBad;
                continue;
            }
            std::vector<uint8_t> ab(static_cast<size_t>(cb));
            int64_t ib = 0;
            int iStep = 0;
            while (ib < cb) {
                int64_t cbRead = 0;
                const int64_t cbWant = std::min<int64_t>(cb - ib, 30000 + 1000 * i);
                if (iStep++ % 5 == 4) {
                    // Locks and seeks in between the reads.
                    CFracChunk *pchunk = nullptr;
                    int64_t cbLocked = 0;
                    const uint8_t *pb = nullptr;
                    const int32_t statLock = g_fracmgr.LockChunk(pfrac, 3, &pchunk, &cbLocked, &pb, nullptr);
                    if (statLock == 0) {
                        if (std::memcmp(pb, abWant.data() + ib, size_t(cbLocked)) != 0) {
                            ADD_FAILURE() << "locked bytes " << i << " at " << ib;
                            ++cBad;
                        }
                        std::memcpy(ab.data() + ib, pb, size_t(cbLocked));
                        ib += cbLocked;
                        g_fracmgr.UnlockChunk(pfrac, pchunk);
                        continue;
                    }
                    ADD_FAILURE() << "lock " << i << " at " << ib << ": " << statLock;
                    ++cBad;
                    break;
                }
                if (const int32_t stat =
                        g_fracmgr.Read(pfrac, true, cbWant, cbWant, ab.data() + ib, &cbRead, nullptr)) {
                    ADD_FAILURE() << "read " << i << " at " << ib << ": " << stat;
                    ++cBad;
                    break;
                }
                ib += cbRead;
                if (iStep % 7 == 6) {
                    int64_t ibPos = 0;
                    g_fracmgr.Seek(pfrac, true, ib, 0, &ibPos);
                }
            }
            if (ab != abWant) {
                ADD_FAILURE() << "bytes " << i;
                ++cBad;
            }
            ReleaseUnderOwnerLock(pfrac);
        }
    };
    std::thread pump([&] {
        while (!fDone.load()) {
            g_ramfilesys.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    RunClientsThenSettle(3, client);
    fDone = true;
    pump.join();
    EXPECT_EQ(cBad.load(), 0);
    EXPECT_EQ(CChunkFree(), CFracMgr::s_cchunk);
    EXPECT_TRUE(FNoActiveStream());
}

// All eight streams open at once ask for more chunks than the pool holds, so shares are trimmed,
// reclaimed and handed out while the clients read, lock, seek both ways and close and reopen
// their streams, and the pump copies the RAM reads.
TEST_F(SFracFixture, EightStreamsShareThePoolWhileThreadsSeekLockAndClose)
{
    constexpr int kcStream = 8;
    constexpr int32_t krate = 8000000;
    const int64_t cb = 24 * CFracMgr::s_cbChunk + 4321;
    const std::vector<std::string> apath = MixedFiles("frac_shared_", kcStream, cb);
    const std::vector<uint8_t> abWant = Bytes(cb);
    std::atomic<int> cBad{0};
    std::atomic<int> cDone{0};
    std::atomic<bool> fPumpDone{false};
    auto fail = [&](const std::string &str) {
        ADD_FAILURE() << str;
        ++cBad;
    };
    auto client = [&](int iThread) {
        struct SStream
        {
            int i;
            CFrac *pfrac = nullptr;
            int64_t ib = 0;
            int iStep = 0;
            bool fReopened = false;
        };
        std::vector<SStream> astream;
        for (int i = iThread; i < kcStream; i += 3) {
            SStream stream{i};
            if (const int32_t stat = g_fracmgr.Open(&stream.pfrac, true, apath[size_t(i)].c_str(), krate, nullptr))
                fail("open " + std::to_string(i) + ": " + std::to_string(stat));
            astream.push_back(stream);
        }
        std::vector<uint8_t> ab(300000);
        uint32_t rng = 2654435761u * uint32_t(iThread + 1);
        auto next = [&rng] {
            rng = rng * 1664525u + 1013904223u;
            return rng >> 8;
        };
        for (bool fAny = true; fAny && cBad.load() == 0;) {
            fAny = false;
            for (SStream &stream : astream) {
                if (!stream.pfrac)
                    continue;
                fAny = true;
                const std::string strAt = std::to_string(stream.i) + " at " + std::to_string(stream.ib);
                int64_t ibPos = -1;
                switch (stream.iStep++ % 9) {
                case 3: {
                    CFracChunk *pchunk = nullptr;
                    int64_t cbLocked = 0;
                    const uint8_t *pb = nullptr;
                    if (const int32_t stat = g_fracmgr.LockChunk(stream.pfrac, 3, &pchunk, &cbLocked, &pb, nullptr)) {
                        fail("lock " + strAt + ": " + std::to_string(stat));
                        break;
                    }
                    if (cbLocked <= 0 || std::memcmp(pb, abWant.data() + stream.ib, size_t(cbLocked)) != 0)
                        fail("locked bytes " + strAt);
                    stream.ib += cbLocked;
                    g_fracmgr.UnlockChunk(stream.pfrac, pchunk);
                    break;
                }
                case 5: {
                    // Back over bytes already read, by up to more than a chunk.
                    const int64_t ibBack = std::max<int64_t>(0, stream.ib - 1000 - int64_t(next() % 400000));
                    if (g_fracmgr.Seek(stream.pfrac, true, ibBack, 0, &ibPos) != 0 || ibPos != ibBack)
                        fail("seek back " + strAt);
                    stream.ib = ibBack;
                    break;
                }
                case 7:
                    // Ahead, from the position.
                    if (stream.ib + 700000 < cb) {
                        if (g_fracmgr.Seek(stream.pfrac, true, 700000, 1, &ibPos) != 0 || ibPos != stream.ib + 700000)
                            fail("seek ahead " + strAt);
                        stream.ib += 700000;
                    }
                    break;
                case 8:
                    // Once, past the middle: closed with its reads in flight, opened again where it was.
                    if (!stream.fReopened && stream.ib > cb / 2) {
                        stream.fReopened = true;
                        CFrac *pfracOld = stream.pfrac;
                        stream.pfrac = nullptr;
                        ReleaseUnderOwnerLock(pfracOld);
                        if (g_fracmgr.Open(&stream.pfrac, true, apath[size_t(stream.i)].c_str(), krate, nullptr) != 0 ||
                            g_fracmgr.Seek(stream.pfrac, true, stream.ib, 0, &ibPos) != 0 || ibPos != stream.ib)
                            fail("reopen " + strAt);
                    }
                    break;
                default: {
                    const int64_t cbWant = std::min<int64_t>(cb - stream.ib, 20000 + int64_t(next() % 250000));
                    int64_t cbRead = 0;
                    if (const int32_t stat =
                            g_fracmgr.Read(stream.pfrac, true, cbWant, cbWant, ab.data(), &cbRead, nullptr)) {
                        fail("read " + strAt + ": " + std::to_string(stat));
                        break;
                    }
                    if (cbRead != cbWant || std::memcmp(ab.data(), abWant.data() + stream.ib, size_t(cbRead)) != 0)
                        fail("read bytes " + strAt);
                    stream.ib += cbRead;
                    break;
                }
                }
                if (stream.pfrac && (stream.ib >= cb || cBad.load() != 0)) {
                    if (stream.ib >= cb && !stream.pfrac->FEndOrFailed())
                        fail("not at its end " + std::to_string(stream.i));
                    ReleaseUnderOwnerLock(stream.pfrac);
                    stream.pfrac = nullptr;
                    ++cDone;
                }
            }
        }
        for (SStream &stream : astream) {
            if (stream.pfrac)
                ReleaseUnderOwnerLock(stream.pfrac);
        }
    };
    // The pump also looks at the shares: the streams together want more than the pool.
    int cchunkShareMost = 0;
    std::thread pump([&] {
        while (!fPumpDone.load()) {
            g_ramfilesys.Pump();
            {
                CStaticLockScope lock(g_fracmgr.PLock());
                int cchunkShare = 0;
                for (const CFrac *pfrac : g_fracmgr.m_apfracActive)
                    cchunkShare += pfrac->m_cchunkShare;
                cchunkShareMost = std::max(cchunkShareMost, cchunkShare);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    RunClientsThenSettle(3, client);
    fPumpDone = true;
    pump.join();
    EXPECT_EQ(cBad.load(), 0);
    EXPECT_EQ(cDone.load(), kcStream);
    EXPECT_EQ(cchunkShareMost, CFracMgr::s_cchunk);
    EXPECT_EQ(CChunkFree(), CFracMgr::s_cchunk);
    EXPECT_TRUE(FNoActiveStream());
}

} // namespace
