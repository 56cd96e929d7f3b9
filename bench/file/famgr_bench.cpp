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
// pieces), against plain pread of the same file, and the LZ4 decoding of the
// same data in chunks alone.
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

const std::string &DataPath()
{
    static const std::string s_path = [] {
        char szDir[] = "/tmp/qmbenchXXXXXX";
        const std::string path = std::string(mkdtemp(szDir)) + "/data.bin";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::vector<char> &ab = Data();
        if (fd >= 0) {
            if (write(fd, ab.data(), ab.size()) != ssize_t(ab.size()))
                std::abort();
            close(fd);
        }
        return path;
    }();
    return s_path;
}

void BM_ReadThroughFaMgr(benchmark::State &state)
{
    g_famgr.Start();
    std::vector<char> ab(kcbData);
    CFaFile *pfile = nullptr;
    if (g_famgr.OpenFile(&pfile, true, DataPath().c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr) != 0) {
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
BENCHMARK(BM_ReadThroughFaMgr)->Unit(benchmark::kMillisecond);

void BM_ReadWithPread(benchmark::State &state)
{
    std::vector<char> ab(kcbData);
    const int fd = open(DataPath().c_str(), O_RDONLY);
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
BENCHMARK(BM_ReadWithPread)->Unit(benchmark::kMillisecond);

// LZ4 chunks of the given size decoded one after the other.
void BM_Lz4DecompressSafeAlone(benchmark::State &state)
{
    const size_t cbChunk = size_t(state.range(0));
    const std::vector<char> &ab = Data();
    std::vector<std::vector<char>> achunk;
    for (size_t ib = 0; ib < ab.size(); ib += cbChunk) {
        std::vector<char> packed(size_t(LZ4_compressBound(int(cbChunk))));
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
BENCHMARK(BM_Lz4DecompressSafeAlone)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

} // namespace
