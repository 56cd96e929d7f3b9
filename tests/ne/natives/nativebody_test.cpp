#include "ne/anim/scripterror.h"
#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativeentry.h"
#include "ne/natives/nativelist.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicethread.h"
#include "tests/ne/script/splicetest.h"
#include "tests/support/worldobjects.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A counted (not world) engine object that notes its deletion.
class CCountedObject : public CBasic
{
public:
    explicit CCountedObject(bool *pfDeleted) : m_pfDeleted(pfDeleted) {}
    ~CCountedObject() override { *m_pfDeleted = true; }

private:
    bool *m_pfDeleted;
};

// A body that creates an object returns it holding nothing.
CBasic *PBodyCreate(bool *pfDeleted)
{
    return new CCountedObject(pfDeleted);
}

TEST(NativeBody, CreatedObjectIsHeldByTheResultSlotAloneAndDiesWhenDropped)
{
    alignas(8) uint8_t abSlot[8] = {};
    bool fDeleted = false;
    NativeBlock::StoreObject(abSlot, PBodyCreate(&fDeleted));
    CBasic *pbasic = NativeBlock::Val<CBasic *>(abSlot);
    ASSERT_NE(pbasic, nullptr);
    EXPECT_EQ(pbasic->refcount, 1);
    CBasic **ppslot = reinterpret_cast<CBasic **>(abSlot);
    DropObjectRef(ppslot); // the script lets the value go
    EXPECT_TRUE(fDeleted);
}

using SNativeWorldFixture = SWorldObjectsFixture;

TEST_F(SNativeWorldFixture, WorldObjectResultSlotIsClearedWhenTheObjectDies)
{
    CLo *plo = PSpawn(kcidLoData, 11);
    const int32_t cRef = plo->refcount;
    alignas(8) uint8_t abSlot[8] = {};
    NativeBlock::StoreObject(abSlot, g_worldmgr.PFindObjectByName(0, 11, nullptr, nullptr));
    EXPECT_EQ(NativeBlock::Val<CLo *>(abSlot), plo);
    EXPECT_EQ(plo->refcount, cRef); // held weakly: the world owns it
    DestroyAll();
    EXPECT_EQ(NativeBlock::Val<CLo *>(abSlot), nullptr);
}

TEST_F(SNativeWorldFixture, NilIdFindsNoObjectEvenAmongUnnamedOnes)
{
    PSpawn(kcidLoData, ~0ull); // an object without a name
    PSpawn(kcidLoData, 12);
    EXPECT_EQ(g_worldmgr.PFindObjectByName(0, ~0ull, nullptr, nullptr), nullptr);
    CSpliceList *plist = PNativeListBuild<CLo *>(kVarkObject, [](CScratchAry<CLo *> *paryplo) {
        g_worldmgr.QueryObjectsByName(0, ~0ull, nullptr, nullptr, paryplo);
    });
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->count, 0);
    plist->Retain();
    plist->Release();
}

TEST_F(SNativeWorldFixture, ObjectListResultIsGatheredOnScratchAndHeldByTheList)
{
    CLo *ploA = PSpawn(kcidLoData, 13);
    CLo *ploB = PSpawn(kcidLoData, 13);
    PSpawn(kcidLoData, 14);
    CSpliceList *plist = PNativeListBuild<CLo *>(kVarkObject, [](CScratchAry<CLo *> *paryplo) {
        g_worldmgr.QueryObjectsByName(0, 13, nullptr, nullptr, paryplo);
    });
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(plist->refcount, 1);
    ASSERT_EQ(plist->count, 2);
    EXPECT_EQ(plist->mode, CSpliceList::kModeOwned);
    CLo *aplo[2];
    std::memcpy(aplo, plist->data, sizeof(aplo));
    EXPECT_EQ(aplo[0], ploA);
    EXPECT_EQ(aplo[1], ploB);
    // The list's elements are weak holds: destroying the objects clears them.
    DestroyAll();
    std::memcpy(aplo, plist->data, sizeof(aplo));
    EXPECT_EQ(aplo[0], nullptr);
    EXPECT_EQ(aplo[1], nullptr);
    plist->Release();
}

TEST(NativeBody, ListBuiltInsideAnOuterFrameLeavesThatFrameAsItWas)
{
    CAllocStackFrame frame;
    CScratchAry<int32_t> aryOuter(0, MEMK_Ary);
    for (int32_t i = 0; i < 100; ++i)
        aryOuter.Append(i);
    const SAllocMark markBefore = *frame.PStack()->PMarkTop();
    const int cMarkBefore = frame.PStack()->CMark();
    const SAllocBlock blockBefore = frame.PStack()->m_aryBlock[frame.PStack()->m_iBlockCur];

    // Large enough to take new blocks of the stack.
    CSpliceList *plist = PNativeListBuild<int32_t>(kVarkInt, [](CScratchAry<int32_t> *paryn) {
        for (int32_t i = 0; i < 20000; ++i)
            paryn->Append(-i);
    });
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    EXPECT_EQ(plist->count, 20000);
    EXPECT_EQ(static_cast<const int32_t *>(plist->data)[19999], -19999);
    plist->Release();

    EXPECT_EQ(frame.PStack()->CMark(), cMarkBefore);
    EXPECT_EQ(frame.PStack()->PMarkTop()->iBlock, markBefore.iBlock);
    EXPECT_EQ(frame.PStack()->PMarkTop()->pbCur, markBefore.pbCur);
    const SAllocBlock blockAfter = frame.PStack()->m_aryBlock[frame.PStack()->m_iBlockCur];
    EXPECT_EQ(blockAfter.pbBase, blockBefore.pbBase);
    EXPECT_EQ(blockAfter.pbCur, blockBefore.pbCur);
    // The outer array still grows in place: its frame is innermost again.
    ASSERT_NE(aryOuter.Append(100), nullptr);
    for (int32_t i = 0; i <= 100; ++i)
        ASSERT_EQ(aryOuter[i], i);
}

TEST(NativeBody, NilListArgumentReachesTheBodyAsAnEmptyView)
{
    // irandweighted(lgweight: list<float>) loops over its list; a nil list gives its nil result.
    const SNativeEntry *pentry = nullptr;
    for (uint32_t i = 0; i < g_cNativeEntry; ++i) {
        if (HashName(g_apszNativeName[i]) == HashName("irandweighted"))
            pentry = &g_aNativeEntry[i];
    }
    ASSERT_NE(pentry, nullptr);
    ASSERT_NE(pentry->m_pfnThunk, nullptr);
    alignas(16) uint8_t ab[16] = {};
    NativeBlock::Put<int32_t>(ab, 7);
    pentry->m_pfnThunk(nullptr, ab, 1);
    EXPECT_EQ(NativeBlock::Val<int32_t>(ab), -1);
}

// Raises a script error of the level in its block, as a body does.
void ThunkRaise(void *, void *pvBlock, uint32_t)
{
    int32_t level;
    std::memcpy(&level, pvBlock, sizeof(level));
    RaiseScriptError(level);
}

TEST(NativeBody, EveryScriptErrorLevelButSevenAbortsTheCallingThread)
{
    for (int32_t level = 1; level <= 7; ++level) {
        const std::string str = std::string(splicetest::kpszProlog) + "pushdata x=4 y=4\n.i32 " +
                                std::to_string(level) +
                                "\ngcall x=4 y=0\n.align 8\n.u32 1\n.u64 &raise\nret x=4 y=4 z=2\n";
        CSpliceAsmImage image;
        splicetest::AssembleWithThunk(str, "raise", &ThunkRaise, &image);
        int32_t n = 0;
        CSpliceThread *pthread = splicetest::PRun(image, &n);
        EXPECT_EQ(pthread->m_endMode == kSpliceEndReturned, level == 7) << level;
        pthread->Release();
    }
}

} // namespace
