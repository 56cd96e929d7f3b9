#include "ne/core/hashname.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kcName = 256;

// Mixed-case names of one length, as data and scripts use them.
std::vector<std::string> VstrNames(int cch)
{
    static constexpr char s_szAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::vector<std::string> vstr;
    uint32_t seed = 12345;
    for (int iName = 0; iName < kcName; ++iName) {
        std::string str;
        for (int ich = 0; ich < cch; ++ich) {
            seed = seed * 1664525u + 1013904223u;
            str.push_back(s_szAlphabet[(seed >> 16) % (sizeof(s_szAlphabet) - 1)]);
        }
        vstr.push_back(str);
    }
    return vstr;
}

template <typename TFnHash> void BenchNames(benchmark::State &state, TFnHash fnHash)
{
    const std::vector<std::string> vstr = VstrNames(int(state.range(0)));
    size_t iName = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnHash(vstr[iName]));
        iName = (iName + 1) % vstr.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_HashName(benchmark::State &state)
{
    BenchNames(state, [](const std::string &str) { return HashName(str.c_str()); });
}

// The standard library's string hash over the same names, for reference (it
// neither folds case nor treats "nil" specially).
void BM_StdHash(benchmark::State &state)
{
    const std::hash<std::string_view> hash;
    BenchNames(state, [&hash](const std::string &str) { return hash(std::string_view(str)); });
}

void BM_SoundIdFromName(benchmark::State &state)
{
    BenchNames(state, [](const std::string &str) { return SoundIdFromName(str.c_str()); });
}

} // namespace

BENCHMARK(BM_HashName)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_StdHash)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_SoundIdFromName)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
