#include "ne/script/scriptvalue.h"

#include "ne/object/dict.h"
#include "ne/object/lo.h"

#include <gtest/gtest.h>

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
