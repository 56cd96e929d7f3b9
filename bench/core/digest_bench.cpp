#include "ne/core/md5.h"
#include "ne/core/sha1.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <vector>

namespace {

constexpr size_t kcbInput = 64u << 20; // 64 MiB

const std::vector<uint8_t> &Input()
{
    static const std::vector<uint8_t> s_vb = [] {
        std::vector<uint8_t> vb(kcbInput);
        uint32_t x = 0x9E3779B9u;
        for (uint8_t &b : vb) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x);
        }
        return vb;
    }();
    return s_vb;
}

void BM_Sha1Ours(benchmark::State &state)
{
    const std::vector<uint8_t> &vb = Input();
    uint8_t ab[kcbSha1Digest];
    for (auto _ : state) {
        SSha1Context ctx;
        Sha1Reset(&ctx);
        Sha1Input(&ctx, vb.data(), int(vb.size()));
        Sha1Result(&ctx, ab);
        benchmark::DoNotOptimize(ab);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vb.size()));
}

void BM_Sha1Mbedtls(benchmark::State &state)
{
    const std::vector<uint8_t> &vb = Input();
    uint8_t ab[20];
    for (auto _ : state) {
        mbedtls_sha1_ret(vb.data(), vb.size(), ab);
        benchmark::DoNotOptimize(ab);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vb.size()));
}

void BM_Md5Ours(benchmark::State &state)
{
    const std::vector<uint8_t> &vb = Input();
    uint8_t ab[kcbMd5Digest];
    for (auto _ : state) {
        SMd5Context ctx;
        Md5Init(&ctx);
        Md5Update(&ctx, vb.data(), uint32_t(vb.size()));
        Md5Final(&ctx, ab);
        benchmark::DoNotOptimize(ab);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vb.size()));
}

void BM_Md5Mbedtls(benchmark::State &state)
{
    const std::vector<uint8_t> &vb = Input();
    uint8_t ab[16];
    for (auto _ : state) {
        mbedtls_md5_ret(vb.data(), vb.size(), ab);
        benchmark::DoNotOptimize(ab);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vb.size()));
}

} // namespace

BENCHMARK(BM_Sha1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1Mbedtls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Mbedtls)->Unit(benchmark::kMillisecond);
