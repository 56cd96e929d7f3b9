#include "ne/core/str.h"
#include "ne/script/basic.h"
#include "ne/script/valuereleaselist.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {

// A world object: held weakly, destroyed by its owner.
class CWorldThing : public CBasic
{
public:
    bool FWeakRefs() const override { return true; }
};

// Raw script storage of 16-byte slots.
struct alignas(16) SStorage
{
    uint8_t ab[256] = {};

    void *PvSlot(int i) { return ab + 16 * i; }
    // Stores a counted string (its own handle) in slot i.
    void PutString(int i, const CStr &str) { new (PvSlot(i)) CStr(str); }
    // Stores a weak reference to the object in slot i.
    void PutObject(int i, CBasic *pbasic)
    {
        memset(PvSlot(i), 0, 8);
        TakeObjectRef(static_cast<CBasic **>(PvSlot(i)), pbasic);
    }
};

std::vector<int32_t> OffsetsOf(const CValueReleaseList &list)
{
    std::vector<int32_t> aib;
    for (int i = 0; i < list.C(); ++i)
        aib.push_back(list.IbEntry(i));
    return aib;
}

} // namespace

TEST(ValueReleaseList, SetKindRegistersReplacesAndRemovesInOffsetOrder)
{
    SStorage storage;
    CValueReleaseList list;
    list.Rebase(storage.ab);
    EXPECT_EQ(list.SetKind(storage.PvSlot(3), kVarkInt), kVarkNone); // no reference: nothing added
    EXPECT_EQ(list.C(), 0);
    for (int i : {5, 1, 7, 3, 0, 6}) // past the inline four
        EXPECT_EQ(list.SetKind(storage.PvSlot(i), kVarkList), kVarkNone);
    EXPECT_EQ(OffsetsOf(list), (std::vector<int32_t>{0, 16, 48, 80, 96, 112}));
    EXPECT_EQ(list.SetKind(storage.PvSlot(3), kVarkStruct), kVarkList); // re-kinded, still one entry
    EXPECT_EQ(list.C(), 6);
    EXPECT_EQ(list.VkEntry(2), kVarkStruct);
    EXPECT_EQ(list.SetKind(storage.PvSlot(5), kVarkVoid), kVarkList); // unregistered
    EXPECT_EQ(OffsetsOf(list), (std::vector<int32_t>{0, 16, 48, 96, 112}));
    // The slots hold null lists and structs, so destroying releases nothing real.
}

TEST(ValueReleaseList, ReleasesWholeAndPartRangesLastFirst)
{
    const CStr str("counted");
    SStorage storage;
    CValueReleaseList list;
    list.Rebase(storage.ab);
    for (int i = 0; i < 5; ++i) {
        storage.PutString(i, str);
        list.SetKind(storage.PvSlot(i), kVarkString);
    }
    EXPECT_EQ(str.CRef(), 6);
    list.ReleaseRange(storage.PvSlot(1), 7); // under 8 bytes: nothing
    EXPECT_EQ(str.CRef(), 6);
    list.ReleaseRange(storage.PvSlot(1), 32); // slots 1 and 2
    EXPECT_EQ(str.CRef(), 4);
    EXPECT_EQ(OffsetsOf(list), (std::vector<int32_t>{0, 48, 64}));
    list.ReleaseAll();
    EXPECT_EQ(str.CRef(), 1);
    EXPECT_EQ(list.C(), 0);
    storage.PutString(0, str);
    list.SetKind(storage.PvSlot(0), kVarkString);
    list.Destroy();
    EXPECT_EQ(str.CRef(), 1);
}

TEST(ValueReleaseList, MovedAndRebasedValuesKeepTheirWeakReferences)
{
    CWorldThing thing;
    SStorage storage;
    CValueReleaseList list;
    list.Rebase(storage.ab);
    storage.PutObject(0, &thing);
    list.SetKind(storage.PvSlot(0), kVarkObject);
    auto *pvar = new (storage.PvSlot(1)) CVariant;
    pvar->AssignObject(&thing, 0);
    list.SetKind(pvar, kVarkVariant);
    const CStr str("moved");
    storage.PutString(4, str);
    list.SetKind(storage.PvSlot(4), kVarkString);
    EXPECT_EQ(thing.referrers.CEntry(), 2);

    // Slots 0 and 1 move up to 8 and 9, past the string in slot 4.
    memmove(storage.PvSlot(8), storage.PvSlot(0), 32);
    list.MoveRange(storage.PvSlot(8), storage.PvSlot(0), 32);
    EXPECT_EQ(OffsetsOf(list), (std::vector<int32_t>{64, 128, 144}));
    EXPECT_TRUE(thing.referrers.FContains(storage.PvSlot(8)));
    EXPECT_TRUE(thing.referrers.FContains(&static_cast<CVariant *>(storage.PvSlot(9))->payload));
    EXPECT_EQ(thing.referrers.CEntry(), 2);

    // The whole block moves.
    SStorage storageNew;
    memcpy(storageNew.ab, storage.ab, sizeof(storage.ab));
    list.Rebase(storageNew.ab);
    EXPECT_TRUE(thing.referrers.FContains(storageNew.PvSlot(8)));
    EXPECT_TRUE(thing.referrers.FContains(&static_cast<CVariant *>(storageNew.PvSlot(9))->payload));
    EXPECT_EQ(thing.referrers.CEntry(), 2);

    CValueReleaseList listOther;
    list.Swap(listOther);
    EXPECT_EQ(list.C(), 0);
    EXPECT_EQ(listOther.PbBase(), storageNew.ab);
    listOther.ReleaseAll();
    EXPECT_EQ(thing.referrers.CEntry(), 0);
    EXPECT_EQ(str.CRef(), 1);
}
