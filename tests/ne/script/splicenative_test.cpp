#include "ne/reflect/classrec.h"
#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using splicetest::Assemble;
using splicetest::kpszProlog;
using splicetest::PRun;

// A native call site as the pack linker lays it out: the call's arguments (object, int)
// at offsets 8 and 16 of the stack area, the native's parameters at 8 and 16 of a 24-byte
// packed block whose first bytes take the int result.
struct SCallSite
{
    alignas(8) uint8_t ab[2808] = {};
    uint64_t aentry[2][3] = {};
    uint64_t *apBucket[2] = {};

    SCallSite(splicetype typeArg, splicetype typeParam, bool fMapSecond, bool fBound, bool fSecondOptional = true,
              splicetype typeCompiled = kSpliceTypeInt)
    {
        ab[8] = fBound;
        Put<int32_t>(12, typeCompiled);
        Put<int32_t>(16, kSpliceTypeInt);
        Put<uint32_t>(20, 3);
        Put<uint32_t>(28, 24);
        const splicetype atypeArg[] = {typeArg, kSpliceTypeInt}, atypeParam[] = {typeParam, kSpliceTypeInt};
        for (int i = 0; i < 2; ++i) {
            Put<int32_t>(32 + 24 * i + 8, atypeArg[i]);
            Put<int32_t>(32 + 24 * i + 12, 8 + 8 * i);
            Put<int32_t>(808 + 24 * i + 8, atypeParam[i]);
            Put<int32_t>(808 + 24 * i + 12, 8 + 8 * i);
        }
        Put<uint64_t>(808 + 24 + 16, fSecondOptional ? 1 : 0); // the first parameter is required
        Put<int32_t>(1576, 2);
        // Two buckets: parameter i in bucket i, mapped to argument i.
        for (int i = 0; i < 2; ++i) {
            const int32_t akey[] = {i, (i == 1 && !fMapSecond) ? -1 : i};
            std::memcpy(&aentry[i][0], akey, 8);
            apBucket[i] = aentry[i];
        }
        Put<uint32_t>(2784, 2);
        Put<uint64_t *const *>(2792, apBucket);
        Put<uint32_t>(2800, 2);
    }

    template <class T> void Put(int ib, T t) { std::memcpy(ab + ib, &t, sizeof(T)); }
};

uint32_t s_grf = 0;
uint64_t s_nObject = 0;

void ThunkPacked(void *, void *pvBlock, uint32_t grf)
{
    s_grf = grf;
    uint8_t *pb = static_cast<uint8_t *>(pvBlock);
    std::memcpy(&s_nObject, pb + 8, 8);
    int32_t n;
    std::memcpy(&n, pb + 16, 4);
    if (!(grf & 2))
        n = 100; // the omitted parameter's default
    n += s_nObject ? 1000 : 0;
    std::memcpy(pb, &n, 4);
}

int32_t RunSite(const SCallSite &site, uint64_t nObject, bool fReturns = true, const char *pszOp = "gcallpacked")
{
    char sz[64];
    // The result slot starts as a pattern, so a write past a smaller compiled result shows.
    std::string str = std::string(kpszProlog) + "pushdata x=24 y=8\n.u32 0x5A5A5A5A\n.u32 0\n";
    std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIx64 "\n", nObject);
    str += sz;
    str += ".i32 7\n.u32 0\n" + std::string(pszOp) + " x=24 y=2\n.align 8\n";
    std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIxPTR "\n", reinterpret_cast<uintptr_t>(site.ab));
    str += sz;
    str += ".u64 &packed\npop x=20\nret x=4 y=4 z=2\n";
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(str, "packed", &ThunkPacked, &image);
    int32_t nResult = -1;
    CSpliceThread *pthread = PRun(image, &nResult);
    EXPECT_EQ(pthread->m_endMode == kSpliceEndReturned, fReturns);
    pthread->Release();
    return nResult;
}

splicetype ClassType(int32_t cid)
{
    return kSpliceTypeObjectBit | cid;
}

TEST(SpliceNative, PackedCallAdaptsArgumentsToTheNativesParameters)
{
    // A class with descendants, one of them, and a class outside its range.
    int32_t cidBase = -1;
    for (int32_t cid = 1; cid < kcClassRecord && cidBase < 0; ++cid) {
        if (g_aclassrec[cid].m_cid == cid && g_aclassrec[cid].m_cidLast > cid &&
            g_aclassrec[cid].m_cidLast < kcClassRecord - 1)
            cidBase = cid;
    }
    ASSERT_GT(cidBase, 0);
    const int32_t cidDerived = g_aclassrec[cidBase].m_cidLast;
    const int32_t cidUnrelated = g_aclassrec[cidBase].m_cidLast + 1;
    const uint64_t nObject = 0x5150;

    s_grf = 0;
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidDerived), ClassType(cidBase), true, true), nObject), 1007);
    EXPECT_EQ(s_grf, 3u);
    EXPECT_EQ(s_nObject, nObject);

    // An argument of an unrelated class arrives as a supplied null.
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidUnrelated), ClassType(cidBase), true, true), nObject), 7);
    EXPECT_EQ(s_grf, 3u);
    EXPECT_EQ(s_nObject, 0u);

    // A parameter without an argument is not supplied: the native writes its default.
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), false, true), nObject), 1100);
    EXPECT_EQ(s_grf, 1u);

    // A required parameter without an argument never reaches the native: the thread aborts.
    s_grf = 99;
    RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), false, true, false), nObject, false);
    EXPECT_EQ(s_grf, 99u);

    // An unbound call site is skipped: a global native's result slot keeps what the caller
    // pushed, a method's gets the zero value. (The method form's receiver is the area's last
    // eight bytes, never touched when nothing is bound.)
    s_grf = 99;
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), true, false), nObject), 0x5A5A5A5A);
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), true, false), nObject, true, "ncallpacked"),
              0);
    EXPECT_EQ(s_grf, 99u);

    // A call compiled for another result type gets the native's result converted (an int
    // into a float) or that type's zero (an int into a bool), never a write past its slot.
    const int32_t nFloat =
        RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), true, true, true, kSpliceTypeFloat), nObject);
    float r;
    std::memcpy(&r, &nFloat, sizeof(r));
    EXPECT_EQ(r, 1007.0f);
    EXPECT_EQ(RunSite(SCallSite(ClassType(cidBase), ClassType(cidBase), true, true, true, kSpliceTypeBool), nObject),
              0x5A5A5A00);
}

TEST(SpliceNative, AbortAndFinishOpcodesEndTheThread)
{
    const struct
    {
        const char *pszOp;
        uint8_t endMode;
    } acase[] = {{"finish", kSpliceEndReturned}, {"abort", kSpliceEndAborted}, {"op230", kSpliceEndAborted}};
    for (const auto &c : acase) {
        CSpliceAsmImage image;
        Assemble(std::string(c.pszOp) + "\nabort\n", &image);
        CSpliceThread *pthread = PRun(image, nullptr, 0);
        EXPECT_EQ(pthread->m_runState, kSpliceRunDead) << c.pszOp;
        EXPECT_EQ(pthread->m_endMode, c.endMode) << c.pszOp;
        pthread->Release();
    }
}

} // namespace
