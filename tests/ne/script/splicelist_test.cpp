#include "ne/core/frameclock.h"
#include "ne/core/random.h"
#include "ne/core/slotheap.h"
#include "ne/core/str.h"
#include "ne/script/basic.h"
#include "ne/script/materialise.h"
#include "ne/script/slotheaps.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A list the test holds one reference to.
CSpliceList *PlistOfInts(const std::vector<int32_t> &an)
{
    CSpliceList *plist = PSpliceListNew(int(an.size()), an.data(), kVarkInt, CSpliceList::kModeOwned);
    plist->Retain();
    return plist;
}

std::vector<int32_t> IntsOf(const CSpliceList *plist)
{
    std::vector<int32_t> an(plist->count);
    if (!an.empty())
        memcpy(an.data(), plist->data, an.size() * sizeof(int32_t));
    return an;
}

bool CompareInts(void *, const void *pvA, const void *pvB, int32_t *pnResult)
{
    int32_t a;
    int32_t b;
    memcpy(&a, pvA, sizeof(a));
    memcpy(&b, pvB, sizeof(b));
    *pnResult = a < b ? -1 : (a > b ? 1 : 0);
    return true;
}

bool CompareStrings(void *, const void *pvA, const void *pvB, int32_t *pnResult)
{
    *pnResult = strcmp(static_cast<const CStr *>(pvA)->Psz(), static_cast<const CStr *>(pvB)->Psz());
    return true;
}

// A world object: held weakly, destroyed by its owner.
class CWorldThing : public CBasic
{
public:
    bool FWeakRefs() const override { return true; }
};

// Keeps the global generator's state across a test that seeds it.
struct SIsaacSaved
{
    SIsaacSaved() : isaac(IsaacGlobal()) {}
    ~SIsaacSaved() { IsaacGlobal() = isaac; }
    CIsaac isaac;
};

} // namespace

TEST(SpliceList, ConstantListsCopyOnlyWhatMustBeMaterialised)
{
    const int32_t an[3] = {4, 5, 6};
    CSpliceList *plist = PSpliceListNew(3, an, kVarkInt, CSpliceList::kModeConstant);
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->mode, CSpliceList::kModeConstant);
    EXPECT_EQ(plist->data, static_cast<const void *>(an));
    const int32_t nNew = 9;
    plist->SetAt(1, &nNew); // the first write copies
    EXPECT_EQ(plist->mode, CSpliceList::kModeOwned);
    EXPECT_EQ(an[1], 5);
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{4, 9, 6}));
    plist->Release();

    // Strings in a constant image are placeholders: the list holds fresh empty strings.
    const uint64_t aw[2] = {0x1234, 0x5678};
    plist = PSpliceListNew(2, aw, kVarkString, CSpliceList::kModeConstant);
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->mode, CSpliceList::kModeOwned);
    EXPECT_STREQ(static_cast<const CStr *>(plist->PvAt(0))->Psz(), "");
    EXPECT_STREQ(static_cast<const CStr *>(plist->PvAt(1))->Psz(), "");
    plist->Release();

    // Game times hold codes in a constant; a list searches them by the time they stand for.
    const int32_t tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 700;
    const int32_t acode[3] = {kSysTimeCodeNever, 99, kSysTimeCodeGameNow};
    const SSpliceConstList constTimes = {acode, 3, kVarkSysTime};
    const int32_t tickNow = 700;
    const int32_t tickNever = TICK_NEVER;
    EXPECT_EQ(ConstListIndexOf(&constTimes, &tickNow), 2);
    EXPECT_EQ(ConstListIndexOf(&constTimes, &tickNever), 0);
    const SSpliceConstList constStructs = {acode, 3, kVarkStruct};
    EXPECT_EQ(ConstListIndexOf(&constStructs, &acode[0]), -1);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = tickSaved;
}

TEST(SpliceList, ListRetained65535TimesIsImmortal)
{
    CSpliceList *plist = PlistOfInts({1, 2});
    for (int i = 1; i < 0xFFFF; ++i)
        plist->Retain();
    EXPECT_EQ(plist->refcount, CSpliceList::s_cRefImmortal);
    const int cUsed = g_slotheapSpliceList.m_cSlotUsed;
    for (int i = 0; i < 0x1FFFF; ++i)
        plist->Release();
    plist->Retain();
    EXPECT_EQ(plist->refcount, CSpliceList::s_cRefImmortal);
    EXPECT_EQ(g_slotheapSpliceList.m_cSlotUsed, cUsed);
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{1, 2}));
}

TEST(SpliceList, SlicesTakeEveryStepFromEitherEnd)
{
    const struct
    {
        int iStart, iEnd, dStep;
        bool fValid;
        std::vector<int32_t> an;
    } acase[] = {
        {1, 5, -2, true, {4, 2}},   {-1, 2, 1, false, {}},
        {0, 5, 2, true, {0, 2, 4}}, {-3, -1, 1, true, {2, 3}},
        {0, 0, 1, true, {}},        {0, 5, 0, false, {}},
        {2, 6, 1, false, {}},       {0, 5, -1, true, {4, 3, 2, 1, 0}},
        {1, 4, 5, true, {1}},       {-6, 2, 1, false, {}},
    };
    CSpliceList *plist = PlistOfInts({0, 1, 2, 3, 4});
    for (const auto &c : acase) {
        CSpliceList *plistSlice = plist->Slice(c.iStart, c.iEnd, c.dStep);
        EXPECT_EQ(plistSlice != nullptr, c.fValid) << c.iStart << " " << c.iEnd << " " << c.dStep;
        if (!plistSlice)
            continue;
        EXPECT_EQ(IntsOf(plistSlice), c.an) << c.iStart << " " << c.iEnd << " " << c.dStep;
        plistSlice->Release();
    }
    plist->Release();
}

TEST(SpliceList, RemoveAndInsertCases)
{
    const struct
    {
        std::vector<int32_t> an;
        int iStart, c;
        std::vector<int32_t> anAfter; // unchanged when invalid
    } acaseRemove[] = {
        {{0, 1}, 2, 0, {0, 1}},    {{0, 1}, 3, 0, {0, 1}},
        {{0, 1, 2}, 0, 1, {1, 2}}, {{0, 1, 2, 3, 4}, 1, 2, {0, 3, 4}},
        {{0, 1}, 1, 2, {0, 1}},    {{0, 1}, -1, 1, {0, 1}},
        {{0, 1, 2}, 0, 3, {}},
    };
    for (const auto &c : acaseRemove) {
        CSpliceList *plist = PlistOfInts(c.an);
        plist->RemoveRange(c.iStart, c.c);
        EXPECT_EQ(IntsOf(plist), c.anAfter) << c.iStart << " " << c.c;
        plist->Release();
    }

    CSpliceList *plist = PlistOfInts({0, 1});
    const int32_t an[3] = {7, 8, 9};
    plist->InsertAt(2, &an[0]); // at the count: appends
    plist->InsertAt(0, &an[1]);
    plist->InsertAt(5, &an[2]); // beyond the count: refused
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{8, 0, 1, 7}));
    CSpliceList *plistOther = PlistOfInts({5, 6});
    plist->InsertList(1, plistOther);
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{8, 5, 6, 0, 1, 7}));
    plist->InsertList(6, plist); // into itself
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{8, 5, 6, 0, 1, 7, 8, 5, 6, 0, 1, 7}));
    EXPECT_EQ(plist->IndexOf(&an[1]), 0);
    EXPECT_TRUE(plist->FContains(&an[0]));
    EXPECT_FALSE(plist->FContains(&an[2]));
    plistOther->Release();
    plist->Release();

    const int32_t anA[2] = {1, 2};
    const int32_t anB[1] = {3};
    CSpliceList *plistCat = CSpliceList::CSpliceListConcat(2, 1, anA, anB, kVarkInt);
    ASSERT_NE(plistCat, nullptr);
    EXPECT_EQ(IntsOf(plistCat), (std::vector<int32_t>{1, 2, 3}));
    plistCat->Release();
}

TEST(SpliceList, StringElementsStayCountedThroughEveryOperation)
{
    const CStr astr[3] = {CStr("delta"), CStr("alpha"), CStr("charlie")};
    CSpliceList *plist = PSpliceListNew(3, astr, kVarkString, CSpliceList::kModeOwned);
    plist->Retain();
    for (const CStr &str : astr)
        EXPECT_EQ(str.CRef(), 2);
    plist->InsertAt(1, &astr[0]);
    EXPECT_EQ(astr[0].CRef(), 3);
    plist->ShuffleInPlace();
    ASSERT_TRUE(plist->Sort({&CompareStrings, nullptr}));
    const char *apszSorted[] = {"alpha", "charlie", "delta", "delta"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(static_cast<const CStr *>(plist->PvAt(i))->Psz(), apszSorted[i]);
    CSpliceList *plistCopy = plist->SortedCopy({&CompareStrings, nullptr});
    ASSERT_NE(plistCopy, nullptr);
    plistCopy->Retain();
    EXPECT_EQ(astr[0].CRef(), 5);
    plist->RemoveRange(2, 2);
    EXPECT_EQ(astr[0].CRef(), 3);
    plist->InsertAt(0, plist->PvAt(1)); // a value of the list itself, while its storage grows
    EXPECT_STREQ(static_cast<const CStr *>(plist->PvAt(0))->Psz(), "charlie");
    EXPECT_EQ(astr[2].CRef(), 4);
    plist->RemoveRange(0, 1);
    const CStr strNew("echo");
    plist->SetAt(0, &strNew);
    EXPECT_EQ(astr[1].CRef(), 2);
    plistCopy->Release();
    plist->Release();
    for (const CStr &str : astr)
        EXPECT_EQ(str.CRef(), 1);
    EXPECT_EQ(strNew.CRef(), 1);
}

TEST(SpliceList, WeakElementsFollowTheirSlotsAndReadNullOnceDestroyed)
{
    CWorldThing athing[3];
    CBasic *apbasic[3] = {&athing[0], &athing[1], &athing[2]};
    CSpliceList *plist = PSpliceListNew(3, apbasic, kVarkObject, CSpliceList::kModeOwned);
    plist->Retain();
    plist->ShuffleInPlace();
    plist->RemoveRange(0, 1);
    auto *pthing = new CWorldThing;
    CBasic *pbasicNew = pthing;
    plist->InsertAt(1, &pbasicNew);
    ASSERT_EQ(plist->count, 3);
    for (int i = 0; i < plist->count; ++i) {
        CBasic *pbasic = *static_cast<CBasic **>(plist->PvAt(i));
        EXPECT_TRUE(pbasic->referrers.FContains(plist->PvAt(i))) << i;
        EXPECT_EQ(pbasic->referrers.CEntry(), 1) << i;
    }
    delete pthing;
    EXPECT_EQ(*static_cast<CBasic **>(plist->PvAt(1)), nullptr);
    plist->Release();
    for (const CWorldThing &thing : athing)
        EXPECT_EQ(thing.referrers.CEntry(), 0);
}

TEST(SpliceList, FixedSeedGivesAFixedShuffle)
{
    SIsaacSaved saved;
    std::vector<int32_t> an(40);
    for (int i = 0; i < 40; ++i)
        an[size_t(i)] = i;
    std::vector<int32_t> anFirst;
    std::vector<int32_t> anInPlace;
    for (int iRun = 0; iRun < 2; ++iRun) {
        IsaacGlobal().Seed(false);
        CSpliceList *plist = PlistOfInts(an);
        CSpliceList *plistShuffled = plist->ShuffledCopy();
        ASSERT_NE(plistShuffled, plist);
        plist->ShuffleInPlace();
        if (iRun == 0) {
            anFirst = IntsOf(plistShuffled);
            anInPlace = IntsOf(plist);
            EXPECT_NE(anFirst, an);
            EXPECT_TRUE(std::is_permutation(anFirst.begin(), anFirst.end(), an.begin()));
            EXPECT_TRUE(std::is_permutation(anInPlace.begin(), anInPlace.end(), an.begin()));
        } else {
            EXPECT_EQ(IntsOf(plistShuffled), anFirst);
            EXPECT_EQ(IntsOf(plist), anInPlace);
        }
        plistShuffled->Release();
        plist->Release();
    }

    std::vector<int32_t> anLong(CSpliceList::s_cShuffledCopyMax + 1, 3);
    CSpliceList *plistLong = PlistOfInts(anLong);
    EXPECT_EQ(plistLong->ShuffledCopy(), plistLong);
    plistLong->Release();
    CSpliceList *plistEmpty = PlistOfInts({});
    CSpliceList *plistEmptyCopy = plistEmpty->ShuffledCopy();
    ASSERT_NE(plistEmptyCopy, nullptr);
    EXPECT_NE(plistEmptyCopy, plistEmpty);
    EXPECT_EQ(plistEmptyCopy->kind, kVarkInt);
    plistEmptyCopy->Release();
    plistEmpty->Release();
}

namespace {

// A comparator that sorts another list before answering, as a script comparator may.
struct SNestedSort
{
    CSpliceList *plistInner;
    int cCall;
};

bool CompareIntsSortingInside(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult)
{
    auto *pnested = static_cast<SNestedSort *>(pvContext);
    if (pnested->cCall++ % 16 == 0 && !pnested->plistInner->Sort({&CompareInts, nullptr}))
        return false;
    return CompareInts(nullptr, pvA, pvB, pnResult);
}

// Gives up at the given comparison, as a comparator that waits does.
bool CompareIntsFailingLate(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult)
{
    int *pcLeft = static_cast<int *>(pvContext);
    if (--*pcLeft < 0)
        return false;
    return CompareInts(nullptr, pvA, pvB, pnResult);
}

// Removes an element of the list being sorted at its tenth comparison.
struct SListChange
{
    CSpliceList *plist;
    int cCall;
};

bool CompareIntsChangingTheList(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult)
{
    auto *pchange = static_cast<SListChange *>(pvContext);
    if (++pchange->cCall == 10)
        pchange->plist->RemoveRange(0, 1);
    return CompareInts(nullptr, pvA, pvB, pnResult);
}

// Answers at random: no order exists, yet the sort must end.
bool CompareAtRandom(void *pvContext, const void *, const void *, int32_t *pnResult)
{
    *pnResult = int32_t(static_cast<CRand *>(pvContext)->NextU32() % 3) - 1;
    return true;
}

} // namespace

TEST(SpliceList, SortsWithAComparatorReentrantlyAndStopsWhenItFails)
{
    CRand rand(17);
    std::vector<int32_t> an(3000);
    for (int32_t &n : an)
        n = int32_t(rand.NextU32() % 100); // many equal keys
    std::vector<int32_t> anSorted = an;
    std::sort(anSorted.begin(), anSorted.end());

    CSpliceList *plist = PlistOfInts(an);
    CSpliceList *plistCopy = plist->SortedCopy({&CompareInts, nullptr});
    ASSERT_NE(plistCopy, nullptr);
    EXPECT_EQ(IntsOf(plistCopy), anSorted);
    EXPECT_EQ(IntsOf(plist), an); // the source keeps its order
    plistCopy->Release();

    SNestedSort nested = {PlistOfInts({3, 1, 2}), 0};
    ASSERT_TRUE(plist->Sort({&CompareIntsSortingInside, &nested}));
    EXPECT_EQ(IntsOf(plist), anSorted);
    EXPECT_EQ(IntsOf(nested.plistInner), (std::vector<int32_t>{1, 2, 3}));
    nested.plistInner->Release();
    plist->Release();

    plist = PlistOfInts(an);
    int cLeft = 50;
    EXPECT_FALSE(plist->Sort({&CompareIntsFailingLate, &cLeft}));
    std::vector<int32_t> anAfter = IntsOf(plist);
    EXPECT_TRUE(std::is_permutation(anAfter.begin(), anAfter.end(), an.begin()));
    cLeft = 50;
    EXPECT_EQ(plist->SortedCopy({&CompareIntsFailingLate, &cLeft}), nullptr);

    SListChange change = {plist, 0};
    EXPECT_FALSE(plist->Sort({&CompareIntsChangingTheList, &change})); // stops, no stale reads
    EXPECT_EQ(plist->count, an.size() - 1);

    ASSERT_TRUE(plist->Sort({&CompareAtRandom, &rand}));
    EXPECT_EQ(plist->count, an.size() - 1);
    plist->Release();
}

namespace {

CBasic *s_pobjComparatorSelf = nullptr;
bool s_fComparatorWaits = false;

// The comparator's native: notes its self and waits when asked.
void ThunkComparatorSeen(void *, void *, uint32_t)
{
    CSpliceThread *pthread = PSpliceThreadCurrent();
    s_pobjComparatorSelf = pthread->m_pobjSelf;
    if (s_fComparatorWaits)
        pthread->WaitNextFrame();
}

} // namespace

TEST(SpliceList, SortsWithAScriptComparatorOnFreshThreads)
{
    // The block of the call is [int result][int a][int b]: a - b into the result.
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk("isub\ngcall x=0 y=0\n.align 8\n.u32 0\n.u64 &seen\nfinish\n", "seen",
                                  &ThunkComparatorSeen, &image);
    CBasic *pobj = new CBasic;
    ++pobj->refcount;
    CSpliceEnv *penv = PSpliceEnvNew(splicetest::PClassPlain(), pobj, nullptr);
    const CLambda lam = {image.PbCode(), 0, penv};
    const CSpliceProcComparator cmp(lam, kVarkInt);
    const int cThreadBefore = CSpliceThreadLive();

    CSpliceList *plist = PlistOfInts({5, -3, 9, 0, 2, 5});
    s_fComparatorWaits = false;
    s_pobjComparatorSelf = nullptr;
    ASSERT_TRUE(plist->Sort(cmp.Cmp()));
    EXPECT_EQ(IntsOf(plist), (std::vector<int32_t>{-3, 0, 2, 5, 5, 9}));
    EXPECT_EQ(s_pobjComparatorSelf, pobj);
    CSpliceList *plistCopy = PlistOfInts({3, 1, 2});
    CSpliceList *plistSorted = plistCopy->SortedCopy(cmp.Cmp());
    ASSERT_NE(plistSorted, nullptr);
    EXPECT_EQ(IntsOf(plistSorted), (std::vector<int32_t>{1, 2, 3}));
    plistSorted->Release();
    EXPECT_EQ(CSpliceThreadLive(), cThreadBefore); // each comparison's thread is gone

    // A comparator that waits fails the sort; its thread does not live on.
    s_fComparatorWaits = true;
    EXPECT_FALSE(plistCopy->Sort(cmp.Cmp()));
    EXPECT_EQ(CSpliceThreadLive(), cThreadBefore);
    s_fComparatorWaits = false;
    // A null Proc finds every pair equal.
    const CLambda lamNull = {nullptr, 0, nullptr};
    const CSpliceProcComparator cmpNull(lamNull, kVarkInt);
    EXPECT_TRUE(plistCopy->Sort(cmpNull.Cmp()));
    plistCopy->Release();
    plist->Release();
    penv->Release();
    if (--pobj->refcount == 0)
        DeleteVirtualObject(pobj);
}
