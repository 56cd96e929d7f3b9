#include "ne/core/hashname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolcall.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

// What the probe native last saw.
struct SSeen
{
    int cCall = 0;
    uint32_t grfSupplied = 0;
    CBasic *pbasicParent = nullptr;
    int32_t nMode = 0;
} g_seen;

// (parent: CBasic, optional mode: int) -> void; mode 3 when not supplied.
const SSpliceParam s_aparamAttach[] = {{-1, H("parent"), kSpliceTypeObjectBit | kcidBasic},
                                       {-1, H("mode"), kSpliceTypeInt}};
const SSpliceSignature s_sigAttach = {2, 1, s_aparamAttach};

void AttachNative(CBasic *, void *pvArgs, uint32_t grfSupplied)
{
    int32_t aib[2];
    CbSpliceArgBlock(kSpliceTypeVoid, &s_sigAttach, aib);
    ++g_seen.cCall;
    g_seen.grfSupplied = grfSupplied;
    std::memcpy(&g_seen.pbasicParent, static_cast<char *>(pvArgs) + aib[0], sizeof(CBasic *));
    g_seen.nMode = 3;
    if (grfSupplied & 2)
        std::memcpy(&g_seen.nMode, static_cast<char *>(pvArgs) + aib[1], sizeof(int32_t));
}

// () -> float 2.5
void HalfNative(CBasic *, void *pvArgs, uint32_t)
{
    float r = 2.5f;
    std::memcpy(pvArgs, &r, sizeof(r));
}

SBuiltinSymbol Method(PfnSpliceNative pfn, int32_t typeResult, const SSpliceSignature *psig)
{
    SBuiltinSymbol sym = {};
    sym.m_hash = H("PROBE_METHOD");
    sym.m_hashType = -1;
    sym.m_symf = SYMF_Method;
    sym.m_pfnNative = pfn;
    sym.m_splicetype = typeResult;
    sym.m_grfScope = 0x4;
    sym.m_pchzName = "PROBE_METHOD";
    sym.m_pSignature = psig;
    return sym;
}

} // namespace

TEST(SpliceCall, BlockLayoutFollowsResultAndParameterAlignment)
{
    int32_t aib[2];
    EXPECT_EQ(CbSpliceArgBlock(kSpliceTypeVoid, &s_sigAttach, aib), 12);
    EXPECT_EQ(aib[0], 0);
    EXPECT_EQ(aib[1], 8);
    const SSpliceParam aparamCid[] = {{-1, H("foo"), kSpliceTypeCid}};
    const SSpliceSignature sigCid = {1, 1, aparamCid};
    CbSpliceArgBlock(kSpliceTypeBool, &sigCid, aib);
    EXPECT_EQ(aib[0], 4);
    EXPECT_EQ(CbSpliceArgBlock(kSpliceTypeFloat, nullptr, nullptr), 4); // no parameters: only the result
}

TEST(SpliceCall, MatchingCallPassesTheBlockAndOptionalBitsStayClear)
{
    CBasic basic;
    CBasic parent;
    SBuiltinSymbol sym = Method(&AttachNative, kSpliceTypeVoid, &s_sigAttach);
    const SSpliceCompiledArg aarg[] = {{H("parent"), kSpliceTypeObjectBit | kcidBasic}, {H("mode"), kSpliceTypeInt}};
    SSpliceCallBinding bind = BindSpliceCall(&sym, aarg, 2, kSpliceTypeVoid);
    ASSERT_EQ(bind.m_callbindk, callbindkDirect);
    alignas(8) char ab[16] = {};
    CBasic *pbasicParent = &parent;
    std::memcpy(ab, &pbasicParent, sizeof(pbasicParent));
    g_seen = {};
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 1));
    EXPECT_EQ(g_seen.pbasicParent, &parent);
    EXPECT_EQ(g_seen.nMode, 3);

    // Leaving out the required parent aborts instead of handing the native a zero.
    g_seen = {};
    EXPECT_FALSE(FRunSpliceCall(bind, &basic, ab, 2));
    EXPECT_EQ(g_seen.cCall, 0);
}

TEST(SpliceCall, AdapterMovesArgumentsByNameAndDropsUnknownOnes)
{
    CBasic basic;
    CBasic parent;
    SBuiltinSymbol sym = Method(&AttachNative, kSpliceTypeVoid, &s_sigAttach);
    // Compiled against an older signature: (mode, stale, parent).
    const SSpliceCompiledArg aarg[] = {
        {H("mode"), kSpliceTypeInt}, {H("stale"), kSpliceTypeFloat}, {H("parent"), kSpliceTypeObjectBit | kcidBasic}};
    SSpliceCallBinding bind = BindSpliceCall(&sym, aarg, 3, kSpliceTypeVoid);
    ASSERT_EQ(bind.m_callbindk, callbindkAdapted);
    alignas(8) char ab[24] = {};
    int32_t nMode = 1;
    float rStale = 9.0f;
    CBasic *pbasicParent = &parent;
    std::memcpy(ab + 0, &nMode, 4);
    std::memcpy(ab + 4, &rStale, 4);
    std::memcpy(ab + 8, &pbasicParent, 8);
    g_seen = {};
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 7));
    EXPECT_EQ(g_seen.pbasicParent, &parent);
    EXPECT_EQ(g_seen.nMode, 1);
    EXPECT_EQ(g_seen.grfSupplied, 3u);

    // The mode not supplied arrives as not supplied; the parent missing aborts.
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 4));
    EXPECT_EQ(g_seen.grfSupplied, 1u);
    EXPECT_EQ(g_seen.nMode, 3);
    EXPECT_FALSE(FRunSpliceCall(bind, &basic, ab, 1));
}

TEST(SpliceCall, AdaptedArgumentOfAnotherTypeArrivesAsZero)
{
    CBasic basic;
    SBuiltinSymbol sym = Method(&AttachNative, kSpliceTypeVoid, &s_sigAttach);
    const SSpliceCompiledArg aarg[] = {{H("parent"), kSpliceTypeObjectBit | kcidBasic}, {H("mode"), kSpliceTypeFloat}};
    SSpliceCallBinding bind = BindSpliceCall(&sym, aarg, 2, kSpliceTypeVoid);
    ASSERT_EQ(bind.m_callbindk, callbindkAdapted);
    alignas(8) char ab[16] = {};
    float rMode = 2.0f;
    std::memcpy(ab + 8, &rMode, 4);
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 3));
    EXPECT_EQ(g_seen.grfSupplied, 3u);
    EXPECT_EQ(g_seen.nMode, 0);
}

TEST(SpliceCall, ResultIsConvertedIntoTheCompiledSlotNeverPastIt)
{
    CBasic basic;
    SBuiltinSymbol sym = Method(&HalfNative, kSpliceTypeFloat, nullptr);
    SSpliceCallBinding bindInt = BindSpliceCall(&sym, nullptr, 0, kSpliceTypeInt);
    ASSERT_EQ(bindInt.m_callbindk, callbindkAdapted);
    int32_t n = 77;
    ASSERT_TRUE(FRunSpliceCall(bindInt, &basic, &n, 0));
    EXPECT_EQ(n, 2);

    // A method result larger than the compiled slot: converted or zeroed, the
    // bytes behind the slot are untouched.
    const SSpliceParam aparam[] = {{-1, H("pos"), kSpliceTypeVector}};
    const SSpliceSignature sig = {1, 0, aparam};
    SBuiltinSymbol symVector = Method(&HalfNative, kSpliceTypeVector, &sig);
    SSpliceCallBinding bindBool = BindSpliceCall(&symVector, nullptr, 0, kSpliceTypeBool);
    alignas(16) char ab[32];
    std::memset(ab, 0x5A, sizeof(ab));
    ASSERT_TRUE(FRunSpliceCall(bindBool, &basic, ab, 0));
    int32_t cb = SpliceTypeSize(kSpliceTypeBool);
    for (int32_t i = cb; i < int32_t(sizeof(ab)); ++i)
        ASSERT_EQ(ab[i], 0x5A) << i;

    // No method: the slot gets the zero value.
    SSpliceCallBinding bindNone = BindSpliceCall(nullptr, nullptr, 0, kSpliceTypeInt);
    n = 77;
    ASSERT_TRUE(FRunSpliceCall(bindNone, &basic, &n, 0));
    EXPECT_EQ(n, 0);
}

TEST(SpliceCall, BuiltinIsDerivedFromAnswersByClassRange)
{
    const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidBasic, H("IS_DERIVED_FROM"), kgrfScopeLink);
    ASSERT_NE(psym, nullptr);
    const SSpliceCompiledArg aarg[] = {{H("foo"), kSpliceTypeCid}};
    SSpliceCallBinding bind = BindSpliceCall(psym, aarg, 1, kSpliceTypeBool);
    ASSERT_EQ(bind.m_callbindk, callbindkDirect);
    CBasic basic;
    alignas(8) uint32_t ab[2] = {9, uint32_t(kcidBasic)};
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 1));
    EXPECT_EQ(ab[0], 1u);
    ab[1] = uint32_t(kcidSpawnable);
    ASSERT_TRUE(FRunSpliceCall(bind, &basic, ab, 1));
    EXPECT_EQ(ab[0], 0u);
}
