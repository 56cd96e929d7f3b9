#pragma once

// The script thread a native-call benchmark runs its one instruction on.

#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "tools/spliceasm/spliceasm.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

// Assembles the call into *pimage and answers a retained thread whose stack top is aligned 16
// with 128 zero bytes above it, ready for the call's block; null (the benchmark skipped) when
// the text does not assemble or no stack can be had.
inline CSpliceThread *PBenchThread(benchmark::State &state, const std::string &strCall,
                                   const SSpliceAsmThunk *athunk, int cthunk, CSpliceAsmImage *pimage)
{
    std::string strError;
    if (!FSpliceAssemble(strCall, athunk, cthunk, pimage, &strError)) {
        state.SkipWithError(strError.c_str());
        return nullptr;
    }
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    if (!FSpliceStackEnsure(pthread, 256)) {
        state.SkipWithError("no stack");
        pthread->Release();
        return nullptr;
    }
    SSpliceValueStack &st = pthread->m_stack;
    st.pbTop = PbAlignUp(st.pbTop, 16);
    std::memset(st.pbTop, 0, 128);
    return pthread;
}
