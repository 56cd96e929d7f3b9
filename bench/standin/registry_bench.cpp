#include "extern/standin/registry/registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr char kszBenchKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD\\Bench";

// A fresh per-user root for the benchmark, removed when the program ends.
struct STempHome
{
    std::string dir;
    STempHome()
    {
        char szTemplate[] = "/tmp/qm-bench-registry-XXXXXX";
        if (mkdtemp(szTemplate))
            dir = szTemplate;
        setenv("QUILLMARCH_HOME", dir.c_str(), 1);
    }
    ~STempHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

STempHome &TempHome()
{
    static STempHome s_home;
    return s_home;
}

// A store file holding cValue values in one key, half of them numbers and half texts, as a
// program that wrote them one by one would leave it.
void WriteStore(int64_t cValue)
{
    TempHome();
    const std::string path = reg::StoreFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "halvane-registry 1\nkey \""
        << "Software\\\\Corvello\\\\Quillmarch EMBERFOLD\\\\Bench"
        << "\"\n";
    for (int64_t i = 0; i < cValue; ++i) {
        if (i % 2)
            out << "dword \"Value" << i << "\" " << i << "\n";
        else
            out << "sz \"Text" << i << "\" \"some text " << i << "\"\n";
    }
}

// Loading the whole store, as the first read of a new process does; the counter gives the
// time per value, which stays flat when loading is linear.
void BM_RegistryLoad(benchmark::State &state)
{
    const int64_t cValue = state.range(0);
    WriteStore(cValue);
    for (auto _ : state) {
        state.PauseTiming(); // dropping the previous tree is no part of the load
        reg::Unload();
        state.ResumeTiming();
        reg::HKey hk = nullptr;
        if (reg::OpenKey(reg::CurrentUser(), kszBenchKey, &hk) != reg::kOk) {
            state.SkipWithError("the store did not load");
            break;
        }
        uint32_t dw = 0;
        uint32_t cb = sizeof(dw);
        benchmark::DoNotOptimize(reg::QueryValue(hk, "Value1", nullptr, &dw, &cb));
        reg::CloseKey(hk);
    }
    state.counters["per_value"] = benchmark::Counter(
        double(cValue), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reg::Unload();
}
BENCHMARK(BM_RegistryLoad)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
