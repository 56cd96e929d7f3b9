#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/core/str.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/slotheaps.h"
#include "ne/script/splicelist.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(Variant, NumbersReadBackByKind)
{
    CVariant aVar[9];
    aVar[0].AssignInt(-7);
    aVar[1].AssignFloat(2.9f);
    aVar[2].AssignFloat(-2.9f);
    aVar[3].AssignSysTime(3 * TICKS_PER_SECOND + 720); // 3.5 s
    aVar[4].AssignEnum(40, 3);
    aVar[5].AssignBool(0x100); // only the low byte counts
    aVar[6].AssignFloat(std::numeric_limits<float>::quiet_NaN());
    aVar[7].AssignFloat(1e20f);
    aVar[8].AssignOid(12345);
    const struct
    {
        int32_t n;
        float r;
    } kaExpected[] = {{-7, -7.0f}, {2, 2.9f}, {-2, -2.9f},        {3, 3.5f}, {3, 3.0f},
                      {0, 0.0f},   {0, 0.0f}, {INT32_MAX, 1e20f}, {0, 0.0f}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(aVar[i].GetInt(), kaExpected[i].n) << i;
        if (i != 6) {
            EXPECT_EQ(aVar[i].GetFloat(), kaExpected[i].r) << i;
        }
    }
    EXPECT_TRUE(FIsEnumType(aVar[4].TypeCode()));

    CVariant varList;
    varList.type = kSpliceTypeListBit | kSpliceTypeEnumBit | 40; // a list of enum values
    varList.payload = 0;                                         // a null list
    EXPECT_FALSE(FIsEnumType(varList.TypeCode()));
    EXPECT_EQ(varList.GetInt(), 0);
}

namespace {

// An object counted by its holders; the last release deletes it.
class CCountedThing : public CBasic
{
public:
    explicit CCountedThing(int *pcDeleted) : m_pcDeleted(pcDeleted) {}
    ~CCountedThing() override { ++*m_pcDeleted; }
    int32_t ClassId() const override { return kcidSpawnable; }
    int *m_pcDeleted;
};

// A world object: held weakly, destroyed by its owner.
class CWorldThing : public CBasic
{
public:
    int32_t ClassId() const override { return kcidSpawnable; }
    bool FWeakRefs() const override { return true; }
};

} // namespace

TEST(Variant, CountedObjectLivesWhileHeld)
{
    int cDeleted = 0;
    auto *pthing = new CCountedThing(&cDeleted);
    {
        CVariant var;
        var.AssignObject(pthing, kcidSpawnable);
        EXPECT_EQ(pthing->refcount, 1);
        var = var; // retained before it is released
        EXPECT_EQ(pthing->refcount, 1);
        CVariant varCopy(var);
        std::vector<CVariant> avar(3, var); // copies, then moves while growing
        avar.resize(40, var);
        EXPECT_EQ(pthing->refcount, 42);
        var.AssignInt(4);
        avar.clear();
        EXPECT_EQ(pthing->refcount, 1);
        EXPECT_EQ(cDeleted, 0);
    }
    EXPECT_EQ(cDeleted, 1);
}

TEST(Variant, DestroyedWorldObjectReadsNullAndKeepsItsClass)
{
    auto *pthing = new CWorldThing;
    CVariant var;
    var.AssignObject(pthing, kcidSpawnable);
    std::vector<CVariant> avar(10, var);
    var = var;
    EXPECT_EQ(pthing->refcount, 0);
    avar.resize(2); // dropped copies leave the back-pointer set
    CVariant varCopy = var;
    EXPECT_TRUE(varCopy.FEqual(var));
    delete pthing;
    for (const CVariant *pvar : {&var, &varCopy, &avar[0], &avar[1]}) {
        EXPECT_EQ(pvar->PObject(), nullptr);
        EXPECT_EQ(pvar->TypeCode(), kSpliceTypeObjectBit | kcidSpawnable);
    }
    var.Release(); // nothing left to drop
    EXPECT_EQ(var.TypeCode(), kSpliceTypeVoid);
}

TEST(Variant, StringsAndBoxesAreSharedAndCompareByValue)
{
    CVariant varA;
    varA.AssignString(CStr("Hello"));
    CVariant varB;
    varB.AssignString(CStr("hELLO"));
    CVariant varC = varA;
    EXPECT_TRUE(varA.FEqual(varB)); // different blocks, equal ignoring case
    EXPECT_EQ(varC.PszString(), varA.PszString());
    varA.AssignInt(1);
    EXPECT_STREQ(varC.PszString(), "Hello");

    const float arA[4] = {1, 2, 3, 4};
    const float arB[4] = {1, 2, 3, 9}; // w is no part of a vector's value
    CVariant varV;
    varV.AssignVector(arA);
    CVariant varW;
    varW.AssignVector(arB);
    EXPECT_TRUE(varV.FEqual(varW));
    CVariant varCopy = varV;
    EXPECT_EQ(varCopy.PrBox(), varV.PrBox());
    varV = varV;
    EXPECT_EQ(varV.PrBox()[2], 3.0f);

    CVariant varInt;
    varInt.AssignInt(1);
    CVariant varFloat;
    varFloat.AssignFloat(1.0f);
    EXPECT_FALSE(varInt.FEqual(varFloat));
    CVariant varNull;
    varNull.type = 17; // NULL
    EXPECT_FALSE(varNull.FEqual(varNull));
}

TEST(Variant, DefaultsByType)
{
    CVariant var;
    var.InitDefault(0x1000 | 12);
    EXPECT_EQ(var.payload, ~uint64_t(0));
    var.InitDefault(0x9000 | 12); // a list of enums
    EXPECT_EQ(var.payload, 0u);
    var.InitDefault(kSpliceTypeCid);
    EXPECT_EQ(var.payload, ~uint64_t(0));
    var.InitDefault(kSpliceTypeSysTime);
    EXPECT_EQ(int32_t(uint32_t(var.payload)), -14400);
    var.InitDefault(kSpliceTypeString);
    EXPECT_STREQ(var.PszString(), "");
    var.InitDefault(6); // MATRIX
    ASSERT_NE(var.PrBox(), nullptr);
    EXPECT_EQ(var.PrBox()[15], 0.0f);
    var.InitDefault(kSpliceTypeObjectBit | 4);
    EXPECT_EQ(var.payload, 0u);
}

TEST(Variant, ConversionsToNativeForm)
{
    CVariant var;
    var.AssignSysTime(2880);
    EXPECT_EQ(var.GetInt(), 2);
    EXPECT_EQ(var.GetFloat(), 2.0f);
    int32_t n = 0;
    var.StoreAs(&n, kSpliceTypeInt);
    EXPECT_EQ(n, 2);
    var.type |= kSpliceTypeRemoteBit;
    EXPECT_EQ(var.GetInt(), 0);

    // An object stores only into its own class or a base of it.
    auto *pthing = new CWorldThing;
    var.AssignObject(pthing, kcidSpawnable);
    uint64_t w = 1;
    EXPECT_TRUE(var.FConvertibleTo(kSpliceTypeObjectBit | kcidBasic));
    var.StoreAs(&w, kSpliceTypeObjectBit | kcidBasic);
    EXPECT_EQ(w, reinterpret_cast<uintptr_t>(pthing));
    var.StoreAs(&w, kSpliceTypeObjectBit | kcidFx);
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(var.FConvertibleTo(kSpliceTypeInt));
    delete pthing;
    EXPECT_TRUE(var.FConvertibleTo(kSpliceTypeObjectBit | kcidFx)); // null passes

    // Packed floats in, boxed, and out again.
    const float arPoint[3] = {5, 6, 7};
    var.AssignFromRaw(arPoint, 4);
    float arOut[4] = {0, 0, 0, 42};
    var.StoreAs(arOut, 4);
    EXPECT_EQ(arOut[2], 7.0f);
    EXPECT_EQ(arOut[3], 42.0f); // a point writes three floats
    var.AssignBool(1);
    uint8_t ab[4] = {9, 9, 9, 9};
    var.StoreAs(ab, kSpliceTypeCid); // a bool is no class id: four zero bytes
    EXPECT_EQ(ab[3], 0);
    var.StoreAs(ab, kSpliceTypeBool);
    EXPECT_EQ(ab[0], 1);
}

TEST(Variant, ListHeldOnlyByTheValueSurvivesBeingAssignedAgain)
{
    const int32_t an[2] = {1, 2};
    const int cUsed = g_slotheapSpliceList.m_cSlotUsed;
    CSpliceList *plist = PSpliceListNew(2, an, kVarkInt, CSpliceList::kModeOwned);
    CVariant var;
    var.AssignList(plist, kSpliceTypeInt);
    EXPECT_EQ(plist->refcount, 1);
    var.AssignList(plist, kSpliceTypeInt); // the value's own list: retained before released
    EXPECT_EQ(plist->refcount, 1);
    EXPECT_EQ(var.TypeCode(), kSpliceTypeListBit | kSpliceTypeInt);
    var.Release();
    EXPECT_EQ(g_slotheapSpliceList.m_cSlotUsed, cUsed);
}
