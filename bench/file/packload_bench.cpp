#include "ne/file/archivemgr.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "tools/sampleworld/sampleworld.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// Loading the sample world's five packs to their loaded state and unloading them again
// (through the archive's LZ4 container, the worker thread, the state machine and the
// linker), against pread of the archive's bytes alone. The files stay in a folder below
// /tmp for the run.
namespace {

const std::string &ArchivePath()
{
    static const std::string s_path = [] {
        char szDir[] = "/tmp/qmpackbenchXXXXXX";
        const std::string dir = mkdtemp(szDir);
        g_strWorkingDirectory = CStr(dir.c_str());
        CArchiveMgr::EnsureRoots();
        g_famgr.Start();
        g_packpagepools.InitBudget();
        for (int i = 0; i < kcPagePool; ++i)
            g_packpagepools.m_acbBudget[i] = 64 * CbPageOfPool(i);
        g_packpagepools.Init();
        std::string strError;
        if (!sampleworld::FWriteSampleWorld(dir, &strError))
            std::abort();
        return dir + "/gapack_world.tbarc";
    }();
    return s_path;
}

void AskAll(const std::vector<CPack *> &apack, int32_t state)
{
    for (CPack *ppack : apack) {
        CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, state, kusFaClockOrigin, kFaPriorityDefault);
        ReleasePackTicket(&pticket);
    }
    g_packset.PageInLoop(nullptr, 0);
}

void BM_LoadSamplePacks(benchmark::State &state)
{
    CFaArchive *parchive = nullptr;
    if (g_famgr.MountArchive(&parchive, true, ArchivePath().c_str(), 0, -1, nullptr, nullptr) != 0)
        std::abort();
    std::vector<CPack *> apack;
    for (const auto &sample : sampleworld::g_asamplepack)
        apack.push_back(PPackFindOrCreate(&g_packset, sample.pszName, sample.kind));
    for (auto _ : state) {
        AskAll(apack, kstatePackLoaded);
        AskAll(apack, kstatePackUnloaded);
        g_packpagepools.RunDeferredReleases();
    }
    for (CPack *ppack : apack) {
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }
    ReleaseUnderOwnerLock(parchive);
}
BENCHMARK(BM_LoadSamplePacks)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PreadSampleArchive(benchmark::State &state)
{
    const int fd = open(ArchivePath().c_str(), O_RDONLY);
    const off_t cb = lseek(fd, 0, SEEK_END);
    std::vector<char> ab(static_cast<size_t>(cb), 0);
    for (auto _ : state) {
        if (pread(fd, ab.data(), ab.size(), 0) != cb)
            std::abort();
        benchmark::DoNotOptimize(ab.data());
    }
    close(fd);
}
BENCHMARK(BM_PreadSampleArchive)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
