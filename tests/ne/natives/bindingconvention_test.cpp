#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/file/packlinknative.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativeentry.h"
#include "ne/object/dict.h"
#include "ne/object/lo.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/memberaccess.h"
#include "tests/ne/natives/nativeharness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kcidLo = 2;
constexpr int32_t kcidDict = 520;
constexpr int32_t kTypeList = kSpliceTypeListBit;

SSpliceParam Param(const char *pszName, splicetype type)
{
    return {-1, uint64_t(HashName(pszName)), type};
}

struct SLayoutCase
{
    const char *pszName;
    splicetype typeResult;
    std::vector<SSpliceParam> aparam;
    std::vector<int32_t> aibExpected;
};

// The argument blocks of the convention's own examples: the method layout and the layout the
// interpreter gives a call-site record must both place every parameter there.
TEST(BindingConvention, BlockOffsetsFollowTheResultThenEachParameterAtItsAlignment)
{
    const std::vector<SLayoutCase> acase = {
        {"mud at a fixed position",
         kSpliceTypeVoid,
         {Param("mud_amount", kSpliceTypeFloat), Param("pos", kSpliceTypePoint),
          Param("radius", kSpliceTypeFloat), Param("normal", kSpliceTypeVector),
          Param("normal_tolerance", kSpliceTypeFloat), Param("limit", kSpliceTypeFloat),
          Param("limit_outer", kSpliceTypeFloat), Param("distance_falloff", kSpliceTypeBool)},
         {0, 16, 32, 48, 64, 68, 72, 76}},
        {"navigation waypoints",
         kTypeList | kSpliceTypePoint,
         {Param("posstart", kSpliceTypePoint), Param("posend", kSpliceTypePoint),
          Param("dswaypoint", kSpliceTypeFloat)},
         {16, 32, 48}},
        {"argument derivation",
         kSpliceTypeBool,
         {Param("i", kSpliceTypeInt), Param("cid", kSpliceTypeCid)},
         {4, 8}},
    };
    for (const SLayoutCase &c : acase) {
        const SSpliceSignature sig = {int32_t(c.aparam.size()), int32_t(c.aparam.size()), c.aparam.data()};
        std::vector<int32_t> aib(c.aparam.size());
        CbSpliceArgBlock(c.typeResult, &sig, aib.data());
        EXPECT_EQ(aib, c.aibExpected) << c.pszName;
        std::vector<SCallSiteEntry> aentry;
        for (const SSpliceParam &param : c.aparam)
            aentry.push_back({param.m_hash, param.m_splicetype, 0, 0});
        CbCallSiteLayout(c.typeResult, aentry.data(), int32_t(aentry.size()));
        for (size_t i = 0; i < aentry.size(); ++i)
            EXPECT_EQ(aentry[i].m_ib, c.aibExpected[i]) << c.pszName << " parameter " << i;
    }
    // The record itself agrees.
    CNativeHarness harness(kcidSignalArgsThunk, "IS_ARG_DERIVED_FROM");
    EXPECT_EQ(harness.Ib(0), 4);
    EXPECT_EQ(harness.Ib(1), 8);
}

// Every built-in method's block: one the direct form can carry, or one only the record reaches.
TEST(BindingConvention, EverySignatureFitsTheDirectFormOrLinksThroughARecord)
{
    for (int32_t i = 0; i < g_cBuiltinSymbol; ++i) {
        const SBuiltinSymbol &sym = g_aBuiltinSymbol[i];
        if (!(sym.m_symf & SYMF_Method) || !sym.m_pSignature)
            continue;
        EXPECT_LE(sym.m_pSignature->m_cParam, 16) << sym.m_pchzName;
        const int32_t cb = CbSpliceArgBlock(sym.m_splicetype, sym.m_pSignature, nullptr);
        if (cb <= kcbDirectCallBlockMax)
            continue;
        std::vector<SCallSiteEntry> aentry;
        for (int32_t j = 0; j < sym.m_pSignature->m_cParam; ++j)
            aentry.push_back(
                {sym.m_pSignature->m_aParam[j].m_hash, sym.m_pSignature->m_aParam[j].m_splicetype, 0, 0});
        SCallSite *psite =
            BuildCallSite(sym.m_hash, true, sym.m_splicetype, aentry.data(), int32_t(aentry.size()),
                          sym.m_splicetype, sym.m_pSignature, PAllocatorCrt());
        EXPECT_NE(psite, nullptr) << sym.m_pchzName;
        PAllocatorCrt()->FreeRaw(psite);
    }
}

TEST(BindingConvention, NativeWhoseBlockIsTooLargeForTheDirectFormIsMarshalled)
{
    // Four matrices: 256 bytes, one more than the call instruction can name.
    const SSpliceParam aparam[] = {Param("a", kSpliceTypeMatrix), Param("b", kSpliceTypeMatrix),
                                   Param("c", kSpliceTypeMatrix), Param("d", kSpliceTypeMatrix)};
    const SSpliceSignature sig = {4, 4, aparam};
    std::vector<SCallSiteEntry> aentry;
    for (const SSpliceParam &param : aparam)
        aentry.push_back({param.m_hash, param.m_splicetype, 0, 0});
    SCallSite *psite =
        BuildCallSite(1, true, kSpliceTypeVoid, aentry.data(), 4, kSpliceTypeVoid, &sig, PAllocatorCrt());
    ASSERT_NE(psite, nullptr);
    EXPECT_EQ(psite->m_cbBlock, 256);
    PAllocatorCrt()->FreeRaw(psite);
    // Three fit: the agreeing call stays direct.
    const SSpliceSignature sigThree = {3, 3, aparam};
    EXPECT_EQ(BuildCallSite(1, true, kSpliceTypeVoid, aentry.data(), 3, kSpliceTypeVoid, &sigThree,
                            PAllocatorCrt()),
              nullptr);
}

// A call that agrees with the signature but does not supply a required argument keeps a
// record, whose run stops before the native rather than hand it a zero.
TEST(BindingConvention, AgreeingCallWithoutARequiredArgumentKeepsARecordThatStops)
{
    const SSpliceParam aparam[] = {Param("a", kSpliceTypeInt), Param("b", kSpliceTypeInt)};
    const SSpliceSignature sig = {2, 1, aparam};
    std::vector<SCallSiteEntry> aentry;
    for (const SSpliceParam &param : aparam)
        aentry.push_back({param.m_hash, param.m_splicetype, 0, 0});
    EXPECT_EQ(BuildCallSite(1, true, kSpliceTypeVoid, aentry.data(), 2, kSpliceTypeVoid, &sig, PAllocatorCrt(), 1u),
              nullptr)
        << "the optional one may be left out";
    SCallSite *psite =
        BuildCallSite(1, true, kSpliceTypeVoid, aentry.data(), 2, kSpliceTypeVoid, &sig, PAllocatorCrt(), 2u);
    ASSERT_NE(psite, nullptr);
    psite->m_grfSupplied = 2u;
    alignas(16) uint8_t abArgs[16] = {}, abBlock[16] = {};
    EXPECT_FALSE(FCallSiteRequiredSupplied(*psite, MapCallSiteArgs(*psite, abArgs, abBlock)));
    PAllocatorCrt()->FreeRaw(psite);
}

// What a probe handler saw of its block and mask.
struct SProbeSeen
{
    int c = 0;
    uint32_t grf = 0;
    CBasic *pbasic = nullptr;
    CLo *ploAncestor = nullptr;
    const void *pvList = nullptr;
    int32_t cList = -1;
};
SProbeSeen g_seen;

// A counted dictionary held by the test for its lifetime.
struct SHeldDict
{
    SHeldDict() { TakeObjectRef(reinterpret_cast<CBasic **>(&pdict), PDictNew(MEMK_Splice)); }
    ~SHeldDict() { DropObjectRef(reinterpret_cast<CBasic **>(&pdict)); }
    CDict *pdict = nullptr;
};

// Reads HAS_ANCESTOR's and UNSUBSCRIBE_FROM_TASK_PATH's blocks as their handlers do.
void ProbeAncestor(CBasic *pbasic, void *pvArgs, uint32_t grf)
{
    ++g_seen.c;
    g_seen.grf = grf;
    g_seen.pbasic = pbasic;
    g_seen.ploAncestor = NativeBlock::Val<CLo *>(static_cast<uint8_t *>(pvArgs) + 8);
}
void ProbePath(CBasic *, void *pvArgs, uint32_t grf)
{
    ++g_seen.c;
    g_seen.grf = grf;
    const SListView<uint64_t> view = NativeBlock::List<uint64_t>(static_cast<uint8_t *>(pvArgs));
    g_seen.pvList = view.m_a;
    g_seen.cList = view.m_c;
}

TEST(BindingConvention, MarshalledArgumentOfAnUnrelatedClassArrivesNullWithItsBitSet)
{
    SHeldDict held;
    CDict *pdict = held.pdict;
    CNativeHarness harness(kcidLo, "HAS_ANCESTOR");
    g_seen = {};
    bool fMarshalled = false;
    bool f = true;
    ASSERT_TRUE(harness.FCallCompiled(pdict,
                                      {CompiledArg("ancestor", kSpliceTypeObjectBit | kcidDict, pdict)},
                                      kSpliceTypeBool, &f, 1, &fMarshalled, &ProbeAncestor));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(g_seen.c, 1);
    EXPECT_EQ(g_seen.grf, 1u);
    EXPECT_EQ(g_seen.ploAncestor, nullptr);
    EXPECT_EQ(g_seen.pbasic, pdict);
}

TEST(BindingConvention, OmittedListIsAnEmptyViewAndItsBitStaysClear)
{
    // Every parameter of the colour rule is optional, its first a list at offset 0.
    CNativeHarness harness(ClassIdFromName("CViewSplitScreen"), "ADD_COLOR_RULE");
    SHeldDict held; // any object: the probe only reads the block
    CDict *pdict = held.pdict;
    g_seen = {};
    bool fMarshalled = false;
    ASSERT_TRUE(harness.FCallCompiled(pdict, {CompiledArg("unrelated", kSpliceTypeInt, int32_t(5))},
                                      kSpliceTypeVoid, nullptr, 0, &fMarshalled, &ProbePath));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(g_seen.c, 1);
    EXPECT_EQ(g_seen.grf, 0u);
    EXPECT_EQ(g_seen.pvList, nullptr);
    EXPECT_EQ(g_seen.cList, 0);
}

// A native reads its required parameters without testing their bits: a call that leaves one
// out is a script error that aborts the thread, and the handler never sees a zero for it.
TEST(BindingConvention, RequiredArgumentLeftOutAbortsWithoutCallingTheHandler)
{
    CNativeHarness harness(kcidLo, "UNSUBSCRIBE_FROM_TASK_PATH");
    SHeldDict held;
    g_seen = {};
    bool fMarshalled = false;
    EXPECT_FALSE(harness.FCallCompiled(held.pdict, {CompiledArg("unrelated", kSpliceTypeInt, int32_t(5))},
                                       kSpliceTypeVoid, nullptr, 0, &fMarshalled, &ProbePath));
    EXPECT_TRUE(fMarshalled);
    EXPECT_EQ(g_seen.c, 0);
}

TEST(BindingConvention, MethodCallOnANullObjectAbortsWithoutCallingTheHandler)
{
    CNativeHarness harness(kcidLo, "HAS_ANCESTOR");
    for (bool fReorder : {false, true}) {
        g_seen = {};
        std::vector<CNativeHarness::SArg> aryarg = {
            CompiledArg("ancestor", kSpliceTypeObjectBit | kcidLo, static_cast<CLo *>(nullptr))};
        if (fReorder)
            aryarg.insert(aryarg.begin(), CompiledArg("extra", kSpliceTypeInt, int32_t(1)));
        bool fMarshalled = !fReorder;
        EXPECT_FALSE(harness.FCallCompiled(nullptr, aryarg, kSpliceTypeBool, nullptr, 0, &fMarshalled,
                                           &ProbeAncestor));
        EXPECT_EQ(fMarshalled, fReorder);
        EXPECT_EQ(g_seen.c, 0);
    }
}

// Result storage by kind, through the block helpers every handler uses.
TEST(BindingConvention, ObjectResultOverAPreviousOneReleasesItExactlyOnce)
{
    SHeldDict heldA, heldB;
    CDict *pdictA = heldA.pdict, *pdictB = heldB.pdict;
    alignas(8) uint8_t abSlot[8] = {};
    NativeBlock::StoreObject(abSlot, pdictA);
    EXPECT_EQ(pdictA->refcount, 2);
    NativeBlock::StoreObject(abSlot, pdictA); // the same object: still one count for the slot
    EXPECT_EQ(pdictA->refcount, 2);
    NativeBlock::StoreObject(abSlot, pdictB);
    EXPECT_EQ(pdictA->refcount, 1);
    EXPECT_EQ(pdictB->refcount, 2);
    NativeBlock::StoreObject(abSlot, nullptr);
    EXPECT_EQ(pdictB->refcount, 1);
    EXPECT_EQ(NativeBlock::Val<CBasic *>(abSlot), nullptr);
}

// A property probe whose setter keeps what it was handed.
class CMatrixProbe : public CBasic
{
public:
    void SetMat(const float *pr)
    {
        for (int i = 0; i < 16; ++i)
            ar[i] = pr[i];
    }
    float ar[16] = {};
};

void *SetMatThunk(void *pvThis, void *pvValue, int32_t)
{
    static_cast<CMatrixProbe *>(static_cast<CBasic *>(pvThis))->SetMat(static_cast<const float *>(pvValue));
    return nullptr;
}

TEST(BindingConvention, MatrixSetterGetsAxisRowsWithWZeroAndTranslationWithWOne)
{
    const SMemberFn mfnSet = {&SetMatThunk, 0};
    alignas(16) float ar[16];
    for (int i = 0; i < 16; ++i)
        ar[i] = float(i + 1);
    CMatrixProbe probe;
    ASSERT_TRUE(WriteMemberByVark(static_cast<CBasic *>(&probe), mfnSet, kVarkMatrix, ar));
    for (int iRow = 0; iRow < 4; ++iRow) {
        for (int iCol = 0; iCol < 3; ++iCol)
            EXPECT_EQ(probe.ar[iRow * 4 + iCol], float(iRow * 4 + iCol + 1));
        EXPECT_EQ(probe.ar[iRow * 4 + 3], iRow == 3 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(ar[3], 4.0f); // the script's value is left as it was
}

} // namespace
