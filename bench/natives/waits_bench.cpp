// A frame's pass over script threads waiting in waitforthreads and in waitfortasks (the polled
// waitables' tests, then the resume walk) against a plain loop over the same thread ids and
// task paths.

#include "ne/core/frameclock.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/natives/nativeblock.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "tests/ne/script/spliceplainclass.h"
#include "tools/spliceasm/spliceasm.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

constexpr int kcWaiter = 1000;
constexpr int kcTarget = 4; // ids or paths each waiter waits for
constexpr uint64_t khashLayoutTaskPath = 0xE15A686B0D8BB339ull;
constexpr vark kvarkEnum = 18;
constexpr vark kvarkOid = 7;
constexpr vark kvarkStruct = 24;

// Threads that run the code (one native call with the list in its block) and wait in it.
class CWaiters
{
public:
    bool FStart(const char *pszNative, int cbBlock, const std::string &strTail, CSpliceList *plist)
    {
        const std::string str = "scopeframe\n.u64 0\n.u32 256\npushdata x=" + std::to_string(cbBlock) +
                                " y=8\n.align 8\n.u64 " + std::to_string(uint64_t(uintptr_t(plist))) + "\n" +
                                strTail + "gcall x=" + std::to_string(cbBlock) + "\n.native " + pszNative +
                                "\npop x=" + std::to_string(cbBlock) + "\npushdata x=4 y=4\n.i32 0\nret x=4 y=4 z=2\n";
        std::string strError;
        if (!FSpliceAssemble(str, nullptr, 0, &m_image, &strError))
            return false;
        for (int i = 0; i < kcWaiter; ++i) {
            CSpliceThread *pthread = PSpliceThreadNew();
            pthread->AddRef();
            CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
            const CLambda lam = {m_image.PbCode(), 0, penv};
            pthread->BeginCall(lam, 2, nullptr, nullptr, &m_n, 2);
            penv->Release();
            m_arythread.push_back(pthread);
        }
        return m_arythread.back()->m_runState == kSpliceRunSuspended;
    }
    ~CWaiters()
    {
        for (CSpliceThread *pthread : m_arythread) {
            pthread->Abort();
            pthread->Release();
        }
    }

private:
    CSpliceAsmImage m_image;
    std::vector<CSpliceThread *> m_arythread;
    int32_t m_n = 0;
};

void Frame()
{
    PollSpliceWaitablesTick();
    ResumeSpliceThreadsTick();
}

void RunningClocks()
{
    for (STickClock &clk : g_frameclock.m_aclk)
        clk.m_dt = 1.0f / 30;
}

// Threads suspended until aborted: the ones waited for.
std::vector<int32_t> AryidTargets()
{
    std::vector<int32_t> aryid;
    for (int i = 0; i < kcTarget; ++i) {
        CSpliceThread *pthread = PSpliceThreadNew();
        pthread->AddRef();
        pthread->Cancel();
        aryid.push_back(pthread->m_id);
    }
    return aryid;
}

void AbortTargets(const std::vector<int32_t> &aryid)
{
    for (int32_t id : aryid) {
        CSpliceThread *pthread = PSpliceThreadFromId(id);
        pthread->Abort();
        pthread->Release();
    }
}

void BM_FrameWaitForThreads(benchmark::State &state)
{
    RunningClocks();
    const std::vector<int32_t> aryid = AryidTargets();
    CSpliceList *plist = PNativeListNew(kvarkEnum, kcTarget, aryid.data());
    plist->Retain();
    {
        CWaiters waiters;
        if (!waiters.FStart("waitforthreads mask=1", 8, "", plist)) {
            state.SkipWithError("the waiters did not wait");
            return;
        }
        for (auto _ : state)
            Frame();
    }
    plist->Release();
    AbortTargets(aryid);
}

void BM_LoopThreadIds(benchmark::State &state)
{
    const std::vector<int32_t> aryid = AryidTargets();
    for (auto _ : state) {
        int cLive = 0;
        for (int i = 0; i < kcWaiter; ++i) {
            for (int32_t id : aryid)
                cLive += FSpliceThreadIdLive(id) ? 1 : 0;
        }
        benchmark::DoNotOptimize(cLive);
    }
    AbortTargets(aryid);
}

// A list of kcTarget paths; no graph is bound, so none is done.
CSpliceList *PListOfPaths()
{
    std::vector<CSpliceStruct *> arypath;
    for (int i = 0; i < kcTarget; ++i) {
        const uint64_t aoid[] = {5000 + uint64_t(i), 7};
        CSpliceList *ploid = PNativeListNew(kvarkOid, 2, aoid);
        const void *const apv[] = {&ploid};
        arypath.push_back(CSpliceStruct::PNew(PSpliceStructDescFromHash(khashLayoutTaskPath), apv));
    }
    CSpliceList *plist = PNativeListNew(kvarkStruct, kcTarget, arypath.data());
    plist->Retain();
    return plist;
}

void BM_FrameWaitForTasks(benchmark::State &state)
{
    RunningClocks();
    CSpliceList *plist = PListOfPaths();
    {
        CWaiters waiters;
        if (!waiters.FStart("waitfortasks mask=7", 16, ".i32 0\n.i32 -1\n", plist)) {
            state.SkipWithError("the waiters did not wait");
            return;
        }
        for (auto _ : state)
            Frame();
    }
    plist->Release();
}

void BM_LoopTaskPaths(benchmark::State &state)
{
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    std::vector<STaskPath> arypath(kcTarget);
    for (int i = 0; i < kcTarget; ++i) {
        arypath[size_t(i)].m_ahash[0] = 5000 + uint64_t(i);
        arypath[size_t(i)].m_ahash[1] = 7;
        arypath[size_t(i)].m_c = 2;
    }
    for (auto _ : state) {
        int cDone = 0;
        for (int i = 0; i < kcWaiter; ++i) {
            for (const STaskPath &path : arypath)
                cDone += pmgr->RunStateByPath(path) == 2 ? 1 : 0;
        }
        benchmark::DoNotOptimize(cDone);
    }
}

} // namespace

BENCHMARK(BM_FrameWaitForThreads);
BENCHMARK(BM_LoopThreadIds);
BENCHMARK(BM_FrameWaitForTasks);
BENCHMARK(BM_LoopTaskPaths);
