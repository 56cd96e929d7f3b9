#include "ne/core/hashname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicesignature.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "tests/ne/natives/nativeharness.h"

#include <cstring>
#include <gtest/gtest.h>

// A compiled method call as the link binds it and the interpreter runs it: directly when it
// agrees with the method's signature, else through the call-site record.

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
    ++g_seen.cCall;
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

constexpr splicetype kTypeBasic = kSpliceTypeObjectBit | kcidBasic;

// A probe method (parent, optional mode) called on basic.
class SpliceCall : public testing::Test
{
protected:
    void SetUp() override { g_seen = {}; }

    CBasic basic;
    CBasic parent;
    const SBuiltinSymbol sym = Method(&AttachNative, kSpliceTypeVoid, &s_sigAttach);
    CNativeHarness harness{&sym};
};

TEST_F(SpliceCall, MatchingCallPassesTheBlockAndOptionalBitsStayClear)
{
    const std::vector<CNativeHarness::SArg> aryarg = {CompiledArg("parent", kTypeBasic, &parent),
                                                      CompiledArg("mode", kSpliceTypeInt, int32_t(7))};
    bool fMarshalled = true;
    ASSERT_TRUE(
        harness.FCallCompiled(&basic, aryarg, kSpliceTypeVoid, nullptr, 0, &fMarshalled, nullptr, 1u));
    EXPECT_FALSE(fMarshalled);
    EXPECT_EQ(g_seen.cCall, 1);
    EXPECT_EQ(g_seen.grfSupplied, 1u);
    EXPECT_EQ(g_seen.pbasicParent, &parent);
    EXPECT_EQ(g_seen.nMode, 3);

    // Leaving out the required parent aborts instead of handing the native a zero.
    g_seen = {};
    EXPECT_FALSE(
        harness.FCallCompiled(&basic, aryarg, kSpliceTypeVoid, nullptr, 0, &fMarshalled, nullptr, 2u));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(g_seen.cCall, 0);
}

TEST_F(SpliceCall, AdapterMovesArgumentsByNameAndDropsUnknownOnes)
{
    // Compiled against an older signature: (mode, stale, parent).
    const std::vector<CNativeHarness::SArg> aryarg = {CompiledArg("mode", kSpliceTypeInt, int32_t(1)),
                                                      CompiledArg("stale", kSpliceTypeFloat, 9.0f),
                                                      CompiledArg("parent", kTypeBasic, &parent)};
    bool fMarshalled = false;
    ASSERT_TRUE(harness.FCallCompiled(&basic, aryarg, kSpliceTypeVoid, nullptr, 0, &fMarshalled));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(g_seen.pbasicParent, &parent);
    EXPECT_EQ(g_seen.nMode, 1);
    EXPECT_EQ(g_seen.grfSupplied, 3u);

    // The mode not supplied arrives as not supplied; the parent missing aborts.
    ASSERT_TRUE(harness.FCallCompiled(&basic, aryarg, kSpliceTypeVoid, nullptr, 0, nullptr, nullptr, 4u));
    EXPECT_EQ(g_seen.grfSupplied, 1u);
    EXPECT_EQ(g_seen.nMode, 3);
    g_seen = {};
    EXPECT_FALSE(harness.FCallCompiled(&basic, aryarg, kSpliceTypeVoid, nullptr, 0, nullptr, nullptr, 1u));
    EXPECT_EQ(g_seen.cCall, 0);
}

TEST_F(SpliceCall, AdaptedArgumentOfAnotherTypeArrivesAsZero)
{
    ASSERT_TRUE(harness.FCallCompiled(
        &basic, {CompiledArg("parent", kTypeBasic, &parent), CompiledArg("mode", kSpliceTypeFloat, 2.0f)},
        kSpliceTypeVoid, nullptr, 0));
    EXPECT_EQ(g_seen.grfSupplied, 3u);
    EXPECT_EQ(g_seen.nMode, 0);
}

// The result slot never past its compiled size is covered with a guard pattern at the
// interpreter (SpliceNative); here the value the slot receives.
TEST_F(SpliceCall, ResultIsConvertedIntoTheCompiledSlot)
{
    const SBuiltinSymbol symHalf = Method(&HalfNative, kSpliceTypeFloat, nullptr);
    CNativeHarness harnessHalf(&symHalf);
    int32_t n = 77;
    bool fMarshalled = false;
    ASSERT_TRUE(harnessHalf.FCallCompiled(&basic, {}, kSpliceTypeInt, &n, sizeof(n), &fMarshalled));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(n, 2);

    // A method result larger than the compiled slot still reaches the native and returns.
    const SSpliceParam aparam[] = {{-1, H("pos"), kSpliceTypeVector}};
    const SSpliceSignature sig = {1, 0, aparam};
    const SBuiltinSymbol symVector = Method(&HalfNative, kSpliceTypeVector, &sig);
    CNativeHarness harnessVector(&symVector);
    g_seen = {};
    bool f = true;
    EXPECT_TRUE(harnessVector.FCallCompiled(&basic, {}, kSpliceTypeBool, &f, 1));
    EXPECT_EQ(g_seen.cCall, 1);
}

TEST_F(SpliceCall, BuiltinIsDerivedFromAnswersByClassRange)
{
    CNativeHarness harnessDerived(kcidBasic, "IS_DERIVED_FROM");
    for (const auto &c : {std::pair{int32_t(kcidBasic), true}, std::pair{int32_t(kcidSpawnable), false}}) {
        bool f = !c.second, fMarshalled = true;
        ASSERT_TRUE(harnessDerived.FCallCompiled(&basic, {CompiledArg("foo", kSpliceTypeCid, c.first)},
                                                 kSpliceTypeBool, &f, 1, &fMarshalled));
        EXPECT_FALSE(fMarshalled) << "the call agrees with the record";
        EXPECT_EQ(f, c.second) << c.first;
    }
}

} // namespace
