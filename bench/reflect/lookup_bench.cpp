#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/nametable.h"

#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Pack linking resolves one name hash per link entry: a binary search over
// the sorted name-constant table, against a hash map of the same entries.
void BM_IFromNameHash(benchmark::State &state)
{
    int32_t cEntry = 0;
    const SNameHashEntry *aentry = PNameHashEntries(&cEntry);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IFromNameHash(static_cast<uint64_t>(aentry[i].hash)));
        i = (i + 7919) % static_cast<size_t>(cEntry);
    }
}
BENCHMARK(BM_IFromNameHash);

void BM_NameHashUnorderedMap(benchmark::State &state)
{
    int32_t cEntry = 0;
    const SNameHashEntry *aentry = PNameHashEntries(&cEntry);
    std::unordered_map<int64_t, int32_t> map;
    for (int32_t i = 0; i < cEntry; ++i)
        map.emplace(aentry[i].hash, aentry[i].value);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(aentry[i].hash)->second);
        i = (i + 7919) % static_cast<size_t>(cEntry);
    }
}
BENCHMARK(BM_NameHashUnorderedMap);

// Save data reads class references by tag: a linear, case-insensitive scan.
void BM_ClassIdFromName(benchmark::State &state)
{
    std::vector<std::string> vecstr;
    for (int32_t cid = 0; cid < kcClassRecord; cid += 13)
        vecstr.emplace_back(PszTagFromClassId(cid));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassIdFromName(vecstr[i].c_str()));
        i = (i + 1) % vecstr.size();
    }
}
BENCHMARK(BM_ClassIdFromName);

} // namespace

BENCHMARK_MAIN();
