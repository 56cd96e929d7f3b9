// Member native calls: ns per call of IS_DERIVED_FROM through the interpreter's direct method-call
// instruction and through a call-site record (marshalled), against a plain indirect C++ call of
// the same handler. Each reports the heap allocations per call; the direct form must make none.

#include "bench/natives/allocationcount.h"
#include "bench/natives/benchthread.h"
#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/file/packlinknative.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "ne/symbols/builtinsymbol.h"
#include "tools/spliceasm/spliceasm.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace objectnativesbench {

const SBuiltinSymbol *PSym()
{
    return PBuiltinSymbolFind(kcidBasic, uint64_t(HashName("IS_DERIVED_FROM")), kgrfScopeLink);
}

void (*PfnIsDerivedFrom())(CBasic *, void *, uint32_t)
{
    const SBuiltinSymbol *psym = PSym();
    return psym ? psym->m_pfnNative : nullptr;
}

// A record for a compiled call (extra: int, foo: CID) -> bool, both supplied; null when the method
// is not bound.
SCallSite *PSiteIsDerivedFrom()
{
    const SBuiltinSymbol *psym = PSym();
    if (!psym || !psym->m_pfnNative)
        return nullptr;
    SCallSiteEntry aentry[2] = {{uint64_t(HashName("extra")), kSpliceTypeInt, 0, 0},
                                {uint64_t(HashName("foo")), kSpliceTypeCid, 0, 0}};
    SCallSite *psite = BuildCallSite(psym->m_hash, true, kSpliceTypeBool, aentry, 2, kSpliceTypeBool,
                                     psym->m_pSignature, PAllocatorCrt());
    if (psite)
        psite->m_grfSupplied = 3;
    return psite;
}

} // namespace objectnativesbench

namespace {

using PfnHandler = void (*)(CBasic *, void *, uint32_t);

// The object every call is made on.
class CBenchObject : public CBasic
{
};
CBenchObject g_basic;

void BM_MethodCall(benchmark::State &state, bool fMarshalled)
{
    const PfnHandler pfn = objectnativesbench::PfnIsDerivedFrom();
    if (!pfn) {
        state.SkipWithError("IS_DERIVED_FROM is not bound");
        return;
    }
    // Marshalled: the compiled call passes an extra argument before foo, which moves it.
    SCallSite *psite = nullptr;
    int cbArea = 16; // result, foo, the object
    if (fMarshalled) {
        psite = objectnativesbench::PSiteIsDerivedFrom();
        if (!psite) {
            state.SkipWithError("no call-site record");
            return;
        }
        cbArea = 24; // result, extra, foo, the object
    }
    const std::string str =
        std::string(fMarshalled ? "ncallpacked" : "ncall") + " x=" + std::to_string(cbArea) +
        " y=1\n.align 8\n" +
        (fMarshalled ? ".u64 " + std::to_string(uintptr_t(psite)) : std::string(".u32 1")) +
        "\n.u64 &native\nfinish\n";
    const SSpliceAsmThunk athunk[] = {{"native", reinterpret_cast<const void *>(pfn)}};
    CSpliceAsmImage image;
    CSpliceThread *pthread = PBenchThread(state, str, athunk, 1, &image);
    if (!pthread) {
        if (psite)
            PAllocatorCrt()->FreeRaw(psite);
        return;
    }
    SSpliceValueStack &st = pthread->m_stack;
    CBasic *pbasic = &g_basic;
    std::memcpy(st.pbTop + cbArea - 8, &pbasic, sizeof(pbasic));
    st.pbTop += cbArea;
    const uint64_t cAllocationBefore = CAllocationsOnThread();
    for (auto _ : state)
        benchmark::DoNotOptimize(PbOpNative(pthread, image.PbCode()));
    const uint64_t cAllocation = CAllocationsOnThread() - cAllocationBefore;
    state.counters["allocs_per_call"] = double(cAllocation) / double(state.iterations());
    if (!fMarshalled && cAllocation != 0)
        state.SkipWithError("the direct call allocated");
    pthread->Abort();
    pthread->Release();
    if (psite)
        PAllocatorCrt()->FreeRaw(psite);
}

void BM_IndirectCall(benchmark::State &state)
{
    PfnHandler pfn = objectnativesbench::PfnIsDerivedFrom();
    if (!pfn) {
        state.SkipWithError("IS_DERIVED_FROM is not bound");
        return;
    }
    alignas(16) uint8_t ab[16] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(pfn);
        pfn(&g_basic, ab, 1);
        benchmark::DoNotOptimize(ab);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_MethodCall, direct, false);
BENCHMARK_CAPTURE(BM_MethodCall, marshalled, true);
BENCHMARK(BM_IndirectCall);
