#include "ne/core/str.h"
#include "ne/object/dict.h"
#include "ne/object/lo.h"
#include "ne/script/oft.h"
#include "ne/script/scriptvalue.h"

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
    ScriptValue::Assign(&slotA, &slotSrc, kvarkObject);
    ScriptValue::Assign(&slotB, &slotA, kvarkObject);
    EXPECT_EQ(pdict->refcount, 2);
    ScriptValue::Release(&slotA, kvarkObject);
    EXPECT_EQ(pdict->refcount, 1);
    const uint64_t slotNull = 0;
    ScriptValue::Assign(&slotB, &slotNull, kvarkObject); // the last reference goes: deleted
    EXPECT_EQ(slotB, 0u);

    // A weak object: the slot itself is registered and nulled at death.
    CLo *plo = new CLo;
    uint64_t slotLo = reinterpret_cast<uintptr_t>(static_cast<CBasic *>(plo));
    uint64_t slotWeak = 0;
    ScriptValue::Assign(&slotWeak, &slotLo, kvarkObject);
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
    ScriptValue::Retain(&slotSrc, kvarkOft);
    ScriptValue::Assign(&slotA, &slotSrc, kvarkOft);
    EXPECT_EQ(poft->m_cRef, 2);
    ScriptValue::Release(&slotA, kvarkOft);
    EXPECT_EQ(poft->m_cRef, 1);
    ScriptValue::Release(&slotSrc, kvarkOft); // back to its pool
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
    ScriptValue::Retain(&slotSrc, kvarkString); // claimed: one owner
    EXPECT_EQ(phdrTaken->cRef, 1);
    uint64_t slotB = 0;
    ScriptValue::Assign(&slotB, &slotSrc, kvarkString);
    EXPECT_EQ(phdrTaken->cRef, 2);
    ScriptValue::Release(&slotB, kvarkString);
    ScriptValue::Release(&slotSrc, kvarkString); // freed

    // Static blocks are never counted.
    uint64_t slotStatic = reinterpret_cast<uintptr_t>(&g_strlitEmpty.hdr);
    ScriptValue::Retain(&slotStatic, kvarkString);
    ScriptValue::Release(&slotStatic, kvarkString);
    EXPECT_EQ(g_strlitEmpty.hdr.cRef, 0);
}
