// Insert, hit and miss on one million 64-bit keys: the engine's chained map
// against std::unordered_map and absl::flat_hash_map.
#include "ne/core/hashmap.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kcKey = 1000000;

uint32_t HashFold(uint64_t key)
{
    return uint32_t(key ^ (key >> 32));
}

// Random keys to insert, the same keys in another order for hits (so nodes
// are not visited in the order they were allocated), and absent keys.
struct SKeys
{
    std::vector<uint64_t> akeyHit;
    std::vector<uint64_t> akeyLookup;
    std::vector<uint64_t> akeyMiss;

    SKeys()
    {
        std::mt19937_64 rng(1234);
        akeyHit.resize(kcKey);
        akeyMiss.resize(kcKey);
        // Odd keys are present, even keys absent.
        for (int i = 0; i < kcKey; ++i) {
            akeyHit[i] = rng() | 1;
            akeyMiss[i] = rng() & ~uint64_t(1);
        }
        akeyLookup = akeyHit;
        std::shuffle(akeyLookup.begin(), akeyLookup.end(), rng);
    }
};

const SKeys &Keys()
{
    static const SKeys s_keys;
    return s_keys;
}

// The engine map: owners look up first and insert only when absent.
struct SEngineMap
{
    CHashMap map;
    void Insert(uint64_t key, uint64_t value)
    {
        uint32_t hash = HashFold(key);
        if (uint64_t *pvalue = map.PFind(hash, key))
            *pvalue = value;
        else
            map.Insert(hash, key, value);
    }
    bool FFind(uint64_t key, uint64_t *pvalue) const
    {
        const uint64_t *pvalueFound = map.PFind(HashFold(key), key);
        if (pvalueFound)
            *pvalue = *pvalueFound;
        return pvalueFound != nullptr;
    }
};

template <class TMap> struct SStdMap
{
    TMap map;
    void Insert(uint64_t key, uint64_t value) { map[key] = value; }
    bool FFind(uint64_t key, uint64_t *pvalue) const
    {
        auto it = map.find(key);
        if (it == map.end())
            return false;
        *pvalue = it->second;
        return true;
    }
};

using SUnorderedMap = SStdMap<std::unordered_map<uint64_t, uint64_t>>;
using SFlatMap = SStdMap<absl::flat_hash_map<uint64_t, uint64_t>>;

template <class TMap> void BM_Insert(benchmark::State &state)
{
    const SKeys &keys = Keys();
    for (auto _ : state) {
        TMap map;
        for (uint64_t key : keys.akeyHit)
            map.Insert(key, key);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * kcKey);
}

template <class TMap> void BM_Find(benchmark::State &state, bool fHit)
{
    const SKeys &keys = Keys();
    TMap map;
    for (uint64_t key : keys.akeyHit)
        map.Insert(key, key);
    const std::vector<uint64_t> &akey = fHit ? keys.akeyLookup : keys.akeyMiss;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint64_t key : akey) {
            uint64_t value = 0;
            sum += map.FFind(key, &value) ? value : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kcKey);
}

template <class TMap> void BM_Hit(benchmark::State &state)
{
    BM_Find<TMap>(state, true);
}

template <class TMap> void BM_Miss(benchmark::State &state)
{
    BM_Find<TMap>(state, false);
}

BENCHMARK(BM_Insert<SEngineMap>)->Name("HashMap/Insert/CHashMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert<SUnorderedMap>)->Name("HashMap/Insert/unordered_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert<SFlatMap>)->Name("HashMap/Insert/flat_hash_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hit<SEngineMap>)->Name("HashMap/Hit/CHashMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hit<SUnorderedMap>)->Name("HashMap/Hit/unordered_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hit<SFlatMap>)->Name("HashMap/Hit/flat_hash_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Miss<SEngineMap>)->Name("HashMap/Miss/CHashMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Miss<SUnorderedMap>)->Name("HashMap/Miss/unordered_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Miss<SFlatMap>)->Name("HashMap/Miss/flat_hash_map")->Unit(benchmark::kMillisecond);

} // namespace
