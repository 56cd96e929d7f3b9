#include "ne/core/str.h"
#include "ne/object/so.h"
#include "ne/script/spliceenv.h"
#include "ne/script/oft.h"
#include "ne/script/splicesymbol.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/loary.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "tests/ne/script/splicelinkedmember.h"
#include "tests/ne/script/splicetest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the peek native saw: the bytes of the value stack, from its frame's start to the top.
std::vector<uint8_t> s_abStack;
bool s_fPeeked = false;

void ThunkPeek(void *, void *, uint32_t)
{
    const SSpliceValueStack &st = PSpliceThreadCurrent()->m_stack;
    s_abStack.assign(st.pbFrameBase, st.pbTop);
    s_fPeeked = true;
}

std::string StrU64(const void *pv)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIxPTR "\n", reinterpret_cast<uintptr_t>(pv));
    return sz;
}

std::string StrPushPtr(const void *pv)
{
    return "pushdata x=8 y=8\n.align 8\n" + StrU64(pv);
}

std::string StrPushInts(int32_t a, int32_t b)
{
    return "pushdata x=8 y=8\n.align 8\n.i32 " + std::to_string(a) + "\n.i32 " + std::to_string(b) + "\n";
}

// Runs the body in a fresh frame, then peeks at the stack and ends the thread. False when the
// body stopped on an error before the peek.
bool FRunBody(const std::string &strBody, CBasic *pobjSpawnContext = nullptr)
{
    s_abStack.clear();
    s_fPeeked = false;
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(std::string(splicetest::kpszProlog) + strBody +
                                      "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &peek\nabort\n",
                                  "peek", &ThunkPeek, &image);
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, pobjSpawnContext);
    const CLambda lam = {image.PbCode(), 0, penv};
    pthread->BeginCall(lam, 0, nullptr, nullptr, nullptr, 2);
    penv->Release();
    pthread->Release();
    return s_fPeeked;
}

template <class T> T StackAt(size_t ib)
{
    T t;
    std::memcpy(&t, s_abStack.data() + ib, sizeof(T));
    return t;
}

// An owned int list 0..c-1 that the test holds one reference on.
CSpliceList *PIntList(int c)
{
    std::vector<int32_t> an(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i)
        an[size_t(i)] = i;
    CSpliceList *plist = PSpliceListNew(c, an.data(), kVarkInt, CSpliceList::kModeOwned);
    plist->Retain();
    return plist;
}

std::vector<int32_t> Ints(const CSpliceList *plist)
{
    std::vector<int32_t> an;
    for (int i = 0; plist && i < plist->count; ++i)
        an.push_back(*static_cast<const int32_t *>(plist->PvAt(i)));
    return an;
}

// Runs the body and answers the elements of the list it left in its first slot. The slot
// holds the thread's reference, which ends with the thread: the elements are taken first.
std::vector<int32_t> IntsOfListResult(const std::string &strBody)
{
    s_abStack.clear();
    std::vector<int32_t> an;
    CSpliceAsmImage image;
    static std::vector<int32_t> *s_pan;
    s_pan = &an;
    const SSpliceAsmThunk athunk[] = {{"take", reinterpret_cast<const void *>(+[](void *, void *, uint32_t) {
                                           const SSpliceValueStack &st = PSpliceThreadCurrent()->m_stack;
                                           *s_pan = Ints(*reinterpret_cast<CSpliceList *const *>(st.pbFrameBase));
                                       })}};
    splicetest::Assemble(std::string(splicetest::kpszProlog) + strBody +
                             "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &take\nabort\n",
                         &image, athunk, 1);
    CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
    pthread->Release();
    return an;
}

TEST(SpliceObjects, VectorMemberLoadsSixteenBytesAndStoresTwelve)
{
    struct SObject
    {
        uint64_t qwHeader;
        uint64_t qwPad;
        alignas(16) float afl[4];
    } obj = {0, 0, {1, 2, 3, 4}};
    const std::string strType = std::to_string(SpliceTypeFromVark(kVarkVector));
    const std::string strDelegate = ".u32 16\n.align 8\n.u64 0\n.u64 0\n.u64 0\n";

    // Load: the result slot, then the object pointer.
    ASSERT_TRUE(
        FRunBody("reserve x=16\n" + StrPushPtr(&obj) + "ldmember x=24 yz=" + strType + "\n" + strDelegate));
    EXPECT_EQ(StackAt<float>(12), 4.0f);

    // Store: the object pointer, then the value at its alignment.
    ASSERT_TRUE(FRunBody(StrPushPtr(&obj) +
                         "pushdata x=16 y=16\n.align 16\n.f32 5\n.f32 6\n.f32 7\n.f32 8\n" +
                         "stmember x=32 yz=" + strType + "\n" + strDelegate));
    EXPECT_EQ(obj.afl[2], 7.0f);
    EXPECT_EQ(obj.afl[3], 4.0f); // the packed value has three lanes

    // A null object is an error.
    EXPECT_FALSE(FRunBody("reserve x=16\n" + StrPushPtr(nullptr) + "ldmember x=24 yz=" + strType + "\n" +
                          strDelegate));
}

// A member access bound by the pack link from a symbol record with a resolver: the interpreter
// calls the resolver the link copied with the object and 0 for a load, 1 for a store.
TEST(SpliceObjects, LinkedResolverIsCalledWithTheObjectAndTheAccessKind)
{
    const std::string strType = std::to_string(kSpliceTypeInt);
    const std::string strLoadTail = StrLinkedResolvedMemberTail(16);
    const std::string strStoreTail = StrLinkedResolvedMemberTail(14);
    ASSERT_FALSE(strLoadTail.empty());
    ASSERT_FALSE(strStoreTail.empty());

    SResolvingObject obj;
    ASSERT_TRUE(
        FRunBody("reserve x=8\n" + StrPushPtr(&obj) + "ldmember x=16 yz=" + strType + "\n" + strLoadTail));
    EXPECT_EQ(StackAt<int32_t>(0), 5);
    EXPECT_EQ(obj.fLastWrite, 0);

    ASSERT_TRUE(FRunBody(StrPushPtr(&obj) + StrPushInts(77, 0) + "stmember x=16 yz=" + strType + "\n" +
                         strStoreTail));
    EXPECT_EQ(obj.part.n, 77);
    EXPECT_EQ(obj.fLastWrite, 1);
    EXPECT_EQ(obj.cResolve, 2);

    // A resolver that answers null makes the access a null-object access: the thread aborts
    // and nothing is read or written near address 0.
    obj.fNoPart = true;
    EXPECT_FALSE(
        FRunBody("reserve x=8\n" + StrPushPtr(&obj) + "ldmember x=16 yz=" + strType + "\n" + strLoadTail));
    EXPECT_FALSE(FRunBody(StrPushPtr(&obj) + StrPushInts(78, 0) + "stmember x=16 yz=" + strType + "\n" +
                          strStoreTail));
    EXPECT_EQ(obj.part.n, 77);
    EXPECT_EQ(obj.cResolve, 4);
}

TEST(SpliceObjects, ElementReadsCheckTheirIndex)
{
    CSpliceList *plist = PIntList(5);
    const struct
    {
        const char *pszName;
        const char *pszOp;
        int32_t i;
        bool fRuns;
        int32_t nExpected;
    } acase[] = {
        {"AtInside", "listat x=24 y=16", 3, true, 3},
        {"AtMinusOneFails", "listat x=24 y=16", -1, false, 0},
        {"AtCountFails", "listat x=24 y=16", 5, false, 0},
        {"TryAtCountGivesMinusOne", "listtryat x=24 y=1", 5, true, -1},
        {"TryAtInsideGivesIndex", "listtryat x=24 y=1", 4, true, 4},
        {"TryAtCopies", "listtryat x=24 y=0", 2, true, 2},
        {"InRangeBelow", "listinrange x=24 y=16", 4, true, 1},
        {"InRangeNegative", "listinrange x=24 y=16", -1, true, 0},
    };
    for (const auto &c : acase) {
        const std::string strBody =
            "reserve x=8\n" + StrPushPtr(plist) + StrPushInts(c.i, 0) + c.pszOp + "\n";
        ASSERT_EQ(FRunBody(strBody), c.fRuns) << c.pszName;
        if (c.fRuns) {
            const int32_t n = std::string(c.pszOp).find("inrange") != std::string::npos ? StackAt<uint8_t>(0)
                                                                                        : StackAt<int32_t>(0);
            EXPECT_EQ(n, c.nExpected) << c.pszName;
        }
    }
    plist->Release();
}

TEST(SpliceObjects, NewListsFromSliceShuffleAndConcat)
{
    CSpliceList *plist5 = PIntList(5);
    CSpliceList *plist2000 = PIntList(2000);
    const auto ints = &IntsOfListResult;
    // Slice from -2 with no end: the last two elements.
    EXPECT_EQ(ints("reserve x=8\n" + StrPushPtr(plist5) + StrPushInts(-2, 0) + StrPushInts(0, 0) +
                   "listslice x=1 y=0 z=0\n"),
              (std::vector<int32_t>{3, 4}));
    // More than 1024 elements come back unshuffled.
    std::vector<int32_t> an2000 = ints("reserve x=8\n" + StrPushPtr(plist2000) + "listshuffled\n");
    EXPECT_EQ(an2000, Ints(plist2000));
    EXPECT_EQ(ints("reserve x=8\n" + StrPushPtr(plist5) + StrPushPtr(plist5) + "listconcat\n").size(), 10u);
    EXPECT_EQ(ints("reserve x=8\n" + StrPushPtr(plist5) + "listrest\n"), (std::vector<int32_t>{1, 2, 3, 4}));
    // A list built from the packed elements above its slot.
    EXPECT_EQ(ints("reserve x=8\npushdata x=16 y=4\n.i32 7\n.i32 8\n.i32 9\n.i32 0\nlistnew x=3 y=" +
                   std::to_string(kVarkInt) + "\n"),
              (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(plist5->refcount, 1);
    EXPECT_EQ(plist2000->refcount, 1);
    plist5->Release();
    plist2000->Release();
}

TEST(SpliceObjects, ListEditsAndNullLists)
{
    CSpliceList *plist = PIntList(3);
    const std::string strKind = std::to_string(kVarkInt);
    ASSERT_TRUE(FRunBody(StrPushPtr(plist) + StrPushInts(0, 42) + "listappend y=16 z=" + strKind + "\n"));
    EXPECT_EQ(Ints(plist), (std::vector<int32_t>{0, 1, 2, 42}));
    ASSERT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(plist) + "listpopfirst x=16 y=8 z=" + strKind + "\n"));
    EXPECT_EQ(StackAt<int32_t>(0), 0);
    EXPECT_EQ(Ints(plist), (std::vector<int32_t>{1, 2, 42}));
    ASSERT_TRUE(FRunBody(StrPushPtr(plist) + StrPushInts(0, 2) + "listremoverange x=1\n"));
    EXPECT_EQ(Ints(plist), (std::vector<int32_t>{42}));
    // A null list reads as empty and is an error where written.
    ASSERT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(nullptr) + "listcount\n"));
    EXPECT_EQ(StackAt<int32_t>(0), 0);
    EXPECT_FALSE(FRunBody(StrPushPtr(nullptr) + StrPushInts(0, 1) + "listappend y=16 z=" + strKind + "\n"));
    EXPECT_FALSE(FRunBody(StrPushPtr(plist) + StrPushInts(-1, 1) + "listsetat x=16\n"));
    ASSERT_TRUE(FRunBody(StrPushPtr(plist) + StrPushInts(0, 7) + "listsetat x=16\n"));
    EXPECT_EQ(Ints(plist), (std::vector<int32_t>{7}));
    plist->Release();
}

TEST(SpliceObjects, StringsCompareWithoutCaseOrByIdentity)
{
    CStr strA("Hello World");
    CStr strB("hello WORLD");
    CStr strC("hello");
    const struct
    {
        const char *pszName;
        const CStr *pstrLeft;
        const CStr *pstrRight;
        bool fEqual;
    } acase[] = {
        {"CaseOnly", &strA, &strB, true},
        {"SameString", &strA, &strA, true},
        {"Different", &strA, &strC, false},
    };
    for (const auto &c : acase) {
        for (const char *pszOp : {"streq", "strne"}) {
            ASSERT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(*reinterpret_cast<void *const *>(c.pstrLeft)) +
                                 StrPushPtr(*reinterpret_cast<void *const *>(c.pstrRight)) + pszOp + "\n"));
            const bool fTrue = std::string(pszOp) == "streq" ? c.fEqual : !c.fEqual;
            EXPECT_EQ(StackAt<uint8_t>(0) != 0, fTrue) << c.pszName << " " << pszOp;
        }
    }
}

TEST(SpliceObjects, LookupByLinkUsesTheSpawnContextAndTestsTheType)
{
    CLo lo;
    CSo so;
    CSpawnSet set;
    set.m_aplo.Append(&lo);
    set.m_aplo.Append(&so);
    CProxyFile proxy;
    proxy.m_pspawnset = &set;
    const std::string strTypeSo = std::to_string(kSpliceTypeObjectBit | kcidSo);
    const std::string strTest = "\n.align 8\n.u64 0xffffffffffffffff\n.i32 " + strTypeSo + "\n";

    ASSERT_TRUE(FRunBody("reserve x=8\nfindbylink yz=1\n", &proxy));
    EXPECT_EQ(StackAt<CBasic *>(0), &so);
    ASSERT_TRUE(FRunBody("reserve x=8\nfindbylink x=1 yz=1" + strTest, &proxy));
    EXPECT_EQ(StackAt<CBasic *>(0), &so);
    EXPECT_FALSE(FRunBody("reserve x=8\nfindbylink x=1 yz=0" + strTest, &proxy)); // a plain world object
    // Without a spawn context: null, and the script goes on.
    ASSERT_TRUE(FRunBody("reserve x=8\nfindbylink yz=1\n"));
    EXPECT_EQ(StackAt<CBasic *>(0), nullptr);
    proxy.m_pspawnset = nullptr;
    set.m_aplo.Free();
}

int32_t s_anField[2];
uint16_t s_cRefStruct = 0;

void ThunkTakeStruct(void *, void *, uint32_t)
{
    const CSpliceStruct *pstruct = *reinterpret_cast<CSpliceStruct *const *>(PSpliceThreadCurrent()->m_stack.pbFrameBase);
    std::memcpy(s_anField, pstruct->data, sizeof(s_anField));
    s_cRefStruct = pstruct->refcount;
}

TEST(SpliceObjects, StructFromPackedFieldsHoldsOneReference)
{
    static const vark s_akind[] = {kVarkInt, kVarkInt};
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(std::string(splicetest::kpszProlog) + "reserve x=8\n" + StrPushInts(11, 22) +
                                      "structnew x=8 y=16\n.align 8\n" + StrU64(s_akind) + ".u64 2\n" +
                                      "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &take\nabort\n",
                                  "take", &ThunkTakeStruct, &image);
    s_cRefStruct = 0;
    CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
    pthread->Release();
    EXPECT_EQ(s_anField[0], 11);
    EXPECT_EQ(s_anField[1], 22);
    EXPECT_EQ(s_cRefStruct, 1);
}

TEST(SpliceObjects, VerifierKnowsTheNewLayouts)
{
    const struct
    {
        const char *pszName;
        const char *pszText;
        bool fOk;
    } acase[] = {
        {"MemberWithDelegate", "ldmember x=24 yz=2\n.u32 0\n.align 8\n.u64 0\n.u64 0\n.u64 0\n", true},
        {"MemberCutShort", "ldmember x=24 yz=2\n.u32 0\n", false},
        {"ListOutsideFrame", "listslice x=1\n", false},
        {"ListUnknownKind", "listappend y=16 z=200\n", false},
        {"ListCount", "listcount\n", true},
        {"AccessorWithDelegates", "ldacc x=16 yz=2\n.align 8\n.zero 48\n", true},
        {"AccessorCutShort", "ldacc x=16 yz=2\n.align 8\n.zero 24\n", false},
        {"MemberRecordCutShort", "ldaccrec x=16 yz=2\n", false},
        {"NameListWithTest", "findbynamelist x=1\n.align 8\n.zero 28\n", true},
        {"NameListCutShort", "findbynamelist x=1\n.align 8\n.zero 16\n", false},
        {"OftPairsInsideFrame", "oftnew x=3\n", true},
    };
    for (const auto &c : acase) {
        // Code meant to be refused is assembled without the loading gate.
        CSpliceAsmImage image;
        std::string strError;
        ASSERT_TRUE(FSpliceAssemble(c.pszText, nullptr, 0, &image, &strError)) << c.pszName << ": " << strError;
        SSpliceVerifyLimits limits;
        limits.cbFrame = c.fOk || std::string(c.pszName) != "ListOutsideFrame" ? 64 : 16;
        size_t ib = 0;
        EXPECT_EQ(FSpliceVerify(image.PbCode(), image.Cb(), limits, &ib, &strError), c.fOk)
            << c.pszName << ": " << strError;
    }
}


// A native object whose members scripts reach through accessor thunks only.
struct SAccessed
{
    int32_t n = 0;
    SXform mat = {};
    CSpliceList *plist = nullptr;
    int32_t cResolved = 0;

};

// The accessor thunks: values in native form at pvValue.
void *GetN(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(pvValue, &static_cast<SAccessed *>(pvThis)->n, sizeof(int32_t));
    return nullptr;
}
void *SetN(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(&static_cast<SAccessed *>(pvThis)->n, pvValue, sizeof(int32_t));
    return nullptr;
}
void *SetMat(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(&static_cast<SAccessed *>(pvThis)->mat, pvValue, sizeof(SXform));
    return nullptr;
}
void *GetList(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(pvValue, &static_cast<SAccessed *>(pvThis)->plist, sizeof(CSpliceList *));
    return nullptr;
}
// The resolver: the structure the accessor applies to.
void *Resolve(void *pvThis, void *, int32_t)
{
    ++static_cast<SAccessed *>(pvThis)->cResolved;
    return pvThis;
}

// An accessor delegate as code holds it: the thunk {function; this-adjustment}, 24 bytes.
std::string StrDelegate(const SMemberFn &mfn)
{
    return StrU64(reinterpret_cast<const void *>(mfn.m_pfn)) + ".u64 0\n.u64 0\n";
}

TEST(SpliceObjects, AccessorMembersCallTheirThunksByKind)
{
    SAccessed obj;
    const SMemberFn mfnGetN = {&GetN, 0};
    const SMemberFn mfnSetN = {&SetN, 0};
    const SMemberFn mfnResolve = {&Resolve, 0};
    const std::string strInt = std::to_string(SpliceTypeFromVark(kVarkInt));
    const std::string strNoResolver = ".u64 0\n.u64 0\n.u64 0\n";

    // Inline delegates: the setter takes the value that follows the object, the getter fills
    // the slot below it; a resolver runs first when it has a function.
    ASSERT_TRUE(FRunBody(StrPushPtr(&obj) + StrPushInts(41, 0) + "stacc x=16 yz=" + strInt + "\n.align 8\n" +
                         StrDelegate(mfnSetN) + StrDelegate(mfnResolve)));
    EXPECT_EQ(obj.n, 41);
    EXPECT_EQ(obj.cResolved, 1);
    obj.n = 17;
    ASSERT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(&obj) + "ldacc x=16 yz=" + strInt + "\n.align 8\n" +
                         StrDelegate(mfnGetN) + strNoResolver));
    EXPECT_EQ(StackAt<int32_t>(0), 17);

    // Through member records {accessor; resolver}; the padding after the record is nops.
    alignas(8) static uint8_t s_abRecordSet[48], s_abRecordGet[48];
    std::memcpy(s_abRecordSet, &mfnSetN, sizeof(mfnSetN));
    std::memcpy(s_abRecordGet, &mfnGetN, sizeof(mfnGetN));
    ASSERT_TRUE(FRunBody(StrPushPtr(&obj) + StrPushInts(5, 0) + "staccrec x=16 yz=" + strInt + "\n.align 8\n" +
                         StrU64(s_abRecordSet) + ".zero 24\n"));
    EXPECT_EQ(obj.n, 5);
    ASSERT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(&obj) + "ldaccrec x=16 yz=" + strInt + "\n.align 8\n" +
                         StrU64(s_abRecordGet) + ".zero 24\n"));
    EXPECT_EQ(StackAt<int32_t>(0), 5);

    // A null object, and an accessor without a function, are errors.
    EXPECT_FALSE(FRunBody("reserve x=8\n" + StrPushPtr(nullptr) + "ldacc x=16 yz=" + strInt + "\n.align 8\n" +
                          StrDelegate(mfnGetN) + strNoResolver));
    EXPECT_FALSE(FRunBody(StrPushPtr(&obj) + StrPushInts(41, 0) + "stacc x=16 yz=" + strInt + "\n.align 8\n" +
                          strNoResolver + strNoResolver));
}

TEST(SpliceObjects, AccessorsForceTheMatrixColumnAndNeverGiveANullList)
{
    SAccessed obj;
    const std::string strNoResolver = ".u64 0\n.u64 0\n.u64 0\n";
    // A matrix setter sees w = 0, 0, 0, 1 whatever the script passed.
    std::string strMatrix = "pushdata x=64 y=16\n.align 16\n";
    for (int i = 0; i < 16; ++i)
        strMatrix += ".f32 " + std::to_string(i + 1) + "\n";
    ASSERT_TRUE(FRunBody(StrPushPtr(&obj) + strMatrix + "stacc x=80 yz=" +
                         std::to_string(SpliceTypeFromVark(kVarkMatrix)) + "\n.align 8\n" +
                         StrDelegate({&SetMat, 0}) + strNoResolver));
    EXPECT_EQ(obj.mat.row[0].x, 1.0f);
    EXPECT_EQ(obj.mat.row[3].z, 15.0f);
    EXPECT_EQ(obj.mat.row[0].w, 0.0f);
    EXPECT_EQ(obj.mat.row[2].w, 0.0f);
    EXPECT_EQ(obj.mat.row[3].w, 1.0f);

    // A getter's null list reads as a new empty list.
    const std::string strGetList = "reserve x=8\n" + StrPushPtr(&obj) + "ldacc x=16 yz=" +
                                   std::to_string(SpliceTypeFromVark(kVarkList)) + "\n.align 8\n" +
                                   StrDelegate({&GetList, 0}) + strNoResolver;
    ASSERT_TRUE(FRunBody(strGetList));
    EXPECT_NE(StackAt<CSpliceList *>(0), nullptr);
    // A list it hands out is the object's own, and the stack's reference on it is returned.
    obj.plist = PIntList(3);
    EXPECT_EQ(IntsOfListResult(strGetList), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(obj.plist->refcount, 1);
    obj.plist->Release();
}

TEST(SpliceObjects, SortsByAComparatorProc)
{
    // The comparator's block is [int result][int a][int b]: a - b.
    CSpliceAsmImage imageCmp;
    splicetest::Assemble("isub\nfinish\n", &imageCmp);
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    const std::string strProc = "pushdata x=24 y=8\n.align 8\n" + StrU64(imageCmp.PbCode()) + ".u64 0\n" + StrU64(penv);
    const std::string strNullProc = "pushdata x=24 y=8\n.align 8\n.u64 0\n.u64 0\n.u64 0\n";
    std::vector<int32_t> an = {5, -3, 9, 0};
    CSpliceList *plist = PSpliceListNew(4, an.data(), kVarkInt, CSpliceList::kModeOwned);
    plist->Retain();

    // The sorted copy leaves the source as it was.
    EXPECT_EQ(IntsOfListResult("reserve x=8\n" + StrPushPtr(plist) + strProc + "listsorted\n"),
              (std::vector<int32_t>{-3, 0, 5, 9}));
    EXPECT_EQ(Ints(plist), an);
    // A null list sorts into a new empty one; a null Proc cannot sort.
    EXPECT_TRUE(FRunBody("reserve x=8\n" + StrPushPtr(nullptr) + strProc + "listsorted\n"));
    EXPECT_FALSE(FRunBody("reserve x=8\n" + StrPushPtr(plist) + strNullProc + "listsorted\n"));

    ASSERT_TRUE(FRunBody(StrPushPtr(plist) + strProc + "listsort\n"));
    EXPECT_EQ(Ints(plist), (std::vector<int32_t>{-3, 0, 5, 9}));
    EXPECT_FALSE(FRunBody(StrPushPtr(nullptr) + strProc + "listsort\n"));
    EXPECT_FALSE(FRunBody(StrPushPtr(plist) + strNullProc + "listsort\n"));
    plist->Release();
    penv->Release();
}

COft *s_poftSeen = nullptr;
int32_t s_cRefOftSeen = 0;

TEST(SpliceObjects, OftValueHoldsItsPairsAndOneStackReference)
{
    s_poftSeen = nullptr;
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk(
        std::string(splicetest::kpszProlog) +
            "reserve x=8\npushdata x=32 y=8\n.align 8\n.u64 1\n.u64 2\n.u64 3\n.u64 4\noftnew x=2\n"
            "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &take\nabort\n",
        "take",
        [](void *, void *, uint32_t) {
            s_poftSeen = *reinterpret_cast<COft *const *>(PSpliceThreadCurrent()->m_stack.pbFrameBase);
            s_cRefOftSeen = s_poftSeen->m_cRef;
            COft::AddRef(s_poftSeen);
        },
        &image);
    CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
    pthread->Release();
    ASSERT_NE(s_poftSeen, nullptr);
    EXPECT_EQ(s_cRefOftSeen, 1);
    EXPECT_EQ(s_poftSeen->m_cRef, 1); // the stack's reference went with the thread
    ASSERT_EQ(s_poftSeen->m_cpair, 2);
    EXPECT_EQ(s_poftSeen->m_apair[1].aqw[0], 3u);
    EXPECT_EQ(s_poftSeen->m_apair[1].aqw[1], 4u);
    COft::Release(s_poftSeen);
}

TEST(SpliceObjects, KeyedEntryComesFromTheInnermostScriptClass)
{
    static int s_anTarget[2];
    static const SKeyedEntry s_aentry[] = {{&s_anTarget[0], 7}, {&s_anTarget[1], 9}};
    static const SKeyedRow s_arow[] = {{0x1234, s_aentry, 2}};
    SpliceClass cls = *splicetest::PClassPlain();
    cls.m_akeyedRow = s_arow;
    cls.m_ckeyedRow = 1;
    const auto run = [&](uint64_t key, int32_t n, void **ppv) {
        CSpliceAsmImage image;
        splicetest::AssembleWithThunk(std::string(splicetest::kpszProlog) + "reserve x=8\npushdata x=16 y=8\n.align 8\n.u64 " +
                                          std::to_string(key) + "\n.i32 " + std::to_string(n) +
                                          "\n.i32 0\nkeyedentry\ngcall x=0 y=0\n .align 8\n .u32 0\n .u64 &peek\nabort\n",
                                      "peek", &ThunkPeek, &image);
        s_fPeeked = false;
        CSpliceThread *pthread = PSpliceThreadNew();
        pthread->AddRef();
        CSpliceEnv *penv = PSpliceEnvNew(&cls, nullptr, nullptr);
        const CLambda lam = {image.PbCode(), 0, penv};
        pthread->BeginCall(lam, 0, nullptr, nullptr, nullptr, 2);
        penv->Release();
        pthread->Release();
        *ppv = s_fPeeked ? StackAt<void *>(0) : nullptr;
        return s_fPeeked;
    };
    void *pv = nullptr;
    ASSERT_TRUE(run(0x1234, 9, &pv));
    EXPECT_EQ(pv, &s_anTarget[1]);
    EXPECT_FALSE(run(0x1234, 8, &pv)); // no entry with the value
    EXPECT_FALSE(run(0x9999, 7, &pv)); // no list for the key
}

TEST(SpliceObjects, LookupGivesAContainersListAndTestsItsElements)
{
    CLo lo;
    CSo so;
    CLoAry ary;
    CSpliceList *plistElements = PSpliceListNew(0, nullptr, kVarkObject, CSpliceList::kModeOwned);
    ary.SetElementList(plistElements);
    CSo *pso = &so;
    plistElements->InsertAt(0, &pso);
    CSpawnSet set;
    set.m_aplo.Append(&lo);
    set.m_aplo.Append(&ary);
    CProxyFile proxy;
    proxy.m_pspawnset = &set;
    const auto strTest = [](int32_t type) {
        return "\n.align 8\n.u64 0xffffffffffffffff\n.i32 " + std::to_string(type) + "\n";
    };
    const int32_t typeListOfSo = kSpliceTypeListBit | kSpliceTypeObjectBit | kcidSo;

    // The container stands for its element list.
    ASSERT_TRUE(FRunBody("reserve x=8\nfindbylink yz=1\n", &proxy));
    EXPECT_EQ(StackAt<CSpliceList *>(0), plistElements);
    // A list type tests every element of the container.
    EXPECT_TRUE(FRunBody("reserve x=8\nfindbylink x=1 yz=1" + strTest(typeListOfSo), &proxy));
    EXPECT_FALSE(FRunBody("reserve x=8\nfindbylink x=1 yz=1" +
                              strTest(kSpliceTypeListBit | kSpliceTypeObjectBit | kcidLoAry),
                          &proxy));
    EXPECT_FALSE(FRunBody("reserve x=8\nfindbylink x=1 yz=0" + strTest(typeListOfSo), &proxy)); // no container

    // By a list of names, with the test operands after the two words.
    static const uint64_t s_anameid[] = {0x77};
    ASSERT_TRUE(FRunBody("reserve x=8\nfindbynamelist\n.align 8\n" + StrU64(s_anameid) + ".u64 1\n", &proxy));
    EXPECT_EQ(StackAt<CBasic *>(0), nullptr); // nothing has the name
    ASSERT_TRUE(FRunBody("reserve x=8\nfindbynamelist x=1\n.align 8\n" + StrU64(s_anameid) + ".u64 1" +
                             strTest(kSpliceTypeObjectBit | kcidSo),
                         &proxy));
    proxy.m_pspawnset = nullptr;
    set.m_aplo.Free();
    ary.SetElementList(nullptr);
}

} // namespace
