#include "ne/core/hashname.h"
#include "ne/natives/nativeentry.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using splicetest::kpszProlog;

// One native call on a block of inline data; the function returns the block's first
// cbResult bytes.
struct SCall
{
    CSpliceAsmImage image;

    const uint8_t *PbCallInsn() const { return image.PbCode() + image.AryInsn()[2]; }
    uint64_t PvOperand(int ib) const
    {
        // The 8-aligned operand slot after the word.
        const uintptr_t ibSlot = (reinterpret_cast<uintptr_t>(PbCallInsn()) + 4 + 7) & ~uintptr_t(7);
        const uint8_t *pb = reinterpret_cast<const uint8_t *>(ibSlot) + ib;
        uint64_t n;
        std::memcpy(&n, pb, 8);
        return n;
    }
};

void Build(SCall *pcall, const std::string &strData, int cbBlock, int cbAlign, const std::string &strNative,
           int cbResult, int vkResult)
{
    std::string str = std::string(kpszProlog);
    str += "pushdata x=" + std::to_string(cbBlock) + " y=" + std::to_string(cbAlign) + "\n.align " +
           std::to_string(cbAlign) + "\n" + strData + "\n";
    str += "gcall x=" + std::to_string(cbBlock) + "\n.native " + strNative + "\n";
    if (cbBlock > cbResult)
        str += "pop x=" + std::to_string(cbBlock - cbResult) + "\n";
    str += "ret x=" + std::to_string(cbResult) + " y=" + std::to_string(cbResult) + " z=" + std::to_string(vkResult) +
           "\n";
    splicetest::Assemble(str, &pcall->image);
}

template <class T> T RunCall(const SCall &call, splicetype typeResult)
{
    T t{};
    CSpliceThread *pthread = splicetest::PRun(call.image, &t, typeResult);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    pthread->Release();
    return t;
}

TEST(NativeLink, KnownNativeWithAgreeingCallBindsDirectly)
{
    SCall call;
    Build(&call, ".i32 0\n.i32 -5", 8, 8, "nabs mask=1", 4, 2);
    EXPECT_EQ(call.PbCallInsn()[0], 30);
    EXPECT_EQ(call.PvOperand(8), uint64_t(uintptr_t(PNativeEntryFind(uint64_t(HashName("NABS")))->m_pfnThunk)));
    EXPECT_EQ(RunCall<int32_t>(call, 2), 5);
}

TEST(NativeLink, UnknownOrUnbuiltNativeCallsNothingAndKeepsTheSlot)
{
    for (const char *pszNative : {"nosuchnative mask=1 -> int n:int", "vecballistic mask=0 -> int",
                                  "nabs mask=3", "nabs mask=1 -> int nvalue:int x:MATRIX y:MATRIX z:MATRIX"}) {
        SCall call;
        const bool fBig = std::string(pszNative).find("MATRIX") != std::string::npos;
        // The last block is larger than any native's (208 bytes): never bound.
        Build(&call, fBig ? ".i32 7\n.zero 204" : ".i32 7\n.i32 -5", fBig ? 208 : 8, fBig ? 16 : 8, pszNative, 4, 2);
        ASSERT_EQ(call.PbCallInsn()[0], 31) << pszNative;
        const SCallSite *psite = reinterpret_cast<const SCallSite *>(uintptr_t(call.PvOperand(0)));
        EXPECT_EQ(psite->m_fBound, 0) << pszNative;
        EXPECT_EQ(RunCall<int32_t>(call, 2), 7) << pszNative;
    }
}

TEST(NativeLink, ReorderedArgumentsAreAdaptedByName)
{
    // gclamp(gvalue, gmin, gmax) called as (gmax, gvalue, gmin, an argument it lacks).
    SCall call;
    Build(&call, ".f32 0\n.f32 1\n.f32 5\n.f32 0\n.i32 9", 20, 8,
          "gclamp mask=15 -> float gmax:float gvalue:float gmin:float gextra:int", 4, 3);
    ASSERT_EQ(call.PbCallInsn()[0], 31);
    const SCallSite *psite = reinterpret_cast<const SCallSite *>(uintptr_t(call.PvOperand(0)));
    EXPECT_EQ(psite->m_fBound, 1);
    EXPECT_EQ(psite->m_grfSupplied, 15u);
    EXPECT_EQ(psite->IArgOfParam(0), 1);
    EXPECT_EQ(psite->IArgOfParam(2), 0);
    EXPECT_EQ(RunCall<float>(call, 3), 1.0f);
}

TEST(NativeLink, OmittedDefaultsShowInTheBlockAfterTheCall)
{
    SCall call;
    Build(&call, ".i32 7\n.i32 7", 8, 8, "takescreenshot mask=0", 8, 7);
    EXPECT_EQ(call.PbCallInsn()[0], 30);
    const uint64_t n = RunCall<uint64_t>(call, kSpliceTypeOid);
    EXPECT_EQ(int32_t(n), 1);
    EXPECT_EQ(int32_t(n >> 32), 0);
}

TEST(NativeLink, VoidNativeWithoutParametersRunsOnANullBlock)
{
    std::string str = std::string(kpszProlog) + "pushdata x=4 y=4\n.i32 3\ngcall x=0\n.native endcapture\n"
                                                "ret x=4 y=4 z=2\n";
    CSpliceAsmImage image;
    splicetest::Assemble(str, &image);
    EXPECT_EQ(image.PbCode()[image.AryInsn()[2]], 30);
    int32_t n = 0;
    CSpliceThread *pthread = splicetest::PRun(image, &n, 2);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    EXPECT_EQ(n, 3);
    pthread->Release();
}

TEST(NativeLink, SingularMatrixInverseAbortsTheCallingThread)
{
    const char *const pszIdentity = ".f32 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    for (const bool fSingular : {true, false}) {
        std::string str = std::string(kpszProlog) + "pushdata x=128 y=16\n.align 16\n.zero 64\n" +
                          (fSingular ? ".zero 64" : pszIdentity) +
                          "\ngcall x=128\n.native matinvert mask=1\npop x=124\nret x=4 y=4 z=3\n";
        CSpliceAsmImage image;
        splicetest::Assemble(str, &image);
        float g = 0.0f;
        CSpliceThread *pthread = splicetest::PRun(image, &g, 3);
        EXPECT_EQ(pthread->m_endMode != kSpliceEndReturned, fSingular);
        if (!fSingular) {
            EXPECT_EQ(g, 1.0f);
        }
        pthread->Release();
    }
}

} // namespace
