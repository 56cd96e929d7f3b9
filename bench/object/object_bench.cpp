#include "ne/object/dict.h"
#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

#include <benchmark/benchmark.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kcObject = 100000;
constexpr int32_t kcidSoData = kcidSo + kcidDataOffset;

// 100,000 live objects: every tenth a solid object, names 1..100,000.
struct SWorldOfObjects
{
    SWorldOfObjects()
    {
        aplo.reserve(kcObject);
        for (int i = 0; i < kcObject; ++i) {
            SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(i % 10 ? kcidLoData : kcidSoData, nullptr));
            pdata->m_nameid = uint64_t(i + 1) * 0x9e3779b97f4a7c15ull;
            aplo.push_back(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
        }
    }
    std::vector<CLo *> aplo;
};

SWorldOfObjects &World()
{
    static SWorldOfObjects s_world;
    return s_world;
}

void BM_QueryByName(benchmark::State &state)
{
    World();
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_worldmgr.PFindObjectByName(0, (i % kcObject + 1) * 0x9e3779b97f4a7c15ull, nullptr, nullptr));
        i += 7919;
    }
}
BENCHMARK(BM_QueryByName);

void BM_QueryByClass(benchmark::State &state)
{
    World();
    CAry<CLo *> aryplo;
    for (auto _ : state) {
        aryplo.m_c = 0;
        g_worldmgr.QueryObjectsByClass(0, kcidSo, nullptr, nullptr, &aryplo);
        benchmark::DoNotOptimize(aryplo.C());
    }
    state.SetItemsProcessed(state.iterations() * (kcObject / 10));
}
BENCHMARK(BM_QueryByClass);

CVariant VarInt(int n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

void BM_DictInsert(benchmark::State &state)
{
    const int c = int(state.range(0));
    for (auto _ : state) {
        CDict dict(MEMK_Splice);
        for (int i = 0; i < c; ++i)
            dict.SetValue(uint64_t(i) * 0x9e3779b97f4a7c15ull, VarInt(i));
        benchmark::DoNotOptimize(dict.C());
    }
    state.SetItemsProcessed(state.iterations() * c);
}
BENCHMARK(BM_DictInsert)->Arg(16)->Arg(1024);

void BM_UnorderedMapInsert(benchmark::State &state)
{
    const int c = int(state.range(0));
    for (auto _ : state) {
        std::unordered_map<uint64_t, CVariant> map;
        for (int i = 0; i < c; ++i)
            map[uint64_t(i) * 0x9e3779b97f4a7c15ull] = VarInt(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * c);
}
BENCHMARK(BM_UnorderedMapInsert)->Arg(16)->Arg(1024);

void BM_DictFind(benchmark::State &state)
{
    const int c = int(state.range(0));
    CDict dict(MEMK_Splice);
    for (int i = 0; i < c; ++i)
        dict.SetValue(uint64_t(i) * 0x9e3779b97f4a7c15ull, VarInt(i));
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dict.GetValue((i % uint64_t(c)) * 0x9e3779b97f4a7c15ull));
        i += 7919;
    }
}
BENCHMARK(BM_DictFind)->Arg(16)->Arg(1024);

void BM_UnorderedMapFind(benchmark::State &state)
{
    const int c = int(state.range(0));
    std::unordered_map<uint64_t, CVariant> map;
    for (int i = 0; i < c; ++i)
        map[uint64_t(i) * 0x9e3779b97f4a7c15ull] = VarInt(i);
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find((i % uint64_t(c)) * 0x9e3779b97f4a7c15ull));
        i += 7919;
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(16)->Arg(1024);

} // namespace
BENCHMARK_MAIN();
