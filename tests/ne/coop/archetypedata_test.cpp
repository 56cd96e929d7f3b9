#include "ne/coop/archetypedata.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct SArchetype : SSagewindArchetypeData
{
    explicit SArchetype(int32_t sgwarchk)
    {
        m_cid = kcidSagewindArchetypeData;
        m_sgwarchk = sgwarchk;
    }
};

// Each definition fills its class's entry; unloading clears it only while it is still the
// entry's, then resets the definition's slot pair; indexes outside 0..3 touch nothing.
TEST(SagewindArchetypeData, DefinitionsFillTheirClassEntry)
{
    SArchetype a0(0), a3(3), aOut(4), aNeg(-1), a0Newer(0);
    for (SArchetype *p : {&a0, &a3, &aOut, &aNeg})
        RunHook(p, kslotActivate);
    EXPECT_EQ(PSagewindArchetypeData(0), &a0);
    EXPECT_EQ(PSagewindArchetypeData(3), &a3);
    EXPECT_EQ(PSagewindArchetypeData(1), nullptr);
    EXPECT_EQ(PSagewindArchetypeData(4), nullptr);
    EXPECT_EQ(PSagewindArchetypeData(-1), nullptr);

    RunHook(&a0Newer, kslotActivate);
    a0.m_iSlot = 2;
    RunHook(&a0, kslotDeactivate);
    EXPECT_EQ(PSagewindArchetypeData(0), &a0Newer);
    EXPECT_EQ(a0.m_iSlot, -1);

    for (SArchetype *p : {&a0Newer, &a3, &aOut, &aNeg})
        RunHook(p, kslotDeactivate);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(PSagewindArchetypeData(i), nullptr) << i;
}

} // namespace
