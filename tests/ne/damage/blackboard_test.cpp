#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/reflect/classname.h"
#include "ne/symbols/builtinsymbol.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

} // namespace

// Threads that ask first at the same time all get the one set of maps (this
// test runs first in its program, so the maps are built under the race).
TEST(Blackboard, TypeInfoIsBuiltOnceForAllThreads)
{
    constexpr int kcThread = 8;
    std::vector<const SBlackboardTypeInfo *> apti(kcThread);
    std::vector<std::thread> athread;
    for (int i = 0; i < kcThread; ++i)
        athread.emplace_back([&apti, i] { apti[size_t(i)] = CBlackboard::PTypeInfoGet(695 + i % 3); });
    for (std::thread &thread : athread)
        thread.join();
    for (int i = 0; i < kcThread; ++i)
        EXPECT_EQ(apti[size_t(i)], CBlackboard::PTypeInfoGet(695 + i % 3));
}

// Each blackboard class maps the readable blackboard variables of its list,
// its parent's included; its methods and every other class give nothing.
TEST(Blackboard, TypeInfoHoldsTheReadableVariablesOfItsClass)
{
    const SBlackboardTypeInfo *ptiGlobal = CBlackboard::PTypeInfoGet(ClassIdFromName("CBlackboard"));
    const SBlackboardTypeInfo *ptiStep = CBlackboard::PTypeInfoGet(ClassIdFromName("CStepBlackboard"));
    const SBlackboardTypeInfo *ptiResult = CBlackboard::PTypeInfoGet(ClassIdFromName("CDamageResultBlackboard"));
    EXPECT_EQ(ptiGlobal->C(), 26); // every global variable is read by getter
    EXPECT_EQ(ptiResult->C(), 26 + 22);

    const SBuiltinSymbol *psymHero = ptiGlobal->PsymFind(H("LOCAL_HERO"));
    ASSERT_NE(psymHero, nullptr);
    EXPECT_STREQ(psymHero->m_pchzName, "LOCAL_HERO");
    EXPECT_EQ(ptiStep->PsymFind(H("local_hero")), psymHero); // inherited, found in any case
    EXPECT_NE(ptiStep->PsymFind(H("HOME_POS")), nullptr);   // read by member offset
    EXPECT_EQ(ptiGlobal->PsymFind(H("HOME_POS")), nullptr);
    EXPECT_EQ(ptiGlobal->PsymFind(H("SET_FACT")), nullptr); // a method, not a variable
    for (int32_t cid : {0, ClassIdFromName("CStep"), 698, 1351})
        EXPECT_EQ(CBlackboard::PTypeInfoGet(cid)->C(), 0) << cid;
}
