#include "ne/file/dsar.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Reading 64 MiB: through the file access manager (worker thread, 1 MiB
// pieces) stored and in LZ4 chunks, against plain pread of the same file, and
// the LZ4 decoding of the same data in chunks alone. The files stay in a
// folder below /tmp for the run.
namespace {

constexpr size_t kcbData = 64u << 20;

// Half random, half repeating: compressible but not trivially so.
const std::vector<char> &Data()
{
    static const std::vector<char> s_ab = [] {
        std::vector<char> ab(kcbData);
        std::mt19937 rng(7);
        for (size_t ib = 0; ib < ab.size(); ++ib)
            ab[ib] = (ib / 4096) % 2 ? char(rng()) : char(ib / 64);
        return ab;
    }();
    return s_ab;
}

const std::string &BenchDir()
{
    static const std::string s_dir = [] {
        char szDir[] = "/tmp/qmbenchXXXXXX";
        return std::string(mkdtemp(szDir));
    }();
    return s_dir;
}

void WriteWhole(const std::string &path, const std::string &bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    close(fd);
}

// The plain file, or (cbChunk > 0) the data wrapped in LZ4 chunks of that size.
std::string DataPath(uint32_t cbChunk)
{
    const std::string path = BenchDir() + "/data" + std::to_string(cbChunk) + ".bin";
    if (access(path.c_str(), F_OK) == 0)
        return path;
    const std::vector<char> &ab = Data();
    std::string bytes(ab.begin(), ab.end());
    std::string wrapped;
    if (cbChunk > 0 && !FDsarWrap(bytes, kfmtDsarLz4, cbChunk, &wrapped))
        std::abort();
    WriteWhole(path, cbChunk > 0 ? wrapped : bytes);
    return path;
}

void BM_ReadThroughFaMgr(benchmark::State &state)
{
    g_famgr.Start();
    std::vector<char> ab(kcbData);
    CFaFile *pfile = nullptr;
    if (g_famgr.OpenFile(&pfile, true, DataPath(uint32_t(state.range(0))).c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (g_famgr.Read(nullptr, pfile, true, ab.size(), ab.data(), nullptr, 0, 0) != FASTK_Ok)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(ab.data());
    }
    g_famgr.CloseFile(pfile, true);
    ReleaseUnderOwnerLock(pfile);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbData));
}
// 0: stored; otherwise LZ4 chunks of that many bytes.
BENCHMARK(BM_ReadThroughFaMgr)->Arg(0)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWithPread(benchmark::State &state)
{
    std::vector<char> ab(kcbData);
    const int fd = open(DataPath(0).c_str(), O_RDONLY);
    for (auto _ : state) {
        size_t ib = 0;
        while (ib < ab.size()) {
            const ssize_t cb = pread(fd, ab.data() + ib, ab.size() - ib, off_t(ib));
            if (cb <= 0)
                break;
            ib += size_t(cb);
        }
        benchmark::DoNotOptimize(ab.data());
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbData));
}
BENCHMARK(BM_ReadWithPread)->Unit(benchmark::kMillisecond)->UseRealTime();

// LZ4 chunks of the given size decoded one after the other.
void BM_Lz4DecompressSafeAlone(benchmark::State &state)
{
    const size_t cbChunk = size_t(state.range(0));
    const std::vector<char> &ab = Data();
    std::vector<std::vector<char>> achunk;
    for (size_t ib = 0; ib < ab.size(); ib += cbChunk) {
        std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(int(cbChunk))));
        const int cb = LZ4_compress_default(ab.data() + ib, packed.data(), int(cbChunk), int(packed.size()));
        packed.resize(size_t(cb));
        achunk.push_back(std::move(packed));
    }
    std::vector<char> out(kcbData);
    for (auto _ : state) {
        size_t ib = 0;
        for (const std::vector<char> &packed : achunk) {
            ib += size_t(LZ4_decompress_safe(packed.data(), out.data() + ib, int(packed.size()), int(cbChunk)));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kcbData));
}
BENCHMARK(BM_Lz4DecompressSafeAlone)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
