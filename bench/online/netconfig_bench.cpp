// Reading server-tunable values by key hash: the store's GetValue (a chained map to an index,
// the value copied with its reference) against a std::unordered_map of the same values.
#include "ne/online/netconfig.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kcKey = 400; // a large configuration record

std::vector<uint64_t> Keys()
{
    std::mt19937_64 rng(174);
    std::vector<uint64_t> vkey(kcKey);
    for (uint64_t &key : vkey)
        key = rng();
    return vkey;
}

void BM_GetValueStore(benchmark::State &state)
{
    static CNetConfigManager s_netconfig;
    const std::vector<uint64_t> vkey = Keys();
    SOnlineConfigData &data = s_netconfig.m_asource[CFGDK_Latest].data;
    for (int i = 0; i < kcKey; ++i) {
        CVariant var;
        var.AssignFloat(float(i));
        data.StoreValue(vkey[size_t(i)], var);
    }
    CVariant varDefault;
    varDefault.AssignFloat(1800.0f);
    size_t i = 0;
    for (auto _ : state) {
        CVariant var;
        benchmark::DoNotOptimize(s_netconfig.GetValue(CFGDK_Latest, vkey[i], varDefault, &var).GetFloat());
        i = (i + 1) % vkey.size();
    }
}

void BM_GetValueUnorderedMap(benchmark::State &state)
{
    const std::vector<uint64_t> vkey = Keys();
    std::unordered_map<uint64_t, CVariant> map;
    for (int i = 0; i < kcKey; ++i)
        map[vkey[size_t(i)]].AssignFloat(float(i));
    CVariant varDefault;
    varDefault.AssignFloat(1800.0f);
    size_t i = 0;
    for (auto _ : state) {
        CVariant var;
        const auto it = map.find(vkey[i]);
        var.Assign(it != map.end() ? it->second : varDefault);
        benchmark::DoNotOptimize(var.GetFloat());
        i = (i + 1) % vkey.size();
    }
}

} // namespace

BENCHMARK(BM_GetValueStore);
BENCHMARK(BM_GetValueUnorderedMap);
