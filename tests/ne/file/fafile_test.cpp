#include "ne/file/archivemgr.h"
#include "ne/file/dsar.h"
#include "ne/file/dstoragebackend.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "tests/ne/file/archivebuilder.h"
#include "tests/ne/file/installdir.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kcbMiB = 1048576;

std::string Pattern(size_t cb, uint32_t seed)
{
    std::string bytes(cb, '\0');
    std::mt19937 rng(seed);
    for (char &ch : bytes)
        ch = char(rng());
    return bytes;
}

struct SOpLog
{
    std::atomic<int> cCall{0};
    std::atomic<int32_t> status{-1};
};

void OnOpDone(CFaOp *pop, int32_t status, void *pvUser)
{
    (void)pop;
    auto *plog = static_cast<SOpLog *>(pvUser);
    plog->status = status;
    ++plog->cCall;
}

// A file's notices arrive on the worker that finished its step, possibly after the waiting call
// that started it has returned; readers wait (bounded) until the count they expect is there.
struct SFileLog
{
    std::mutex lock;
    std::vector<int32_t> astatus;

    std::vector<int32_t> AStatusOnceCount(size_t c)
    {
        for (int i = 0; i < 20000; ++i) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (astatus.size() >= c)
                    return astatus;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::lock_guard<std::mutex> guard(lock);
        return astatus;
    }
};

void OnFileEvent(CFaFile *pfile, int32_t status, void *pvUser)
{
    (void)pfile;
    auto *plog = static_cast<SFileLog *>(pvUser);
    std::lock_guard<std::mutex> guard(plog->lock);
    plog->astatus.push_back(status);
}

// An operation's notice may likewise trail the wait for its status.
int CCallOnceOne(const SOpLog &log)
{
    for (int i = 0; i < 20000 && log.cCall.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return log.cCall.load();
}

// A mounted archive holding the given files, released with the fixture.
class CMountedArchive
{
public:
    CMountedArchive(const std::string &path, const std::vector<std::pair<std::string, std::string>> &afile)
    {
        qmtest::SArchiveLayout layout;
        for (const auto &file : afile)
            layout.afile.push_back({file.first, file.second});
        layout.afile.push_back({"", "manifest"});
        qmtest::WriteFile(path, qmtest::BuildArchive(layout));
        m_status = g_famgr.MountArchive(&m_parchive, true, path.c_str(), 0, -1, nullptr, nullptr);
    }
    ~CMountedArchive()
    {
        if (m_parchive)
            ReleaseUnderOwnerLock(m_parchive);
    }
    CFaArchive *m_parchive = nullptr;
    int32_t m_status = -1;
};

std::string InArchive(const char *pszName)
{
    return std::string(CArchiveMgr::PszArchiveRoot()) + "\\" + pszName;
}

class FaFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmtest::InstallDir();
        g_famgr.Start();
        m_dir = qmtest::MakeTempDir("fafile");
    }
    std::string m_dir;
};

} // namespace

TEST_F(FaFile, WritesThenReadsLooseFileInChunksWithCallbacks)
{
    const std::string path = m_dir + "/Data.bin";
    const std::string bytes = Pattern(5 * kcbMiB / 2, 1);
    SFileLog logFile;
    CFaFile *pfile = nullptr;
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(),
                               kgrfFaOpenReadWrite | kgrfFaOpenCreate | kgrfFaOpenTruncate,
                               kgrfFaPermRead | kgrfFaPermWrite, -1, -1, OnFileEvent, &logFile),
              FASTK_Ok);
    EXPECT_EQ(logFile.AStatusOnceCount(1), std::vector<int32_t>{FASTK_Ok});
    CFaOp *pop = nullptr;
    EXPECT_EQ(g_famgr.Write(&pop, pfile, true, bytes.size(), bytes.data(), nullptr, 0, -1), FASTK_Ok);
    EXPECT_EQ(g_famgr.BytesDone(pop), int64_t(bytes.size()));
    EXPECT_EQ(g_famgr.FileSize(pfile), int64_t(bytes.size()));
    EXPECT_EQ(g_famgr.FilePos(pfile), int64_t(bytes.size()));

    std::string back(bytes.size(), '\0');
    SOpLog log;
    const SFaOptions opt = {OnOpDone, &log, 0, 9};
    const int32_t statusStart = g_famgr.Read(&pop, pfile, false, back.size(), back.data(), &opt, 0, 0);
    EXPECT_TRUE(statusStart == FASTK_Pending || statusStart == FASTK_Ok);
    EXPECT_EQ(g_famgr.OpStatus(pop, true), FASTK_Ok);
    EXPECT_EQ(CCallOnceOne(log), 1);
    EXPECT_EQ(log.status.load(), FASTK_Ok);
    EXPECT_EQ(g_famgr.BytesDone(pop), int64_t(bytes.size()));
    EXPECT_TRUE(back == bytes);
    ReleaseUnderOwnerLock(pop);

    EXPECT_FALSE(g_famgr.CloseFile(pfile, true));
    EXPECT_EQ(logFile.AStatusOnceCount(2), (std::vector<int32_t>{FASTK_Ok, FASTK_Ok}));
    EXPECT_EQ(g_famgr.FileSize(pfile), -1);
    EXPECT_EQ(g_famgr.Seek(pfile, 0, 2), -1);
    ReleaseUnderOwnerLock(pfile);
}

TEST_F(FaFile, ReadsAtAndPastTheEnd)
{
    const std::string path = m_dir + "/Hundred.bin";
    qmtest::WriteFile(path, Pattern(100, 2));
    CFaFile *pfile = nullptr;
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
              FASTK_Ok);
    char ab[100];
    CFaOp *pop = nullptr;
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, 100, ab, nullptr, 0x2, 60), FASTK_Ok);
    EXPECT_EQ(g_famgr.BytesDone(pop), 40);
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, 0, nullptr, nullptr, 0, 100), FASTK_Ok);
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, 10, ab, nullptr, 0, 100), FASTK_EndOfFile);
    ReleaseUnderOwnerLock(pop);
    // A failed read closes the file; later requests find it failed.
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 10, ab, nullptr, 0, 0), FASTK_BadFile);

    // The slot's old file is released by the next open into it.
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
              FASTK_Ok);
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 100, ab, nullptr, 0, 60), FASTK_ShortTransfer);
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 10, nullptr, nullptr, 0, 0), FASTK_BadFile);
    ReleaseUnderOwnerLock(pfile);
}

TEST_F(FaFile, ReadOnlyLooseFilesReadThroughTheStorageBackend)
{
    const std::string path = m_dir + "/Wrapped.bin";
    const std::string data = Pattern(3 * kcbMiB + 17, 12);
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(data, kfmtDsarLz4, 65536, &wrapped));
    qmtest::WriteFile(path, wrapped);
    CFaFile *pfile = nullptr;
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
              FASTK_Ok);
    // The backend knows the container's logical size and keeps no times.
    EXPECT_EQ(g_famgr.FileSize(pfile), int64_t(data.size()));
    EXPECT_EQ(g_famgr.FileTime(pfile), 1);
    std::string back(data.size(), '\0');
    CFaOp *pop = nullptr;
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, back.size(), back.data(), nullptr, 0, 0), FASTK_Ok);
    EXPECT_EQ(g_famgr.BytesDone(pop), int64_t(data.size()));
    EXPECT_TRUE(back == data);
    EXPECT_FALSE(g_famgr.CloseFile(pfile, true));

    // Rewritten shorter while open: a read whose bytes do not arrive fails with 17 and hands
    // nothing on; the failure closes the file.
    const std::string plain = Pattern(4096, 13);
    qmtest::WriteFile(path, plain);
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
              FASTK_Ok);
    EXPECT_EQ(g_famgr.FileSize(pfile), 4096) << "reopened, the file's new size";
    qmtest::WriteFile(path, plain.substr(0, 1000));
    std::string part(64, '#');
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, part.size(), part.data(), nullptr, 0x2, 2000), FASTK_IoError);
    EXPECT_EQ(g_famgr.BytesDone(pop), 0);
    EXPECT_EQ(part, std::string(64, '#'));
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 10, part.data(), nullptr, 0, 0), FASTK_BadFile);
    ReleaseUnderOwnerLock(pop);
    ReleaseUnderOwnerLock(pfile);

    // Stopped, the manager's backend goes; the next start makes a new one.
    FaStopStorage();
    EXPECT_EQ(PStorageBackend(), nullptr);
    g_famgr.Start();
    ASSERT_NE(PStorageBackend(), nullptr);
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
              FASTK_Ok);
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 1000, back.data(), nullptr, 0, 0), FASTK_Ok);
    EXPECT_EQ(back.substr(0, 1000), plain.substr(0, 1000));
    ReleaseUnderOwnerLock(pfile);
}

TEST_F(FaFile, RefusesBadOpens)
{
    CFaFile *pfile = nullptr;
    EXPECT_EQ(g_famgr.OpenFile(nullptr, true, (m_dir + "/x").c_str(), 0, 0, -1, -1, nullptr, nullptr),
              FASTK_BadArgument);
    SFileLog log;
    EXPECT_EQ(g_famgr.OpenFile(&pfile, true, (m_dir + "/Missing").c_str(), 0, 0, -1, -1, OnFileEvent, &log),
              FASTK_NotFound);
    EXPECT_EQ(log.AStatusOnceCount(1), std::vector<int32_t>{FASTK_NotFound});
    EXPECT_EQ(g_famgr.FileStatus(pfile, true), FASTK_NotFound);
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 1, &log, nullptr, 0, 0), FASTK_BadFile);
    // Too long for a path buffer: refused, not cut to a shorter name.
    const std::string pathLong = m_dir + "/" + std::string(300, 'a');
    EXPECT_EQ(g_famgr.OpenFile(&pfile, true, pathLong.c_str(), kgrfFaOpenWriteOnly | kgrfFaOpenCreate,
                               kgrfFaPermRead | kgrfFaPermWrite, -1, -1, nullptr, nullptr),
              FASTK_NotFound);
    EXPECT_EQ(
        g_famgr.OpenFile(&pfile, true, InArchive("nowhere.bin").c_str(), 0, 0, -1, -1, nullptr, nullptr),
        FASTK_NotFound);
    ReleaseUnderOwnerLock(pfile);
    EXPECT_EQ(g_famgr.OpStatus(nullptr, true), FASTK_BadArgument);
    EXPECT_EQ(g_famgr.Cancel(nullptr, true), FASTK_BadArgument);
    EXPECT_EQ(g_famgr.FileStatus(nullptr, true), FASTK_BadFile);
    EXPECT_FALSE(g_famgr.CloseFile(nullptr, true));
}

TEST_F(FaFile, ReadsArchiveEntriesAndRefusesWrites)
{
    const std::string dir = qmtest::CleanArchiveFolder();
    const std::string big = Pattern(5 * kcbMiB / 2, 3);
    const std::string small = Pattern(1000, 4);
    CMountedArchive archive(dir + "/entries.tbarc", {{"data\\big.bin", big}, {"data\\small.bin", small}});
    ASSERT_EQ(archive.m_status, FASTK_Ok);

    CFaFile *pfile = nullptr;
    ASSERT_EQ(
        g_famgr.OpenFile(&pfile, false, InArchive("Data/Big.bin").c_str(), 0, 0, -1, -1, nullptr, nullptr),
        FASTK_Ok);
    EXPECT_EQ(g_famgr.FileSize(pfile), int64_t(big.size()));
    std::string back(big.size(), '\0');
    CFaOp *pop = nullptr;
    EXPECT_EQ(g_famgr.Read(&pop, pfile, true, back.size(), back.data(), nullptr, 0, -1), FASTK_Ok);
    EXPECT_TRUE(back == big);
    EXPECT_EQ(g_famgr.Write(&pop, pfile, true, 4, "abcd", nullptr, 0, 0), FASTK_Unsupported);
    ReleaseUnderOwnerLock(pop);

    EXPECT_EQ(g_famgr.OpenFile(&pfile, true, InArchive("data/small.bin").c_str(), kgrfFaOpenReadWrite, 0, -1,
                               -1, nullptr, nullptr),
              FASTK_Unsupported);
    // An open entry keeps the archive's file until it closes.
    ASSERT_EQ(
        g_famgr.OpenFile(&pfile, true, InArchive("data/small.bin").c_str(), 0, 0, -1, -1, nullptr, nullptr),
        FASTK_Ok);
    EXPECT_TRUE(g_famgr.UnmountArchive(archive.m_parchive, true));
    char ab[1000];
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, sizeof(ab), ab, nullptr, 0, 0), FASTK_ArchiveNotMounted);
    EXPECT_FALSE(g_famgr.CloseFile(pfile, true));
    EXPECT_FALSE(g_famgr.UnmountArchive(archive.m_parchive, true));
    ReleaseUnderOwnerLock(pfile);
}

// Holds the worker inside the first read's callback until released, so the
// reads behind it stay queued.
struct SGate
{
    std::atomic<bool> fEntered{false};
    std::atomic<bool> fRelease{false};
    SOpLog log;
};

void OnGateDone(CFaOp *pop, int32_t status, void *pvUser)
{
    auto *pgate = static_cast<SGate *>(pvUser);
    pgate->fEntered = true;
    while (!pgate->fRelease)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OnOpDone(pop, status, &pgate->log);
}

TEST_F(FaFile, CancelsQueuedReadsAndCallsEachCallbackOnce)
{
    const std::string path = m_dir + "/Cancel.bin";
    const std::string bytes = Pattern(2 * kcbMiB, 5);
    qmtest::WriteFile(path, bytes);
    CFaFile *pfile = nullptr;
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, 0, -1, -1, nullptr, nullptr), FASTK_Ok);
    SGate gate;
    std::string backGate(16, '\0');
    const SFaOptions optGate = {OnGateDone, &gate, -1, -1};
    CFaOp *popGate = nullptr;
    g_famgr.Read(&popGate, pfile, false, backGate.size(), backGate.data(), &optGate, 0, 0);
    while (!gate.fEntered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kcRead = 4;
    std::vector<std::string> aback(kcRead, std::string(bytes.size(), '\0'));
    std::vector<SOpLog> alog(kcRead);
    std::vector<CFaOp *> apop(kcRead, nullptr);
    for (int i = 0; i < kcRead; ++i) {
        const SFaOptions opt = {OnOpDone, &alog[size_t(i)], -1, -1};
        EXPECT_EQ(
            g_famgr.Read(&apop[size_t(i)], pfile, false, bytes.size(), aback[size_t(i)].data(), &opt, 0, 0),
            FASTK_Pending);
    }
    EXPECT_EQ(g_famgr.Cancel(apop[kcRead - 1], true), FASTK_Cancelled);
    EXPECT_EQ(alog[kcRead - 1].cCall.load(), 1);
    gate.fRelease = true;
    EXPECT_EQ(g_famgr.OpStatus(popGate, true), FASTK_Ok);
    EXPECT_EQ(gate.log.cCall.load(), 1);
    for (int i = 0; i < kcRead; ++i) {
        const int32_t status = g_famgr.OpStatus(apop[size_t(i)], true);
        EXPECT_EQ(alog[size_t(i)].cCall.load(), 1);
        EXPECT_EQ(status, i == kcRead - 1 ? FASTK_Cancelled : FASTK_Ok);
        EXPECT_TRUE(status != FASTK_Ok || aback[size_t(i)] == bytes);
        ReleaseUnderOwnerLock(apop[size_t(i)]);
    }
    ReleaseUnderOwnerLock(popGate);
    EXPECT_FALSE(g_famgr.FCancelFile(pfile, true));
    ReleaseUnderOwnerLock(pfile);
}

TEST_F(FaFile, ClosingWithoutWaitingFinishesAfterThePendingRead)
{
    const std::string path = m_dir + "/Close.bin";
    const std::string bytes = Pattern(3 * kcbMiB, 6);
    qmtest::WriteFile(path, bytes);
    CFaFile *pfile = nullptr;
    ASSERT_EQ(g_famgr.OpenFile(&pfile, true, path.c_str(), 0, 0, -1, -1, nullptr, nullptr), FASTK_Ok);
    std::string back(bytes.size(), '\0');
    CFaOp *pop = nullptr;
    g_famgr.Read(&pop, pfile, false, back.size(), back.data(), nullptr, 0, 0);
    g_famgr.CloseFile(pfile, false);
    EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, 1, back.data(), nullptr, 0, 0), FASTK_FileClosing);
    EXPECT_EQ(g_famgr.OpStatus(pop, true), FASTK_Ok);
    EXPECT_TRUE(back == bytes);
    EXPECT_FALSE(g_famgr.CloseFile(pfile, true));
    ReleaseUnderOwnerLock(pop);
    ReleaseUnderOwnerLock(pfile);
}

// Four threads open, read, write, cancel and wait on loose files and archive
// entries at once; every byte must match, every callback come once and the
// request records go back to their heap.
TEST_F(FaFile, StressFromFourThreads)
{
    const std::string dir = qmtest::CleanArchiveFolder();
    std::vector<std::pair<std::string, std::string>> aentry;
    for (int i = 0; i < 4; ++i)
        aentry.push_back(
            {"stress\\e" + std::to_string(i) + ".bin", Pattern(kcbMiB + 4096 * size_t(i), 10 + uint32_t(i))});
    CMountedArchive archive(dir + "/stress.tbarc", aentry);
    ASSERT_EQ(archive.m_status, FASTK_Ok);
    const int cOpsBefore = g_famgr.m_shbOps.m_cSlotUsed;

    std::atomic<int> cFault{0};
    std::mutex mtxLog;
    auto fault = [&](int line, int32_t status) {
        ++cFault;
        std::lock_guard<std::mutex> lock(mtxLog);
        ADD_FAILURE() << "check at line " << line << ", status " << status;
    };
    auto worker = [&](int iThread) {
        std::mt19937 rng(uint32_t(100 + iThread));
        const std::string pathLoose = m_dir + "/loose" + std::to_string(iThread) + ".bin";
        for (int iRound = 0; iRound < 12; ++iRound) {
            // Write a loose file in pieces and read it back in order.
            const std::string bytes = Pattern(256 * 1024 + rng() % 65536, rng());
            CFaFile *pfile = nullptr;
            if (g_famgr.OpenFile(&pfile, true, pathLoose.c_str(),
                                 kgrfFaOpenReadWrite | kgrfFaOpenCreate | kgrfFaOpenTruncate,
                                 kgrfFaPermRead | kgrfFaPermWrite, 0, int32_t(rng() % 10), nullptr,
                                 nullptr) != FASTK_Ok) {
                fault(__LINE__, -1);
                continue;
            }
            SOpLog alog[3];
            CFaOp *apop[3] = {};
            const size_t cbHalf = bytes.size() / 2;
            SFaOptions opt = {OnOpDone, &alog[0], FaNowUs() + int64_t(rng() % 100000), -1};
            g_famgr.Write(&apop[0], pfile, false, cbHalf, bytes.data(), &opt, 0, -1);
            opt.pvUser = &alog[1];
            g_famgr.Write(&apop[1], pfile, false, bytes.size() - cbHalf, bytes.data() + cbHalf, &opt, 0, -1);
            std::string back(bytes.size(), '\0');
            opt.pvUser = &alog[2];
            g_famgr.Read(&apop[2], pfile, false, back.size(), back.data(), &opt, 0, 0);
            for (int i = 0; i < 3; ++i) {
                const int32_t status = g_famgr.OpStatus(apop[i], true);
                if (status != FASTK_Ok || alog[i].cCall.load() != 1)
                    fault(__LINE__ * 10 + i, status * 100 + alog[i].cCall.load());
                ReleaseUnderOwnerLock(apop[i]);
            }
            if (back != bytes)
                fault(__LINE__, 0);
            g_famgr.CloseFile(pfile, (iRound & 1) != 0);
            ReleaseUnderOwnerLock(pfile);

            // Read an archive entry, cancelling some reads.
            const auto &entry = aentry[rng() % aentry.size()];
            CFaFile *pfileEntry = nullptr;
            if (g_famgr.OpenFile(&pfileEntry, true, InArchive(entry.first.c_str()).c_str(), 0, 0, -1, -1,
                                 nullptr, nullptr) != FASTK_Ok) {
                fault(__LINE__, -1);
                continue;
            }
            std::string backEntry(entry.second.size(), '\0');
            SOpLog logEntry;
            CFaOp *pop = nullptr;
            const SFaOptions optEntry = {OnOpDone, &logEntry, 0, int32_t(rng() % 10)};
            g_famgr.Read(&pop, pfileEntry, false, backEntry.size(), backEntry.data(), &optEntry, 0, -1);
            if (rng() % 3 == 0)
                g_famgr.Cancel(pop, false);
            const int32_t status = g_famgr.OpStatus(pop, true);
            if (logEntry.cCall.load() != 1 || (status == FASTK_Ok && backEntry != entry.second) ||
                (status != FASTK_Ok && status != FASTK_Cancelled))
                fault(__LINE__, status * 100 + logEntry.cCall.load());
            ReleaseUnderOwnerLock(pop);
            g_famgr.FCancelFile(pfileEntry, rng() % 2 == 0);
            ReleaseUnderOwnerLock(pfileEntry);
        }
    };
    std::vector<std::thread> athread;
    for (int i = 0; i < 4; ++i)
        athread.emplace_back(worker, i);
    for (std::thread &thread : athread)
        thread.join();
    EXPECT_EQ(cFault.load(), 0);
    // Files closed without waiting finish on the worker: wait for them.
    for (int i = 0; i < 1000 && g_famgr.m_shbOps.m_cSlotUsed != cOpsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_famgr.m_shbOps.m_cSlotUsed, cOpsBefore);
}
