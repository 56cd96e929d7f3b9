#include "ne/natives/nativeblock.h"
#include "ne/script/basic.h"
#include "ne/script/splicelist.h"

#include <gtest/gtest.h>

namespace {

// An engine object held weakly (as world objects are) or by count; it notes its deletion.
class CTestObject : public CBasic
{
public:
    CTestObject(bool fWeak, bool *pfDeleted) : m_fWeak(fWeak), m_pfDeleted(pfDeleted) {}
    ~CTestObject() override { *m_pfDeleted = true; }
    bool FWeakRefs() const override { return m_fWeak; }

private:
    bool m_fWeak;
    bool *m_pfDeleted;
};

TEST(NativeBlock, ObjectResultsAreHeldWeaklyOrCountedByTheirClass)
{
    alignas(8) uint8_t abSlot[8] = {};
    bool fWeakDeleted = false, fCountedDeleted = false;
    CTestObject *pweak = new CTestObject(true, &fWeakDeleted);
    CTestObject *pcounted = new CTestObject(false, &fCountedDeleted);

    NativeBlock::StoreObject(abSlot, pweak);
    EXPECT_EQ(pweak->refcount, 0);
    EXPECT_TRUE(pweak->referrers.FContains(abSlot));

    // Replacing the world object takes the slot out of its set; the counted one gains a count.
    NativeBlock::StoreObject(abSlot, pcounted);
    EXPECT_FALSE(pweak->referrers.FContains(abSlot));
    EXPECT_EQ(pcounted->refcount, 1);

    // A weakly held object that dies clears the slot.
    NativeBlock::StoreObject(abSlot, pweak);
    EXPECT_TRUE(fCountedDeleted); // its count fell to 0
    delete pweak;
    EXPECT_TRUE(fWeakDeleted);
    EXPECT_EQ(NativeBlock::Val<CBasic *>(abSlot), nullptr);

    // An object handed back with its own reference ends with the slot's only.
    fCountedDeleted = false;
    pcounted = new CTestObject(false, &fCountedDeleted);
    pcounted->refcount = 1;
    NativeBlock::StoreObjectCounted(abSlot, pcounted);
    EXPECT_EQ(pcounted->refcount, 1);
    NativeBlock::StoreObject(abSlot, nullptr);
    EXPECT_TRUE(fCountedDeleted);
}

TEST(NativeBlock, ListResultsAreNeverNil)
{
    alignas(8) uint8_t abSlot[8] = {};
    NativeBlock::StoreList(abSlot, nullptr, kVarkOid);
    CSpliceList *plist = NativeBlock::Val<CSpliceList *>(abSlot);
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->count, 0);
    EXPECT_EQ(plist->kind, kVarkOid);
    EXPECT_EQ(plist->refcount, 1);
    // A nil list argument reads as the empty view.
    NativeBlock::Put<CSpliceList *>(abSlot, nullptr);
    const SListView<uint64_t> view = NativeBlock::List<uint64_t>(abSlot);
    EXPECT_EQ(view.m_a, nullptr);
    EXPECT_EQ(view.m_c, 0);
    plist->Release();
}

TEST(NativeBlock, ListsBeyondA16BitCountAreRefused)
{
    EXPECT_EQ(PNativeListNew(kVarkInt, 0x10000, nullptr), nullptr);
    const int32_t an[3] = {1, 2, 3};
    CSpliceList *plist = PNativeListNew(kVarkInt, 3, an);
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->count, 3);
    plist->Retain();
    plist->Release();
}

} // namespace
