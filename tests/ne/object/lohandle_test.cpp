#include "ne/object/lohandle.h"

#include "ne/character/hero.h"
#include "ne/object/so.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>


namespace {

using SHandleFixture = SWorldObjectsFixture;

} // namespace

TEST_F(SHandleFixture, HandleKeepsItsIdAndReadsNullAfterDespawn)
{
    CLo *plo = PSpawn(kcidLoData, 42);
    SLoHandle handle;
    handle.SetObject(plo);
    EXPECT_TRUE(handle.m_fBound);
    EXPECT_EQ(handle.m_nameid, 42u);
    handle.SetObject(plo); // same object: not registered twice
    EXPECT_EQ(plo->referrers.CEntry(), 1);

    CLo::Destroy(plo);
    EXPECT_EQ(handle.m_plo, nullptr);
    EXPECT_EQ(handle.m_nameid, 42u);
    handle.SetId(42, nullptr); // the same id does not resolve again
    EXPECT_EQ(handle.m_plo, nullptr);
}

TEST_F(SHandleFixture, HandleResolvesIdsThroughTheWorldAndTheHero)
{
    // Looked up nearest to the asking object, within its owner's scope.
    CLo *ploOwner = PSpawn(kcidLoData, 70);
    CLo *plo = PSpawn(kcidLoData, 77, nullptr, ploOwner);
    CLo *ploAsking = PSpawn(kcidLoData, 76, nullptr, ploOwner);
    SLoHandle handle;
    handle.InitFromId(77, ploAsking);
    EXPECT_EQ(handle.m_plo, plo);
    EXPECT_FALSE(handle.m_fBound);
    handle.SetId(78, ploAsking); // unknown
    EXPECT_EQ(handle.m_plo, nullptr);
    EXPECT_FALSE(handle.m_fBound);
    handle.SetIdQuiet(77);
    EXPECT_EQ(handle.m_plo, nullptr);

    CLo *ploHero = PSpawn(kcidLoData, 5);
    g_pHero = ploHero;
    EXPECT_EQ(PLoFindByName(108193230, nullptr), ploHero);
    EXPECT_EQ(PLoFindByName(0x3d62de5ac49fca6bull, nullptr), ploHero);
    EXPECT_EQ(PLoFindByName(~0ull, nullptr), nullptr);
    g_pHero = nullptr;
}

TEST_F(SHandleFixture, ObjectPointsFreezeAtTheLastWorldPositionEachCopyOnItsOwn)
{
    CLo *plo = PSpawn(kcidSoData, 1);
    PXo(plo)->SetPosLocal(SVec4{10, 20, 30, 0});
    SObjectPoint point;
    point.Init(plo, SVec4{1, 2, 3, 1});
    SObjectPoint copy;
    copy.Copy(point);
    EXPECT_EQ(plo->referrers.CEntry(), 2);
    EXPECT_FLOAT_EQ(point.GetPosWorld().x, 11.0f);

    SLoRef ref;
    ref.SetTarget(plo, SVec4{5, 0, 0, 0}, 1);
    CLo::Destroy(plo);
    for (const SObjectPoint *ppoint : {&point, &copy}) {
        EXPECT_EQ(ppoint->m_plo, nullptr);
        EXPECT_EQ(ppoint->m_fValid, 1);
        EXPECT_FLOAT_EQ(ppoint->GetPosWorld().y, 22.0f);
    }
    EXPECT_EQ(ref.m_plo, nullptr);
    EXPECT_EQ(ref.m_flag, 1);
}
