// Global native calls: ns per call through a directly bound site and through an adapted
// site (the interpreter's native-call instruction on a prepared stack) against a direct
// C++ call of the body; and the link step's linear table search against a hash index.

#include "bench/natives/benchthread.h"
#include "ne/core/hashname.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"
#include "ne/natives/nativeentry.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "tools/spliceasm/spliceasm.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kcSite = 100000;

// One native call site of each kind: the declaration the table gives, and one whose
// arguments come in another order (or under another name), which the link adapts.
struct SSiteKind
{
    const char *pszName;
    int cbBlock;
    const char *pszDirect;
    const char *pszAdapted;
    int cbAdapted;
};

constexpr SSiteKind kasitekind[] = {
    {"void", 0, "endcapture", "endcapture mask=1 -> void extra:int", 4},
    {"clamp", 16, "gclamp mask=7", "gclamp mask=7 -> float gmax:float gvalue:float gmin:float", 16},
    {"Vector", 32, "vecmirror mask=1", "vecmirror mask=1 -> Vector v:Vector", 32},
    {"object", 16, "stepdevrole mask=1", "stepdevrole mask=1 -> 0x2000 oid:OID", 16},
    {"list", 24, "lgquadraticroots mask=7", "lgquadraticroots mask=7 -> list:float c:float b:float a:float", 24},
};

void BM_NativeCall(benchmark::State &state, int iKind, bool fAdapted)
{
    const SSiteKind &kind = kasitekind[iKind];
    const int cbBlock = fAdapted ? kind.cbAdapted : kind.cbBlock;
    const std::string str = "gcall x=" + std::to_string(cbBlock) + "\n.native " +
                            (fAdapted ? kind.pszAdapted : kind.pszDirect) + "\nfinish\n";
    CSpliceAsmImage image;
    CSpliceThread *pthread = PBenchThread(state, str, nullptr, 0, &image);
    if (!pthread)
        return;
    SSpliceValueStack &st = pthread->m_stack;
    // Arguments after the result slot: clamp (0.5, 0, 1); the list's quadratic (1, 0, -0.25).
    const float agClamp[3] = {0.5f, 0.0f, 1.0f}, agList[3] = {1.0f, 0.0f, -0.25f};
    if (iKind == 1)
        std::memcpy(st.pbTop + 4, agClamp, sizeof(agClamp));
    else if (iKind == 4)
        std::memcpy(st.pbTop + 8, agList, sizeof(agList));
    st.pbTop += cbBlock;
    for (auto _ : state)
        benchmark::DoNotOptimize(PbOpNative(pthread, image.PbCode()));
    pthread->Abort();
    pthread->Release();
}

void BM_DirectBody(benchmark::State &state, int iKind)
{
    alignas(16) SVec4 vec = {1.0f, 2.0f, 3.0f, 4.0f}, vecOut;
    float g = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g);
        switch (iKind) {
        case 1:
            benchmark::DoNotOptimize(NativeClamp(&g_globalNativeCtx, g, 0.0f, 1.0f));
            break;
        case 2:
            NativeMirrorY(&g_globalNativeCtx, &vecOut, vec);
            benchmark::DoNotOptimize(vecOut);
            break;
        case 4: {
            CSpliceList *plist = NativeQuadraticRoots(&g_globalNativeCtx, 1.0f, 0.0f, -g);
            benchmark::DoNotOptimize(plist);
            plist->Retain();
            plist->Release();
            break;
        }
        default:
            break;
        }
    }
}

// The names of the table, cycled over the sites.
std::vector<uint64_t> AryHashSites()
{
    std::vector<uint64_t> ary(kcSite);
    for (int i = 0; i < kcSite; ++i)
        ary[size_t(i)] = g_aNativeEntry[uint32_t(i) % g_cNativeEntry].m_hash;
    return ary;
}

void BM_LinkSearchLinear(benchmark::State &state)
{
    const std::vector<uint64_t> aryHash = AryHashSites();
    for (auto _ : state) {
        for (uint64_t hash : aryHash)
            benchmark::DoNotOptimize(PNativeEntryFind(hash));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcSite);
}

void BM_LinkSearchHashIndex(benchmark::State &state)
{
    const std::vector<uint64_t> aryHash = AryHashSites();
    for (auto _ : state) {
        std::unordered_map<uint64_t, const SNativeEntry *> map;
        map.reserve(g_cNativeEntry);
        for (uint32_t i = 0; i < g_cNativeEntry; ++i)
            map.emplace(g_aNativeEntry[i].m_hash, &g_aNativeEntry[i]);
        for (uint64_t hash : aryHash)
            benchmark::DoNotOptimize(map.find(hash));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcSite);
}

} // namespace

BENCHMARK_CAPTURE(BM_NativeCall, void_direct, 0, false);
BENCHMARK_CAPTURE(BM_NativeCall, void_adapted, 0, true);
BENCHMARK_CAPTURE(BM_NativeCall, clamp_direct, 1, false);
BENCHMARK_CAPTURE(BM_NativeCall, clamp_adapted, 1, true);
BENCHMARK_CAPTURE(BM_DirectBody, clamp_cxx, 1);
BENCHMARK_CAPTURE(BM_NativeCall, vector_direct, 2, false);
BENCHMARK_CAPTURE(BM_NativeCall, vector_adapted, 2, true);
BENCHMARK_CAPTURE(BM_DirectBody, vector_cxx, 2);
BENCHMARK_CAPTURE(BM_NativeCall, object_direct, 3, false);
BENCHMARK_CAPTURE(BM_NativeCall, object_adapted, 3, true);
BENCHMARK_CAPTURE(BM_NativeCall, list_direct, 4, false);
BENCHMARK_CAPTURE(BM_NativeCall, list_adapted, 4, true);
BENCHMARK_CAPTURE(BM_DirectBody, list_cxx, 4);
BENCHMARK(BM_LinkSearchLinear);
BENCHMARK(BM_LinkSearchHashIndex);
