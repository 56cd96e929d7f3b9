#pragma once

// Runs assembled programs on script threads for the runtime's tests.

#include "ne/script/spliceenv.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "tests/ne/script/spliceplainclass.h"
#include "tools/spliceasm/spliceasm.h"

#include <gtest/gtest.h>
#include <string>

namespace splicetest {

// What assembled test code may assume: a frame of 256 bytes and the plain class's locals.
inline SSpliceVerifyLimits LimitsOfTests()
{
    SSpliceVerifyLimits limits;
    limits.cbFrame = 256;
    limits.cbLocals = 64;
    return limits;
}

// Assembles, and loads the image as code from data is loaded: it must pass the verifier.
inline void Assemble(const std::string &strText, CSpliceAsmImage *pimage,
                     const SSpliceAsmThunk *athunk = nullptr, int cthunk = 0)
{
    std::string strError;
    ASSERT_TRUE(FSpliceAssemble(strText, athunk, cthunk, pimage, &strError)) << strError;
    size_t ibFault = 0;
    ASSERT_TRUE(
        FSpliceCodeAccept(pimage->PbCode(), pimage->Cb(), LimitsOfTests(), "a test", &ibFault, &strError))
        << "offset " << ibFault << ": " << strError;
}

// Assembles with one host thunk.
using PfnTestThunk = void (*)(void *, void *, uint32_t);
inline void AssembleWithThunk(const std::string &strText, const char *pszThunk, PfnTestThunk pfn,
                              CSpliceAsmImage *pimage)
{
    const SSpliceAsmThunk athunk[] = {{pszThunk, reinterpret_cast<const void *>(pfn)}};
    Assemble(strText, pimage, athunk, 1);
}

// Runs the code at the image's start on a new thread in a new environment of the plain
// class, with an int result; answers the thread (retained) for the caller to release.
inline CSpliceThread *PRun(const CSpliceAsmImage &image, void *pvResult, splicetype typeResult = 2)
{
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    CSpliceEnv *penv = PSpliceEnvNew(PClassPlain(), nullptr, nullptr);
    const CLambda lam = {image.PbCode(), 0, penv};
    pthread->BeginCall(lam, typeResult, nullptr, nullptr, pvResult, 2);
    penv->Release();
    return pthread;
}

// The common frame of a function: a scope with a 64-byte frame.
constexpr const char *kpszProlog = "scopeframe\n.u64 0\n.u32 256\n";

} // namespace splicetest
