#include "ne/core/arena.h"
#include "ne/object/lodata.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/render/fx.h"
#include "ne/script/basic.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Every class with a factory makes an instance that knows its own class, and
// its destroy function takes it back.
TEST(ClassFactory, EveryFactoryMakesAnInstanceOfItsClass)
{
    int cCreated = 0;
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        if (!rec.m_pfnCreate || cid == 576)
            continue;
        void *pv = rec.m_pfnCreate(nullptr);
        ASSERT_NE(pv, nullptr) << cid;
        if (cid <= kcidBasicLast) {
            auto *pbasic = static_cast<CBasic *>(pv);
            EXPECT_EQ(pbasic->ClassId(), cid);
            EXPECT_EQ(pbasic->PDescriptor(), &rec);
            EXPECT_EQ(pbasic->refcount, 0);
        } else if (cid <= kcidLoadableLast) {
            auto *pload = static_cast<SLoadable *>(pv);
            EXPECT_EQ(pload->m_cid, cid);
            EXPECT_EQ(pload->m_ppackOwner, nullptr);
            EXPECT_EQ(pload->m_cRef, 0);
        } else {
            auto *pfx = static_cast<CFx *>(pv);
            EXPECT_EQ(pfx->ClassId(), cid);
            EXPECT_EQ(pfx->PDescriptor(), &rec);
            EXPECT_FALSE(pfx->FFlagB()) << cid; // the thirteenth operation, no in every class
        }
        rec.m_pfnDestroy(pv);
        ++cCreated;
    }
    EXPECT_EQ(cCreated, 520 + 503 + 121);
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        if (g_aclassrec[cid].m_pfnDestroy)
            g_aclassrec[cid].m_pfnDestroy(nullptr); // null does nothing
    }
}

TEST(ClassFactory, CreatingByIdNeedsAClassWithAFactory)
{
    for (int32_t cid : {-1, kcClassRecord, 0, 1, 3, 698, 1332})
        EXPECT_EQ(PvCreateClassInstance(cid, nullptr), nullptr) << cid;
    auto *pfx = static_cast<CFx *>(PvCreateClassInstance(1302, nullptr));
    ASSERT_NE(pfx, nullptr);
    EXPECT_EQ(pfx->ClassId(), 1302);
    EXPECT_TRUE(FClassIdIsA(pfx->ClassId(), 1296));
    DeleteFxObject(pfx);
}

TEST(ClassFactory, EngineObjectsComeFromTheArenaWhenOneIsGiven)
{
    alignas(16) static uint8_t s_ab[4096];
    CArena arena;
    arena.Init(s_ab, sizeof(s_ab));
    auto *pbasic = static_cast<CBasic *>(g_aclassrec[15].m_pfnCreate(&arena));
    ASSERT_NE(pbasic, nullptr);
    EXPECT_GE(reinterpret_cast<uint8_t *>(pbasic), s_ab);
    EXPECT_LT(reinterpret_cast<uint8_t *>(pbasic), s_ab + sizeof(s_ab));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pbasic) % 16, 0u);
    EXPECT_EQ(pbasic->ClassId(), 15);
    pbasic->~CBasic(); // arena memory is never freed one by one
}

TEST(ClassFactory, AiComponentIsMadeForItsOwner)
{
    CBasic owner;
    auto *pbasic = static_cast<CBasic *>(g_aclassrec[576].m_pfnCreate(&owner));
    ASSERT_NE(pbasic, nullptr);
    EXPECT_EQ(pbasic->ClassId(), 576);
    EXPECT_TRUE(pbasic->FWeakRefs());
    g_aclassrec[576].m_pfnDestroy(pbasic);
}

struct SPolicyCase
{
    int32_t cid;
    bool fWeak;
};

TEST(ClassIdentity, ReferencePolicyFollowsTheClass)
{
    constexpr SPolicyCase s_acase[] = {
        {2, true},   {15, true},   {16, true},   {388, true},  {424, true}, {451, true}, {452, false},
        {494, true}, {502, false}, {504, false}, {514, false}, {536, true}, {565, true}, {576, true},
    };
    for (const SPolicyCase &c : s_acase) {
        auto *pbasic = static_cast<CBasic *>(g_aclassrec[c.cid].m_pfnCreate(nullptr));
        EXPECT_EQ(pbasic->FWeakRefs(), c.fWeak) << c.cid;
        g_aclassrec[c.cid].m_pfnDestroy(pbasic);
    }
    EXPECT_EQ(g_gamestate.ClassId(), 663); // a class built by its owner
    EXPECT_EQ(g_gamestate.PDescriptor(), &g_aclassrec[663]);
    CBasic basic;
    EXPECT_EQ(basic.ClassId(), 0);
    EXPECT_EQ(basic.PDescriptor(), &g_aclassrec[0]);
    EXPECT_FALSE(basic.FWeakRefs());
}

// Held weakly: the CLo tree, the proxy file, the behaviour nodes, the skills
// and five single classes; every other engine object is counted.
bool FHeldWeakly(int32_t cid)
{
    return (cid >= 2 && cid <= 451) || (cid >= 453 && cid <= 496) || cid == 525 ||
           (cid >= 535 && cid <= 565) || cid == 574 || cid == 576 || cid == 578 || cid == 620 || cid == 688;
}

TEST(ClassIdentity, EveryCreatableClassAnswersItsReferencePolicy)
{
    CBasic owner;
    for (int32_t cid = 0; cid <= kcidBasicLast; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        if (!rec.m_pfnCreate)
            continue;
        auto *pbasic = static_cast<CBasic *>(rec.m_pfnCreate(cid == 576 ? &owner : nullptr));
        EXPECT_EQ(pbasic->FWeakRefs(), FHeldWeakly(cid)) << cid;
        rec.m_pfnDestroy(pbasic);
    }
}

TEST(ClassIdentity, WeakHolderReadsNullAfterItsObjectDies)
{
    auto *pbasic = static_cast<CBasic *>(g_aclassrec[16].m_pfnCreate(nullptr)); // a horse
    CBasic *pbasicHeld = nullptr, *pbasicOther = nullptr;
    TakeObjectRef(&pbasicHeld, pbasic);
    TakeObjectRef(&pbasicOther, pbasic);
    EXPECT_EQ(pbasic->refcount, 0);
    DropObjectRef(&pbasicOther); // the last weak reference leaves the object alive
    EXPECT_EQ(pbasic->liveTag, kLiveTagBasic);
    DeleteVirtualObject(pbasic); // its owner destroys it
    EXPECT_EQ(pbasicHeld, nullptr);
}

int s_cDeleted = 0;

class CCountedTest : public CBasic
{
public:
    ~CCountedTest() override { ++s_cDeleted; }
};

TEST(ClassIdentity, CountedObjectIsDeletedOnceAtItsLastRelease)
{
    s_cDeleted = 0;
    auto *pobj = new CCountedTest;
    CBasic *pbasicA = nullptr, *pbasicB = nullptr;
    TakeObjectRef(&pbasicA, pobj);
    TakeObjectRef(&pbasicB, pobj);
    EXPECT_EQ(pobj->refcount, 2);
    DropObjectRef(&pbasicA);
    EXPECT_EQ(s_cDeleted, 0);
    EXPECT_EQ(pbasicA, nullptr);
    DropObjectRef(&pbasicB);
    EXPECT_EQ(s_cDeleted, 1);
    DropObjectRef(&pbasicB); // an empty holder drops nothing
    EXPECT_EQ(s_cDeleted, 1);
}

SLoadable *s_ploadDestroyed = nullptr;

void RecordDestroy(void *pv)
{
    s_ploadDestroyed = static_cast<SLoadable *>(pv);
}

// Swaps a record's destroy function for a recording one for one test.
class DataReleaseTest : public testing::Test
{
protected:
    static constexpr int32_t kcid = 992; // SObjectReferenceData
    void SetUp() override
    {
        m_pfnDestroy = g_aclassrec[kcid].m_pfnDestroy;
        g_aclassrec[kcid].m_pfnDestroy = RecordDestroy;
        s_ploadDestroyed = nullptr;
    }
    void TearDown() override { g_aclassrec[kcid].m_pfnDestroy = m_pfnDestroy; }

    PfnClassDestroy m_pfnDestroy = nullptr;
};

TEST_F(DataReleaseTest, FactoryMadeDataIsFreedAtCountZero)
{
    auto *pload = static_cast<SLoadable *>(g_aclassrec[kcid].m_pfnCreate(nullptr));
    EXPECT_EQ(pload->m_cid, kcid);
    SLoData::AddRef(pload);
    SLoData::AddRef(pload);
    SLoData::Release(pload);
    EXPECT_EQ(s_ploadDestroyed, nullptr);
    SLoData::Release(pload);
    EXPECT_EQ(s_ploadDestroyed, pload);
    m_pfnDestroy(pload);
}

TEST_F(DataReleaseTest, PackOwnedDataIsNotFreed)
{
    auto *pload = static_cast<SLoadable *>(g_aclassrec[kcid].m_pfnCreate(nullptr));
    pload->m_ppackOwner = reinterpret_cast<CPack *>(pload); // any pack
    SLoData::AddRef(pload);
    SLoData::Release(pload);
    EXPECT_EQ(s_ploadDestroyed, nullptr);
    EXPECT_EQ(pload->m_cRef, 0);
    SLoData::Release(nullptr);
    m_pfnDestroy(pload);
}

TEST(ClassIdentity, DataObjectWithoutAClassIsNeverFreedThroughTheTable)
{
    SLoadable load; // class id -1
    SLoData::AddRef(&load);
    SLoData::Release(&load); // no record: nothing to call
    EXPECT_EQ(load.m_cRef, 0);
}

// A class id outside the data tree names no destroy function for a data object.
TEST(ClassIdentity, DataObjectOfAnotherTreeIsNeverFreedThroughTheTable)
{
    for (int32_t cid : {15, 697, 1230, kcClassRecord}) {
        PfnClassDestroy *ppfn = cid < kcClassRecord ? &g_aclassrec[cid].m_pfnDestroy : nullptr;
        PfnClassDestroy pfnSaved = ppfn ? *ppfn : nullptr;
        if (ppfn)
            *ppfn = RecordDestroy;
        s_ploadDestroyed = nullptr;
        SLoadable load;
        load.m_cid = cid;
        SLoData::AddRef(&load);
        SLoData::Release(&load);
        EXPECT_EQ(s_ploadDestroyed, nullptr) << cid;
        if (ppfn)
            *ppfn = pfnSaved;
    }
}

} // namespace
