// Events, commits and drains on a graph of 20,000 instances (200 missions of 100 steps each, one
// after the other), against copying the graph's run states.

#include "ne/core/allocstack.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "tools/tgc/tgc.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kcMission = 200;
constexpr int kcStep = 100;
constexpr int kcDrainEvent = 100;

std::string BigGraphText()
{
    std::string str = "fact DONE int 0\n";
    for (int m = 0; m < kcMission; ++m) {
        str += "node m" + std::to_string(m) + "\n";
        for (int s = 0; s < kcStep; ++s) {
            str += "inst s" + std::to_string(m) + "_" + std::to_string(s) + " node=m" + std::to_string(m) +
                   (s == 0 ? " outcome=0 save=1" : "") + "\n";
        }
    }
    for (int m = 0; m < kcMission; ++m) {
        for (int s = 0; s < kcStep; ++s) {
            const bool fLast = s + 1 == kcStep;
            if (fLast && m + 1 == kcMission)
                continue;
            str += "next s" + std::to_string(m) + "_" + std::to_string(s) + " s" +
                   std::to_string(fLast ? m + 1 : m) + "_" + std::to_string(fLast ? 0 : s + 1) + "\n";
        }
        str += "elem s" + std::to_string(m) + "_" + std::to_string(kcStep - 1) + " fact DONE add 1\n";
    }
    return str + "entry s0_0\n";
}

struct SBigGraph
{
    SBigGraph()
    {
        std::vector<uint8_t> blob;
        std::string strError;
        if (!TgcCompile(BigGraphText(), &blob, &strError) || !graph.FLoad(blob.data(), blob.size()) ||
            !mgr.Bind(graph.PImage(), graph.CbImage()))
            std::abort();
        mgr.GoLive(nullptr, 1);
    }
    // Back to a new game.
    void Restart()
    {
        mgr.Bind(graph.PImage(), graph.CbImage());
        mgr.GoLive(nullptr, 1);
    }

    CTaskGraphBlob graph;
    CTaskGraphMgr mgr;
};

SBigGraph &BigGraph()
{
    static SBigGraph s_graph;
    return s_graph;
}

// Completes the one available instance through a queued event and a drain.
void BM_TaskEvent(benchmark::State &state)
{
    SBigGraph &big = BigGraph();
    big.Restart();
    int16_t iinst = 0;
    for (auto _ : state) {
        if (iinst >= big.mgr.m_cinst) {
            state.PauseTiming();
            big.Restart();
            iinst = 0;
            state.ResumeTiming();
        }
        big.mgr.QueueTaskComplete(big.mgr.m_apinst[iinst++]);
        big.mgr.DrainEventQueue();
    }
}
BENCHMARK(BM_TaskEvent)->Unit(benchmark::kMicrosecond);

// A scratch with one instance moved between available and complete, committed.
void BM_TaskCommit(benchmark::State &state)
{
    SBigGraph &big = BigGraph();
    big.Restart();
    const int16_t iinst = 0;
    int stateNext = TGTS_Complete;
    for (auto _ : state) {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(&big.mgr);
        scratch.Entry(iinst).SetState(stateNext);
        big.mgr.CommitScratch(scratch, TSEEKK_None, ~0ull);
        stateNext = stateNext == TGTS_Complete ? TGTS_Available : TGTS_Complete;
    }
}
BENCHMARK(BM_TaskCommit)->Unit(benchmark::kMicrosecond);

// A drain of a hundred queued completions, each making the next step available.
void BM_TaskFullDrain(benchmark::State &state)
{
    SBigGraph &big = BigGraph();
    for (auto _ : state) {
        state.PauseTiming();
        big.Restart();
        state.ResumeTiming();
        // Each completion is queued by the one before it, as the handlers of a live game do.
        for (int16_t i = 0; i < kcDrainEvent; ++i)
            big.mgr.QueueTaskComplete(big.mgr.m_apinst[i]);
        big.mgr.DrainEventQueue();
    }
    state.SetItemsProcessed(state.iterations() * kcDrainEvent);
}
BENCHMARK(BM_TaskFullDrain)->Unit(benchmark::kMicrosecond);

// The floor every operation above pays at least once: one pass over the run states.
void BM_CopyRunStates(benchmark::State &state)
{
    SBigGraph &big = BigGraph();
    std::vector<uint32_t> aw(size_t(big.mgr.m_cinst));
    for (auto _ : state) {
        for (int i = 0; i < big.mgr.m_cinst; ++i)
            aw[size_t(i)] = big.mgr.m_ainststate[i].m_grfState;
        benchmark::DoNotOptimize(aw.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRunStates)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
