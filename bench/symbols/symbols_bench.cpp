// The built-in symbol lookup: every visible (class, name) pair of the script classes looked up
// through PBuiltinSymbolFind, against std::lower_bound on the same rows and against one
// std::unordered_map per row.

#include "ne/reflect/classrec.h"
#include "ne/symbols/builtinsymbol.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct SQuery
{
    int32_t cid;
    uint64_t hash;
};

// Every pair once, in a shuffled order so rows are not walked in table order.
const std::vector<SQuery> &Queries()
{
    static const std::vector<SQuery> s_aquery = [] {
        std::vector<SQuery> aquery;
        for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid) {
            const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
            for (int32_t i = 0; i < list.m_cSymbol; ++i)
                aquery.push_back({cid, list.m_apSymbol[i]->m_hash});
        }
        std::shuffle(aquery.begin(), aquery.end(), std::mt19937_64(7));
        return aquery;
    }();
    return s_aquery;
}

void BM_BuiltinSymbolFind(benchmark::State &state)
{
    const std::vector<SQuery> &aquery = Queries();
    for (auto _ : state) {
        for (const SQuery &q : aquery)
            benchmark::DoNotOptimize(PBuiltinSymbolFind(q.cid, q.hash, -1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(aquery.size()));
}
BENCHMARK(BM_BuiltinSymbolFind);

void BM_StdLowerBound(benchmark::State &state)
{
    const std::vector<SQuery> &aquery = Queries();
    for (auto _ : state) {
        for (const SQuery &q : aquery) {
            const SBuiltinSymbolList &list = BuiltinSymbolList(q.cid);
            const SBuiltinSymbol *const *pp =
                std::lower_bound(list.m_apSymbol, list.m_apSymbol + list.m_cSymbol, q.hash,
                                 [](const SBuiltinSymbol *psym, uint64_t hash) {
                                     return int64_t(psym->m_hash) < int64_t(hash);
                                 });
            benchmark::DoNotOptimize(
                pp != list.m_apSymbol + list.m_cSymbol && (*pp)->m_hash == q.hash ? *pp : nullptr);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(aquery.size()));
}
BENCHMARK(BM_StdLowerBound);

void BM_StdUnorderedMap(benchmark::State &state)
{
    const std::vector<SQuery> &aquery = Queries();
    std::vector<std::unordered_map<uint64_t, const SBuiltinSymbol *>> ampRow(kcidBasicLast + 1);
    for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid) {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        for (int32_t i = 0; i < list.m_cSymbol; ++i)
            ampRow[size_t(cid)].emplace(list.m_apSymbol[i]->m_hash, list.m_apSymbol[i]);
    }
    for (auto _ : state) {
        for (const SQuery &q : aquery) {
            const auto &mp = ampRow[size_t(q.cid)];
            auto it = mp.find(q.hash);
            benchmark::DoNotOptimize(it == mp.end() ? nullptr : it->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(aquery.size()));
}
BENCHMARK(BM_StdUnorderedMap);

} // namespace

BENCHMARK_MAIN();
