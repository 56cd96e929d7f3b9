#include "ne/core/platform_thread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <xmmintrin.h>

using namespace ksd::Platform;

namespace {

// What a thread sees of itself, filled by its entry.
struct SProbe
{
    char szName[16] = {};
    int nice = 0;
    cpu_set_t cpus;
    uint32_t threadId = 0;
    unsigned mxcsr = 0;
    size_t cbStack = 0;
    int cRuns = 0;
};

int ProbeEntry(void *pv)
{
    SProbe *pprobe = static_cast<SProbe *>(pv);
    pthread_getname_np(pthread_self(), pprobe->szName, sizeof(pprobe->szName));
    errno = 0;
    pprobe->nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    pthread_getaffinity_np(pthread_self(), sizeof(pprobe->cpus), &pprobe->cpus);
    pprobe->threadId = CurrentThreadId();
    pprobe->mxcsr = _mm_getcsr();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &pprobe->cbStack);
        pthread_attr_destroy(&attr);
    }
    ++pprobe->cRuns;
    return 42;
}

SProbe RunProbe(uint64_t cbStack, uint64_t affinityMask, int32_t priority, const char *pszName)
{
    SProbe probe;
    Thread thread;
    thread.Configure(cbStack, affinityMask, priority, 0, pszName);
    thread.Start(ProbeEntry, &probe);
    thread.Join();
    return probe;
}

int NiceOfProcess()
{
    return getpriority(PRIO_PROCESS, getpid());
}

// Raising a thread above the process's priority needs a privilege this host may lack.
bool FCanRaisePriority()
{
    std::atomic<bool> fCan{false};
    Thread thread;
    thread.Start(
        [](void *pv) -> int {
            const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
            static_cast<std::atomic<bool> *>(pv)->store(
                nice > -20 && setpriority(PRIO_PROCESS, id_t(gettid()), nice - 1) == 0);
            return 0;
        },
        &fCan);
    thread.Join();
    return fCan.load();
}

int LowestAllowedCpu()
{
    cpu_set_t set;
    sched_getaffinity(0, sizeof(set), &set);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            return i;
    return 0;
}

} // namespace

TEST(PlatformThread, StartRunsTheEntryAndJoinAllowsARestart)
{
    SProbe probe;
    Thread thread;
    thread.Start(ProbeEntry, &probe);
    const uint32_t threadId = Thread::Id(&thread.handle);
    EXPECT_NE(threadId, 0u);
    EXPECT_NE(threadId, CurrentThreadId());
    thread.Join();
    EXPECT_EQ(probe.cRuns, 1);
    EXPECT_EQ(probe.threadId, threadId);
    EXPECT_EQ(thread.state.load(), 0);
    EXPECT_EQ(thread.handle.hThread, 0u);

    thread.Start(ProbeEntry, &probe);
    thread.Join();
    EXPECT_EQ(probe.cRuns, 2);
}

TEST(PlatformThread, ReturnedBitIsSetWhenTheEntryReturns)
{
    Thread thread;
    std::atomic<bool> fRelease{false};
    thread.Start(
        [](void *pv) -> int {
            while (!static_cast<std::atomic<bool> *>(pv)->load())
                sched_yield();
            return 0;
        },
        &fRelease);
    EXPECT_EQ(thread.state.load() & Thread::s_bStateReturned, 0);
    fRelease = true;
    while (!(thread.state.load() & Thread::s_bStateReturned))
        sched_yield();
    EXPECT_EQ(thread.state.load(), Thread::s_bStateStarted | Thread::s_bStateReturned);
    // Destroying a thread whose entry has returned joins it.
}

TEST(PlatformThread, NamesAreCutToFitAndDefaulted)
{
    const std::string str40(40, 'n');
    Thread thread;
    thread.Configure(0, 0, 0, 0, str40.c_str());
    EXPECT_EQ(std::string(thread.params.name), str40.substr(0, 31));

    // The system keeps the first 15 characters.
    EXPECT_STREQ(RunProbe(0, 0, 0, "JobWorker").szName, "JobWorker");
    EXPECT_STREQ(RunProbe(0, 0, 0, "MatchDnsResolve").szName, "MatchDnsResolve");
    EXPECT_STREQ(RunProbe(0, 0, 0, str40.c_str()).szName, str40.substr(0, 15).c_str());
    EXPECT_STREQ(RunProbe(0, 0, 0, "").szName, "KsdPlatformThre");

    // SetParams forces the terminator even when the record lacks one.
    ThreadParams params;
    memset(&params, 'x', sizeof(params));
    params.stackSize = 0;
    params.affinityMask = 0;
    params.priority = 0;
    thread.SetParams(&params);
    EXPECT_EQ(strlen(thread.params.name), 31u);
}

TEST(PlatformThread, PriorityLevelsMapToSchedulerValues)
{
    struct Case
    {
        int32_t priority;
        int niceBase;
        bool fValid;
        int nice;
    };
    const Case aCase[] = {
        {0, 0, true, 0},     {-1, 0, true, 5},   {-2, 0, true, 10},  {1, 0, true, -5},
        {2, 0, true, -10},   {-15, 0, true, 19}, {15, 0, true, -20}, {-2, 15, true, 19},
        {2, -15, true, -20}, {1, 4, true, -1},   {3, 0, false, 0},   {-16, 0, false, 0},
    };
    for (const Case &c : aCase) {
        int nice = 1234;
        EXPECT_EQ(FNiceFromPriority(c.priority, c.niceBase, &nice), c.fValid) << c.priority;
        if (c.fValid) {
            EXPECT_EQ(nice, c.nice) << c.priority << " from " << c.niceBase;
        }
    }
}

TEST(PlatformThread, ConfiguredPriorityIsApplied)
{
    const int niceBase = NiceOfProcess();
    auto clamp = [](int n) { return n < -20 ? -20 : (n > 19 ? 19 : n); };
    EXPECT_EQ(RunProbe(0, 0, 0, "p0").nice, niceBase);
    EXPECT_EQ(RunProbe(0, 0, -1, "pm1").nice, clamp(niceBase + 5));
    EXPECT_EQ(RunProbe(0, 0, -7, "pm7").nice, clamp(niceBase + 10)); // lowest
    // Highest when the host allows raising a priority; otherwise it stays normal.
    const int niceRaised = RunProbe(0, 0, 5, "p5").nice;
    EXPECT_EQ(niceRaised, FCanRaisePriority() ? clamp(niceBase - 10) : niceBase);
}

TEST(PlatformThread, ConfiguredAffinityIsApplied)
{
    const int iCpu = LowestAllowedCpu();
    ASSERT_LT(iCpu, 64);
    const SProbe probe = RunProbe(0, uint64_t(1) << iCpu, 0, "affine");
    EXPECT_EQ(CPU_COUNT(&probe.cpus), 1);
    EXPECT_TRUE(CPU_ISSET(iCpu, &probe.cpus));
}

TEST(PlatformThread, StackIsAtLeastTheAskedSize)
{
    for (uint64_t cb : {uint64_t(0x4000), uint64_t(0x10000), uint64_t(8) << 20}) {
        const SProbe probe = RunProbe(cb, 0, 0, "stack");
        EXPECT_GE(probe.cbStack, cb);
    }
}

TEST(PlatformThread, ThreadsRunWithDenormalsFlushedToZero)
{
    const unsigned mxcsrSaved = _mm_getcsr();
    _mm_setcsr(mxcsrSaved & ~0x8040u);
    const SProbe probe = RunProbe(0, 0, 0, "ftz");
    _mm_setcsr(mxcsrSaved);
    EXPECT_NE(probe.mxcsr & 0x8000u, 0u);
}

TEST(PlatformThread, CreateFailsWithoutRunningWhenParamsCannotBeApplied)
{
    ThreadParams paramsBadPriority = {0, 0, 20, 0, "bad"};
    ThreadParams paramsBadAffinity = {0, 0, 0, 0, "bad"};
    cpu_set_t set;
    sched_getaffinity(0, sizeof(set), &set);
    for (int i = 63; i >= 0; --i) {
        if (!CPU_ISSET(i, &set)) {
            paramsBadAffinity.affinityMask = uint64_t(1) << i;
            break;
        }
    }
    for (const ThreadParams *pparams : {&paramsBadPriority, &paramsBadAffinity}) {
        if (!pparams->affinityMask && pparams == &paramsBadAffinity)
            continue; // every processor is usable here
        Thread thread;
        SProbe probe;
        EXPECT_EQ(ThreadCreate(&thread.handle, pparams, ProbeEntry, &probe), -1);
        EXPECT_EQ(probe.cRuns, 0);
        EXPECT_EQ(thread.handle.hThread, 0u);
    }
    EXPECT_EQ(ThreadCreate(nullptr, nullptr, ProbeEntry, nullptr), -1);
    Thread thread;
    EXPECT_EQ(ThreadCreate(&thread.handle, nullptr, nullptr, nullptr), -1);
}

TEST(PlatformThread, ByIdHelpersChangeARunningThread)
{
    struct SShared
    {
        std::atomic<uint32_t> threadId{0};
        std::atomic<bool> fRelease{false};
        SProbe probe;
    } shared;
    Thread thread;
    thread.Start(
        [](void *pv) -> int {
            SShared *p = static_cast<SShared *>(pv);
            p->threadId = CurrentThreadId();
            while (!p->fRelease.load())
                sched_yield();
            return ProbeEntry(&p->probe);
        },
        &shared);
    while (!shared.threadId.load())
        sched_yield();
    const int iCpu = LowestAllowedCpu();
    SetThreadAffinityById(shared.threadId, uint64_t(1) << iCpu);
    SetThreadPriorityById(shared.threadId, -2);
    shared.fRelease = true;
    thread.Join();
    EXPECT_EQ(CPU_COUNT(&shared.probe.cpus), 1);
    EXPECT_TRUE(CPU_ISSET(iCpu, &shared.probe.cpus));
    const int niceLowest = NiceOfProcess() + 10;
    EXPECT_EQ(shared.probe.nice, niceLowest > 19 ? 19 : niceLowest);
}

TEST(PlatformThreadDeathTest, MisuseStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto blockForever = [](void *) -> int {
        for (;;)
            pause();
    };
    EXPECT_DEATH(
        {
            Thread thread;
            thread.Start(blockForever, nullptr);
            thread.Start(blockForever, nullptr);
        },
        "started thread");
    EXPECT_DEATH(
        {
            Thread thread;
            thread.Join();
        },
        "not started");
    EXPECT_DEATH(
        {
            Thread thread;
            thread.Start(blockForever, nullptr);
        },
        "while its thread runs");
    EXPECT_DEATH(
        {
            Thread thread;
            thread.Start(nullptr, nullptr);
        },
        "null entry");
}
