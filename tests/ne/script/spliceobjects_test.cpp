#include "ne/core/str.h"
#include "ne/object/so.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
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
    // The result slot holds the thread's reference, which ends with the thread: take one first.
    auto ints = [](const std::string &strBody) {
        s_abStack.clear();
        std::vector<int32_t> an;
        CSpliceAsmImage image;
        static std::vector<int32_t> *s_pan;
        s_pan = &an;
        const SSpliceAsmThunk athunk[] = {
            {"take", reinterpret_cast<const void *>(+[](void *, void *, uint32_t) {
                 const SSpliceValueStack &st = PSpliceThreadCurrent()->m_stack;
                 *s_pan = Ints(*reinterpret_cast<CSpliceList *const *>(st.pbFrameBase));
             })}};
        splicetest::Assemble(std::string(splicetest::kpszProlog) + strBody +
                                 "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &take\nabort\n",
                             &image, athunk, 1);
        CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
        pthread->Release();
        return an;
    };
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

} // namespace
