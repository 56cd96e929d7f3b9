// Cost per job of the job manager: 100,000 empty and 100,000 tiny jobs, as one large batch and
// as batches of 64, each waited for by a helping caller; a serial loop over the same tiny work is
// the floor.
#include "ne/core/jobmgr.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

constexpr int s_cJob = 100'000;
constexpr int s_cJobPerSmallBatch = 64;
constexpr int s_cTinyWords = 64;

CJobManager *PStarted()
{
    CJobManager *pjobmgr = PJobManager();
    if (!pjobmgr->CWorker())
        pjobmgr->StartWorkers(-1);
    return pjobmgr;
}

void EmptyJob(void *) {}

struct STiny
{
    uint32_t au[s_cTinyWords];
    uint32_t uSum;
};

void TinyJob(void *pv)
{
    STiny *ptiny = static_cast<STiny *>(pv);
    uint32_t u = 0;
    for (uint32_t w : ptiny->au)
        u = u * 31 + w;
    ptiny->uSum = u;
}

std::vector<STiny> &Tinies()
{
    static std::vector<STiny> s_atiny = [] {
        std::vector<STiny> atiny(s_cJob);
        for (int i = 0; i < s_cJob; ++i)
            for (int j = 0; j < s_cTinyWords; ++j)
                atiny[i].au[j] = uint32_t(i * 7 + j);
        return atiny;
    }();
    return s_atiny;
}

// Batches of cJobPerBatch jobs over all s_cJob jobs, in heap memory laid out as the engine's
// batches are (header, then jobs).
void RunJobs(benchmark::State &state, PFNJOB pfn, bool fTiny, int cJobPerBatch)
{
    CJobManager *pjobmgr = PStarted();
    const int cBatch = (s_cJob + cJobPerBatch - 1) / cJobPerBatch;
    const uint32_t cbBatch = CJobBatch::CbFor(cJobPerBatch);
    std::vector<uint64_t> aqw((size_t(cbBatch) * cBatch + 7) / 8);
    auto pbatchAt = [&](int i) {
        return reinterpret_cast<CJobBatch *>(reinterpret_cast<uint8_t *>(aqw.data()) + size_t(cbBatch) * i);
    };
    std::vector<STiny> &atiny = Tinies();
    for (auto _ : state) {
        int iJob = 0;
        for (int iBatch = 0; iBatch < cBatch; ++iBatch) {
            CJobBatch *pbatch = pbatchAt(iBatch);
            pbatch->Init();
            for (int j = 0; j < cJobPerBatch && iJob < s_cJob; ++j, ++iJob)
                pbatch->AppendJob(pfn, fTiny ? &atiny[iJob] : nullptr);
            pjobmgr->SubmitBatch(pbatch, false);
        }
        for (int iBatch = 0; iBatch < cBatch; ++iBatch)
            pjobmgr->WaitForBatch(pbatchAt(iBatch), 0);
    }
    state.counters["per_job"] = benchmark::Counter(
        double(s_cJob), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * s_cJob);
}

void BM_EmptyJobsOneBatch(benchmark::State &state)
{
    RunJobs(state, EmptyJob, false, s_cJob);
}
void BM_EmptyJobsSmallBatches(benchmark::State &state)
{
    RunJobs(state, EmptyJob, false, s_cJobPerSmallBatch);
}
void BM_TinyJobsOneBatch(benchmark::State &state)
{
    RunJobs(state, TinyJob, true, s_cJob);
}
void BM_TinyJobsSmallBatches(benchmark::State &state)
{
    RunJobs(state, TinyJob, true, s_cJobPerSmallBatch);
}

void BM_TinyWorkSerial(benchmark::State &state)
{
    std::vector<STiny> &atiny = Tinies();
    for (auto _ : state) {
        for (STiny &tiny : atiny)
            TinyJob(&tiny);
        benchmark::ClobberMemory();
    }
    state.counters["per_job"] = benchmark::Counter(
        double(s_cJob), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * s_cJob);
}

} // namespace

BENCHMARK(BM_EmptyJobsOneBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyJobsSmallBatches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyJobsOneBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyJobsSmallBatches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyWorkSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
