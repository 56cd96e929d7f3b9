#include "ne/core/frameclock.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "ne/world/worldupdater.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <queue>
#include <vector>

namespace {

// An updater with a little work, done after one call.
class CBenchUpdater final : public SWorldUpdater
{
public:
    int Update() override
    {
        benchmark::DoNotOptimize(++m_cCall);
        return 1;
    }
    CBasic *Owner() override { return nullptr; }
    int m_cCall = 0;
};

// Updaters in trees of eight (a root and seven children), spread over lists 0 to 4.
struct SUpdaterForest
{
    explicit SUpdaterForest(int cUpdater)
    {
        aupd.reserve(size_t(cUpdater));
        for (int i = 0; i < cUpdater; ++i) {
            aupd.push_back(std::make_unique<CBenchUpdater>());
            CBenchUpdater *pupd = aupd.back().get();
            pupd->m_listk = int8_t((i / 8) % 5);
            pupd->m_fDisabled = 0;
            pupd->m_abRequest[0] = 1;
            if (i % 8 == 0)
                pupd->m_grfOrder = SWorldUpdater::kfOrderCharacter;
            else
                pupd->SetParent(aupd[size_t(i - i % 8)].get());
            pupd->SyncRegistration();
        }
    }
    ~SUpdaterForest()
    {
        for (auto &pupd : aupd) {
            pupd->m_fDisabled = 1;
            pupd->SyncRegistration();
        }
        for (auto &aryList : g_worldmgr.m_aapupdList)
            aryList.Free();
    }
    std::vector<std::unique_ptr<CBenchUpdater>> aupd;
};

void BM_UpdatePhases(benchmark::State &state)
{
    SUpdaterForest forest(int(state.range(0)));
    for (auto _ : state)
        g_worldmgr.Update(0x3e); // phases 1 to 5; phase 0 reorders
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdatePhases)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_UpdatePhaseZero(benchmark::State &state)
{
    SUpdaterForest forest(int(state.range(0)));
    for (auto _ : state)
        g_worldmgr.Update(0x1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdatePhaseZero)->Arg(1000)->Arg(5000)->Arg(20000);

// The floor: one virtual call per updater, no ordering.
void BM_FlatVirtualLoop(benchmark::State &state)
{
    SUpdaterForest forest(int(state.range(0)));
    std::vector<SWorldUpdater *> apupd;
    for (auto &pupd : forest.aupd)
        apupd.push_back(pupd.get());
    for (auto _ : state) {
        for (SWorldUpdater *pupd : apupd)
            benchmark::DoNotOptimize(pupd->Update());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatVirtualLoop)->Arg(1000)->Arg(5000)->Arg(20000);

constexpr int kcTimer = 10000;
constexpr int kcFrame = 600;
constexpr int32_t kdtickFrame = 24; // 60 frames a second

// Due ticks over the 600 frames, with many ties.
int32_t TickDue(int i)
{
    return 1 + (i * 7919) % (kcFrame * kdtickFrame / 4) * 4;
}

struct SBenchTimer final : SWorldTimer
{
    void Fire() override { benchmark::DoNotOptimize(++s_cFired); }
    static inline int s_cFired = 0;
};

void BM_WorldTimers(benchmark::State &state)
{
    const int32_t tickSaved = g_frameclock.m_aclk[0].m_tick;
    for (auto _ : state) {
        g_frameclock.m_aclk[0].m_tick = 0;
        for (int i = 0; i < kcTimer; ++i)
            InitWorldTimer(new SBenchTimer, TickDue(i), 0);
        for (int iFrame = 0; iFrame < kcFrame; ++iFrame) {
            g_frameclock.m_aclk[0].m_tick += kdtickFrame;
            FireDueWorldTimers(&g_worldmgr);
        }
    }
    g_frameclock.m_aclk[0].m_tick = tickSaved;
    state.SetItemsProcessed(state.iterations() * kcTimer);
}
BENCHMARK(BM_WorldTimers);

// The same schedule on a binary heap ordered by (due tick, creation order).
void BM_PriorityQueueTimers(benchmark::State &state)
{
    struct SEntry
    {
        int32_t tickDue;
        int32_t seq;
        SBenchTimer *ptimer;
        bool operator>(const SEntry &o) const { return tickDue != o.tickDue ? tickDue > o.tickDue : seq > o.seq; }
    };
    for (auto _ : state) {
        std::priority_queue<SEntry, std::vector<SEntry>, std::greater<SEntry>> queue;
        for (int i = 0; i < kcTimer; ++i)
            queue.push({TickDue(i), i, new SBenchTimer});
        int32_t tick = 0;
        for (int iFrame = 0; iFrame < kcFrame; ++iFrame) {
            tick += kdtickFrame;
            while (!queue.empty() && queue.top().tickDue <= tick) {
                SBenchTimer *ptimer = queue.top().ptimer;
                queue.pop();
                ptimer->Fire();
                delete ptimer;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kcTimer);
}
BENCHMARK(BM_PriorityQueueTimers);

} // namespace
BENCHMARK_MAIN();
