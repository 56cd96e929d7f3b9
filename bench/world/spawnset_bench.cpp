#include "ne/object/lo.h"
#include "ne/object/sodata.h"
#include "ne/object/spawncontext.h"
#include "ne/reflect/classref.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"
#include "tools/worldkit/spawnsetkit.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kcNode = 100;
constexpr int kcObjectPerNode = 100; // 10,000 solid objects, one root and 99 children a node

worldkit::CSpawnSetImage &Image()
{
    static worldkit::CSpawnSetImage s_image(worldkit::TreeFixture(kcNode, kcObjectPerNode, kcidSoData));
    return s_image;
}

void SetRate(benchmark::State &state)
{
    // Thousands of objects a second: objects spawned per millisecond.
    state.counters["kobjects"] = benchmark::Counter(
        double(state.iterations()) * kcNode * kcObjectPerNode / 1000.0, benchmark::Counter::kIsRate);
}

void DestroySet(CSpawnSet *pset)
{
    CSpawnSet::DestroyObjects(pset);
    CSpawnSet::Release(pset);
    g_worldmgr.ReleaseDestroyedObjects();
}

// The spawner's one call.
void BM_SpawnFromSpawnSet(benchmark::State &state)
{
    const SSpawnSetDef *pdef = Image().PDef();
    for (auto _ : state) {
        CSpawnSet *pset = PSpawnFromSpawnSet(pdef, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                             nullptr, nullptr);
        state.PauseTiming();
        pset->AddRef();
        DestroySet(pset);
        state.ResumeTiming();
    }
    SetRate(state);
}
BENCHMARK(BM_SpawnFromSpawnSet)->Unit(benchmark::kMillisecond);

// The pack loader's steps: nodes, members one by one, linking, initialisers, completion.
void BM_SpawnStepByStep(benchmark::State &state)
{
    const SSpawnSetDef *pdef = Image().PDef();
    const SSpawnContext ctx;
    for (auto _ : state) {
        CSpawnSet *pset = new CSpawnSet(pdef, nullptr, nullptr);
        pset->AddRef();
        pset->InitIdRanges();
        for (int i = 0; i < pdef->m_cNode; ++i)
            pset->CreateDefinition(i, nullptr, &ctx);
        for (int i = 0; i < pdef->m_cRec; ++i)
            pset->SpawnMember(0, nullptr, -1, nullptr, i, &ctx);
        pset->LinkMembers(nullptr);
        for (int i = 0; i < pset->m_aplo.C(); ++i)
            pset->RunMemberInitialiser(i);
        pset->ApplyInjections();
        pset->FireApplyProps();
        pset->CompleteMemberSpawns();
        state.PauseTiming();
        DestroySet(pset);
        state.ResumeTiming();
    }
    SetRate(state);
}
BENCHMARK(BM_SpawnStepByStep)->Unit(benchmark::kMillisecond);

// The factories alone: the same 10,000 objects made and freed, nothing else.
void BM_FactoriesAlone(benchmark::State &state)
{
    worldkit::CSpawnSetImage &image = Image();
    const SSpawnContext ctx;
    std::vector<CBasic *> apobj(size_t(kcNode) * kcObjectPerNode);
    for (auto _ : state) {
        for (size_t i = 0; i < apobj.size(); ++i)
            apobj[i] = static_cast<CBasic *>(SClassRef::PCreate(image.PObjectData(int(i)), &ctx));
        state.PauseTiming();
        for (CBasic *pobj : apobj)
            DeleteVirtualObject(pobj);
        state.ResumeTiming();
    }
    SetRate(state);
}
BENCHMARK(BM_FactoriesAlone)->Unit(benchmark::kMillisecond);

} // namespace
