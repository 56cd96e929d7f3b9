#include "ne/file/famgr.h"
#include "ne/file/fracmgr.h"
#include "ne/file/ramfilesys.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Reading 32 MiB front to back in 64 KiB pieces: through a read-ahead stream (its chunk reads
// run ahead on the file access manager's worker) against plain pread of the same file.
namespace {

constexpr size_t kcbFile = 32u << 20;
constexpr size_t kcbPiece = 64u << 10;

const std::string &FracBenchFile()
{
    static const std::string s_path = [] {
        char szDir[] = "/tmp/qmfracbenchXXXXXX";
        const std::string path = std::string(mkdtemp(szDir)) + "/stream.bin";
        std::vector<char> ab(kcbFile);
        for (size_t ib = 0; ib < ab.size(); ++ib)
            ab[ib] = char(ib * 31 + ib / 4099);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, ab.data(), ab.size()) != ssize_t(ab.size()))
            std::abort();
        close(fd);
        return path;
    }();
    return s_path;
}

void BM_ReadAheadStream(benchmark::State &state)
{
    g_famgr.Start();
    g_ramfilesys.Init();
    g_fracmgr.Init();
    const std::string &path = FracBenchFile();
    std::vector<char> ab(kcbPiece);
    for (auto _ : state) {
        CFrac *pfrac = nullptr;
        if (g_fracmgr.Open(&pfrac, true, path.c_str(), 200 << 20, nullptr) != 0)
            std::abort();
        for (size_t ib = 0; ib < kcbFile; ib += kcbPiece) {
            int64_t cbRead = 0;
            if (g_fracmgr.Read(pfrac, true, kcbPiece, kcbPiece, ab.data(), &cbRead, nullptr) != 0)
                std::abort();
        }
        benchmark::DoNotOptimize(ab.data());
        ReleaseUnderOwnerLock(pfrac);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbFile));
}
BENCHMARK(BM_ReadAheadStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAheadPread(benchmark::State &state)
{
    const std::string &path = FracBenchFile();
    std::vector<char> ab(kcbPiece);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        for (size_t ib = 0; ib < kcbFile; ib += kcbPiece) {
            if (pread(fd, ab.data(), kcbPiece, off_t(ib)) != ssize_t(kcbPiece))
                std::abort();
        }
        benchmark::DoNotOptimize(ab.data());
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbFile));
}
BENCHMARK(BM_ReadAheadPread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
