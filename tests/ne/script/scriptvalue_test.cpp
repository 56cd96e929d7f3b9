#include "ne/core/str.h"
#include "ne/object/dict.h"
#include "ne/object/lo.h"
#include "ne/script/oft.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/variant.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>

TEST(ScriptValue, ObjectSlotsFollowTheClassReferencePolicy)
{
    // A counted object: the last release deletes it.
    CDict *pdict = PDictNew(MEMK_Splice);
    uint64_t slotSrc = reinterpret_cast<uintptr_t>(pdict);
    uint64_t slotA = 0;
    uint64_t slotB = 0;
    ScriptValue::Assign(&slotA, &slotSrc, kVarkObject);
    ScriptValue::Assign(&slotB, &slotA, kVarkObject);
    EXPECT_EQ(pdict->refcount, 2);
    ScriptValue::Release(&slotA, kVarkObject);
    EXPECT_EQ(pdict->refcount, 1);
    const uint64_t slotNull = 0;
    ScriptValue::Assign(&slotB, &slotNull, kVarkObject); // the last reference goes: deleted
    EXPECT_EQ(slotB, 0u);

    // A weak object: the slot itself is registered and nulled at death.
    CLo *plo = new CLo;
    uint64_t slotLo = reinterpret_cast<uintptr_t>(static_cast<CBasic *>(plo));
    uint64_t slotWeak = 0;
    ScriptValue::Assign(&slotWeak, &slotLo, kVarkObject);
    EXPECT_EQ(plo->refcount, 0);
    EXPECT_TRUE(plo->referrers.FContains(&slotWeak));
    delete plo;
    EXPECT_EQ(slotWeak, 0u);
}

TEST(ScriptValue, KindsWithoutReferencesHereLeaveTheSlotAlone)
{
    uint64_t slotDst = 5;
    const uint64_t slotSrc = 9;
    ScriptValue::Assign(&slotDst, &slotSrc, 99);
    EXPECT_EQ(slotDst, 5u);
}

TEST(ScriptValue, OftSlotsCountTheirRecord)
{
    COft *poft = COft::PNew();
    uint64_t slotSrc = reinterpret_cast<uintptr_t>(poft);
    uint64_t slotA = 0;
    ScriptValue::Retain(&slotSrc, kVarkOft);
    ScriptValue::Assign(&slotA, &slotSrc, kVarkOft);
    EXPECT_EQ(poft->m_cRef, 2);
    ScriptValue::Release(&slotA, kVarkOft);
    EXPECT_EQ(poft->m_cRef, 1);
    ScriptValue::Release(&slotSrc, kVarkOft); // back to its pool
}

// A string taken out of a slot has one pending owner; the next retain
// claims it instead of counting it again.
TEST(ScriptValue, StringSlotsHandOverTakenStringsWithoutCountingTwice)
{
    // A slot owning the only reference of a fresh block: a handle whose
    // destructor never runs leaves its reference to the slot.
    alignas(CStr) unsigned char abHandle[sizeof(CStr)];
    new (abHandle) CStr("march");
    SStrHdr *phdrSlot = nullptr;
    std::memcpy(&phdrSlot, abHandle, sizeof phdrSlot);
    EXPECT_EQ(phdrSlot->cRef, 1);
    uint64_t slotSrc = 0;

    SStrHdr *phdrTaken = SSharedCountRef::Take(&phdrSlot);
    EXPECT_EQ(phdrSlot, &g_strlitEmpty.hdr);
    EXPECT_EQ(phdrTaken->cRef, SSharedCountRef::kcRefPending);
    slotSrc = reinterpret_cast<uintptr_t>(phdrTaken);
    ScriptValue::Retain(&slotSrc, kVarkString); // claimed: one owner
    EXPECT_EQ(phdrTaken->cRef, 1);
    uint64_t slotB = 0;
    ScriptValue::Assign(&slotB, &slotSrc, kVarkString);
    EXPECT_EQ(phdrTaken->cRef, 2);
    ScriptValue::Release(&slotB, kVarkString);
    ScriptValue::Release(&slotSrc, kVarkString); // freed

    // Static blocks are never counted.
    uint64_t slotStatic = reinterpret_cast<uintptr_t>(&g_strlitEmpty.hdr);
    ScriptValue::Retain(&slotStatic, kVarkString);
    ScriptValue::Release(&slotStatic, kVarkString);
    EXPECT_EQ(g_strlitEmpty.hdr.cRef, 0);
}

TEST(ScriptValue, CountedKindsRetainAndReleaseByTheirOwnRules)
{
    // A string slot is a handle: copies share the block.
    const CStr str("shared");
    CStr strSlot;
    ScriptValue::Assign(&strSlot, &str, kVarkString);
    EXPECT_EQ(str.CRef(), 2);
    EXPECT_STREQ(strSlot.Psz(), "shared");
    ScriptValue::Release(&strSlot, kVarkString);
    EXPECT_EQ(str.CRef(), 1);
    EXPECT_STREQ(strSlot.Psz(), ""); // left holding the static empty string

    // A list slot counts the list.
    const int32_t an[1] = {5};
    CSpliceList *plist = PSpliceListNew(1, an, kVarkInt, CSpliceList::kModeOwned);
    plist->Retain();
    uint64_t slotList = 0;
    ScriptValue::Assign(&slotList, &plist, kVarkList);
    EXPECT_EQ(plist->refcount, 2);
    ScriptValue::Retain(&slotList, kVarkList);
    EXPECT_EQ(plist->refcount, 3);
    ScriptValue::Release(&slotList, kVarkList);
    ScriptValue::Release(&slotList, kVarkList);
    EXPECT_EQ(plist->refcount, 1);

    // A dynamic value holds the list through its own payload.
    CVariant var;
    var.AssignList(plist, kSpliceTypeInt);
    EXPECT_EQ(plist->refcount, 2);
    CVariant varCopy;
    ScriptValue::Assign(&varCopy, &var, kVarkVariant);
    EXPECT_EQ(plist->refcount, 3);
    ScriptValue::Release(&varCopy, kVarkVariant);
    EXPECT_EQ(varCopy.TypeCode(), kSpliceTypeVoid);
    var.Release();
    plist->Release();

    // A Proc counts the environment in its third word.
    static const SpliceClass s_class;
    // A new environment holds its creator's reference.
    CSpliceEnv *penv = PSpliceEnvNew(&s_class, nullptr, nullptr);
    const uint64_t aProc[3] = {0x1000, 7, reinterpret_cast<uintptr_t>(penv)};
    uint64_t aProcDst[3] = {};
    ScriptValue::Assign(aProcDst, aProc, kVarkProc);
    EXPECT_EQ(penv->m_cRef, 2);
    EXPECT_EQ(aProcDst[1], 7u);
    ScriptValue::Release(aProcDst, kVarkProc);
    EXPECT_EQ(penv->m_cRef, 1);
    ReleaseSpliceEnv(penv);
}
