#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/script/materialise.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kcLayoutKnown = 59;
constexpr int kcFieldKnown = 206; // the fields of the 59 layouts together

} // namespace

TEST(SpliceStructLayouts, TableHasEveryLayoutWithResolvedFieldTypes)
{
    int cLayout = 0;
    const SSpliceStructDesc *adesc = PSpliceStructDescs(&cLayout);
    ASSERT_EQ(cLayout, kcLayoutKnown);
    int cField = 0;
    for (int i = 0; i < cLayout; ++i) {
        const SSpliceStructDesc &desc = adesc[i];
        EXPECT_EQ(PSpliceStructDescFromHash(desc.hashType), &desc) << i; // every hash once
        EXPECT_EQ(desc.kinds.cKind, desc.cField) << i;
        EXPECT_LE(desc.cField, uint64_t(kcSpliceStructFieldMax)) << i;
        for (uint64_t j = 0; j < desc.cField; ++j) {
            EXPECT_NE(desc.afield[j].type, kSpliceTypeNil) << i << " field " << j;
            EXPECT_NE(desc.kinds.akind[j], kVarkNone) << i << " field " << j;
        }
        cField += int(desc.cField);
    }
    EXPECT_EQ(cField, kcFieldKnown);
    EXPECT_EQ(PSpliceStructDescFromHash(0x1234), nullptr);

    // Rows the rest of the engine reads by name.
    const SSpliceStructDesc *pdescMouse = PSpliceStructDescFromHash(0x2AEED4A48677E33Aull);
    ASSERT_NE(pdescMouse, nullptr);
    const vark akindMouse[] = {kVarkEnum, kVarkObject, kVarkPoint, kVarkPoint, kVarkFloat};
    ASSERT_EQ(pdescMouse->cField, std::size(akindMouse));
    EXPECT_EQ(memcmp(pdescMouse->kinds.akind, akindMouse, sizeof(akindMouse)), 0);
    const SSpliceStructDesc *pdescWindow = PSpliceStructDescFromHash(uint64_t(HashName("SPreserveWindow")));
    ASSERT_NE(pdescWindow, nullptr);
    EXPECT_EQ(SLayout::GetFieldOffset(pdescWindow, uint64_t(HashName("m_systMax"))), 20);
    EXPECT_EQ(SLayout::GetFieldOffset(pdescWindow, uint64_t(HashName("m_nope"))), -1);
    EXPECT_EQ(SLayout::GetFieldOffset(nullptr, 0), -1);
}

TEST(SpliceStructLayouts, FieldsAlignByTheirKinds)
{
    const struct
    {
        std::vector<vark> akind;
        int cb;
    } acase[] = {
        {{kVarkBool, kVarkVector}, 32},
        {{kVarkFloat, kVarkFloat, kVarkBool}, 12},
        {{}, 0},
        {{kVarkBool}, 1},
        {{kVarkRgba, kVarkBool}, 8}, // a colour aligns 4 as a kind
        {{kVarkInt, kVarkOid, kVarkInt}, 24},
        {{kVarkBool, kVarkMatrix}, 80},
    };
    for (const auto &c : acase)
        EXPECT_EQ(StructLayoutSize(c.akind.data(), int(c.akind.size())), c.cb) << c.akind.size();
    const std::vector<vark> akindLong(kcSpliceStructFieldMax + 1, kVarkInt);
    EXPECT_EQ(StructLayoutSize(akindLong.data(), int(akindLong.size())), -1);
}

TEST(SpliceStruct, LayoutsOverThirtyTwoFieldsAreRefused)
{
    const std::vector<vark> akind(kcSpliceStructFieldMax + 1, kVarkInt);
    const std::vector<uint8_t> ab(akind.size() * 4);
    const SSpliceStructKinds kinds = {akind.data(), akind.size()};
    EXPECT_EQ(CSpliceStruct::CSpliceStructFrom(&kinds, ab.data(), CSpliceStruct::kModeOwned), nullptr);
    const SSpliceStructKinds kindsMax = {akind.data(), uint64_t(kcSpliceStructFieldMax)};
    CSpliceStruct *pstruct =
        CSpliceStruct::CSpliceStructFrom(&kindsMax, ab.data(), CSpliceStruct::kModeOwned);
    ASSERT_NE(pstruct, nullptr);
    EXPECT_EQ(pstruct->size, 4u * kcSpliceStructFieldMax);
    pstruct->Release();
}

TEST(SpliceStruct, ConstantStructsMaterialiseOrCopyOnWrite)
{
    const int32_t tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 5000;
    // {int, CSysTime}: the time field holds a code in the constant.
    const vark akindTime[] = {kVarkInt, kVarkSysTime};
    const SSpliceStructKinds kindsTime = {akindTime, 2};
    const int32_t aConstTime[2] = {7, kSysTimeCodeGameNow};
    CSpliceStruct *pstruct =
        CSpliceStruct::CSpliceStructFrom(&kindsTime, aConstTime, CSpliceStruct::kModeConstant);
    ASSERT_NE(pstruct, nullptr);
    EXPECT_EQ(pstruct->mode, CSpliceStruct::kModeOwned);
    EXPECT_NE(pstruct->data, static_cast<const void *>(aConstTime));
    int32_t aRead[2];
    memcpy(aRead, pstruct->data, sizeof(aRead));
    EXPECT_EQ(aRead[0], 7);
    EXPECT_EQ(aRead[1], 5000);
    EXPECT_EQ(aConstTime[1], kSysTimeCodeGameNow);
    pstruct->Release();
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = tickSaved;

    // {int, float}: nothing to materialise, so the struct reads the constant until written.
    const vark akind[] = {kVarkInt, kVarkFloat};
    const SSpliceStructKinds kinds = {akind, 2};
    const int32_t aConst[2] = {1, 2};
    pstruct = CSpliceStruct::CSpliceStructFrom(&kinds, aConst, CSpliceStruct::kModeConstant);
    ASSERT_NE(pstruct, nullptr);
    EXPECT_EQ(pstruct->data, static_cast<const void *>(aConst));
    const int32_t nNew = 9;
    pstruct->SetField(0, &nNew, kVarkInt);
    EXPECT_EQ(pstruct->mode, CSpliceStruct::kModeOwned);
    EXPECT_EQ(aConst[0], 1);
    memcpy(aRead, pstruct->data, sizeof(aRead));
    EXPECT_EQ(aRead[0], 9);
    EXPECT_EQ(aRead[1], 2);
    pstruct->Release();
}

TEST(SpliceStruct, ReferenceFieldsAreCountedAndReleasedWithTheStruct)
{
    const int32_t an[3] = {1, 2, 3};
    CSpliceList *plist = PSpliceListNew(3, an, kVarkInt, CSpliceList::kModeOwned);
    ASSERT_NE(plist, nullptr);
    plist->Retain(); // the test's own reference

    // {bool, list}: built from field pointers, the struct takes a reference to the list.
    const vark akind[] = {kVarkBool, kVarkList};
    const SSpliceFieldDesc afield[] = {{0, kSpliceTypeBool}, {0, kSpliceTypeListBit | kSpliceTypeInt}};
    const SSpliceStructDesc desc = {0x77, afield, 2, {akind, 2}};
    const bool f = true;
    const void *apvField[] = {&f, &plist};
    CSpliceStruct *pstruct = CSpliceStruct::PNew(&desc, apvField);
    ASSERT_NE(pstruct, nullptr);
    pstruct->Retain();
    EXPECT_EQ(plist->refcount, 2);

    CSpliceStruct *pstructCopy = CSpliceStruct::CSpliceStructCopy(pstruct);
    ASSERT_NE(pstructCopy, nullptr);
    pstructCopy->Retain();
    EXPECT_EQ(plist->refcount, 3);
    CSpliceList *plistNull = nullptr;
    pstructCopy->SetField(8, &plistNull, kVarkList); // the assignment drops the copy's reference
    EXPECT_EQ(plist->refcount, 2);
    pstructCopy->Release();

    pstruct->Release(); // the last reference: the list field goes with it
    EXPECT_EQ(plist->refcount, 1);
    plist->Release();
}
