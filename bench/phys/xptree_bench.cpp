#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/phys/physroot.h"
#include "ne/phys/physset.h"
#include "ne/phys/physsetdata.h"
#include "ne/phys/physshape.h"
#include "ne/phys/xp.h"
#include "ne/world/worldmgr.h"
#include "tools/physgen/physgen.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

// The query world's tree over 1,000 to 100,000 one-box sets scattered over a square of
// 2,000 units: a refit that re-enters every set, a refit after a tenth of them moved, and
// small box queries. The refit's cost per set should grow no faster than the tree's depth,
// a query's with the sets it finds.

namespace {

struct SScatteredSets
{
    SPhysGenShape shape;
    SPhysShapeData data;
    SPhysShapeRef ref = {0, -1};
    int32_t iBone = -1;
    SPhysTree treeTop = {};
    SPhysSetData def = {};
    std::vector<std::unique_ptr<CPhysSet>> arypset;
    std::vector<std::unique_ptr<SPhysRoot>> aryproot;
    std::vector<SVec4> arypos;

    explicit SScatteredSets(int cSet)
    {
        PhysGenBox({-1, -1, 0, 1}, {1, 1, 2, 1}, shape);
        shape.Bind();
        data = shape.data;
        def.adata = &data;
        def.cData = 1;
        def.aref = &ref;
        def.cShape = 1;
        def.aiBone = &iBone;
        def.cMatrix = 1;
        def.nodeTop.Init();
        def.nodeTop.nodek = PHYSNODEK_Shape;
        def.nodeTop.iMatrix = 0;
        def.nodeTop.iShape = 0;
        def.nodeTop.box = data.LocalBox();
        g_worldmgr.m_xp.Reset();
        std::mt19937 rng{unsigned(cSet)};
        std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
        for (int i = 0; i < cSet; ++i) {
            arypset.push_back(std::make_unique<CPhysSet>());
            aryproot.push_back(std::make_unique<SPhysRoot>(nullptr));
            CPhysSet &set = *arypset.back();
            set.Init(&def, nullptr, nullptr);
            set.m_ashape[0].fActive = 1;
            arypos.push_back({dist(rng), dist(rng), 0.0f, 1.0f});
            Place(i, arypos.back());
            aryproot.back()->LinkSet(&set);
            aryproot.back()->SetLevel(0);
        }
        g_worldmgr.m_xp.RefitTree();
    }
    ~SScatteredSets()
    {
        arypset.clear(); // each set leaves its root and the tree
        aryproot.clear();
        g_worldmgr.m_xp.RefitTree();
    }

    void Place(int i, const SVec4 &pos)
    {
        arypset[i]->m_psubtree->AMatCurrent()[0].row[3] = pos;
        arypset[i]->MarkChanged();
    }
};

void BM_RefitEverySet(benchmark::State &state)
{
    SScatteredSets sets(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < int(sets.arypset.size()); ++i)
            sets.Place(i, sets.arypos[i]);
        g_worldmgr.m_xp.RefitTree();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefitEverySet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_RefitATenthMoved(benchmark::State &state)
{
    SScatteredSets sets(int(state.range(0)));
    const int cSet = int(sets.arypset.size());
    int iNext = 0;
    for (auto _ : state) {
        for (int k = 0; k < cSet / 10; ++k, iNext = (iNext + 7) % cSet)
            sets.Place(iNext, sets.arypos[iNext] + SVec4{0.5f, 0, 0, 0});
        g_worldmgr.m_xp.RefitTree();
    }
    state.SetItemsProcessed(state.iterations() * (cSet / 10));
}
BENCHMARK(BM_RefitATenthMoved)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_QuerySmallBox(benchmark::State &state)
{
    SScatteredSets sets(int(state.range(0)));
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
    std::vector<SVec4> arycentre;
    for (int i = 0; i < 256; ++i)
        arycentre.push_back({dist(rng), dist(rng), 1.0f, 1.0f});
    int i = 0;
    int64_t cFound = 0;
    for (auto _ : state) {
        const SVec4 &c = arycentre[size_t(i++ & 255)];
        CAllocStackFrame frame;
        CScratchAry<SPhysShape *> aryshape;
        g_worldmgr.m_xp.QueryBroadphase(c - SVec4{20, 20, 1, 0}, c + SVec4{20, 20, 1, 0}, nullptr, aryshape);
        cFound += aryshape.C();
    }
    state.counters["found"] = benchmark::Counter(double(cFound), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuerySmallBox)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
