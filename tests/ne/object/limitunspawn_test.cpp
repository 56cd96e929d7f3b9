#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/core/frameclock.h"
#include "ne/math/xform.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// The current view at the origin looking along +x, and the game clock put back afterwards.
struct SDeferUnspawnFixture : SWorldObjectsFixture
{
    SDeferUnspawnFixture()
    {
        g_worldmgr.EnsureCurrentView();
        g_worldmgr.PCurrentView()->SetWorldMatrix(g_xformIdentity);
    }
    ~SDeferUnspawnFixture() override
    {
        CLimitUnspawnManager::ClearDeferred();
        g_frameclock.m_aclk[0].m_tick = m_tickSaved;
    }

    CSo *PSoAt(float x)
    {
        CSo *pso = static_cast<CSo *>(PSpawn(kcidSoData, ~0ull));
        pso->SetPosWorld(SVec4{x, 0, 0, 0});
        pso->CacheWorldMatrix();
        return pso;
    }

    const int32_t m_tickSaved = g_frameclock.m_aclk[0].m_tick;
};

using DeferUnspawn = SDeferUnspawnFixture;

// A horse (or its rider) standing anywhere.
class CTestHorse final : public CStep
{
public:
    explicit CTestHorse(int32_t cid) : m_cid(cid) {}
    int32_t ClassId() const override { return m_cid; }
    int32_t m_cid;
};

} // namespace

TEST_F(DeferUnspawn, AHorseWithARiderStaysWhereARiderlessOneMayGo)
{
    CTestHorse horse(16), rider(14);
    horse.SetPosWorld(SVec4{-20000, 0, 0, 0});
    horse.CacheWorldMatrix();
    const CView *pview = g_worldmgr.PCurrentView();
    EXPECT_TRUE(CLimitUnspawnManager::FCanUnspawn(&horse, 7000.0f, pview, 0));
    horse.m_pstepRider = &rider;
    EXPECT_FALSE(CLimitUnspawnManager::FCanUnspawn(&horse, 7000.0f, pview, 0));
    horse.m_pstepRider = nullptr;
}

TEST_F(DeferUnspawn, ObjectsGoOnceTheirDelayIsOverAndTheViewIsFarAndElsewhere)
{
    const struct
    {
        const char *pszName;
        bool fGroup;
        float x; // along the view's axis: negative is behind it
        bool fRemoved;
        float secDelay;
        int32_t dtick; // game ticks that pass before the pass
        bool fGone;
    } acase[] = {
        {"far behind the view", false, -20000, false, 0, 0, true},
        {"nearer than its distance", false, -6999, false, 0, 0, false},
        {"far but in sight", false, 20000, false, 0, 0, false},
        {"a second's delay not yet over", false, -20000, false, 1, 1439, false},
        {"a second's delay over", false, -20000, false, 1, 1440, true},
        {"removed, beside the view", false, -100, true, 0, 0, true},
        {"a group far behind the view", true, -20000, false, 0, 0, true},
        {"a group in sight", true, 20000, false, 0, 0, false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        CSo *pso = PSoAt(c.x);
        if (c.fRemoved)
            pso->RequestRemove();
        if (c.fGroup)
            CLimitUnspawnManager::AddGroupToDeferUnspawn(pso, 7000.0f, c.secDelay);
        else
            CLimitUnspawnManager::AddToDeferUnspawn(pso, 7000.0f, c.secDelay);
        g_frameclock.m_aclk[0].m_tick += c.dtick;
        CLimitUnspawnManager::UpdateDistances();
        EXPECT_EQ(pso->FDestroying(), c.fGone);
        EXPECT_EQ(c.fGroup ? CLimitUnspawnManager::FIsDeferred(pso)
                           : CLimitUnspawnManager::FIsDeferredObject(pso),
                  !c.fGone)
            << "the entry goes with its object";
        CLimitUnspawnManager::ClearDeferred();
        DestroyAll();
    }
}

TEST_F(DeferUnspawn, DeadObjectsDropOutFlushTakesTheRestAndClearForgetsThem)
{
    CSo *psoDies = PSoAt(20000);
    CSo *psoStays = PSoAt(20000);
    CLimitUnspawnManager::AddToDeferUnspawn(psoDies);
    CLimitUnspawnManager::AddToDeferUnspawn(psoStays);
    CLimitUnspawnManager::AddToDeferUnspawn(psoStays); // listed once
    EXPECT_EQ(CLimitUnspawnManager::CDeferredObjects(), 2);
    CLo::Destroy(psoDies);
    std::erase(m_aploTop, psoDies);
    g_worldmgr.ReleaseDestroyedObjects();
    CLimitUnspawnManager::UpdateDeferred();
    EXPECT_EQ(CLimitUnspawnManager::CDeferredObjects(), 1) << "the dead object's entry is dropped";
    EXPECT_FALSE(psoStays->FDestroying()) << "still in sight";

    CLimitUnspawnManager::ClearDeferred();
    EXPECT_EQ(CLimitUnspawnManager::CDeferredObjects(), 0);
    EXPECT_FALSE(psoStays->FDestroying()) << "a world unload forgets without unspawning";
    CLimitUnspawnManager::AddToDeferUnspawn(psoStays);
    CLimitUnspawnManager::FlushDeferred();
    EXPECT_TRUE(psoStays->FDestroying()) << "a flush unspawns whatever the view sees";
    EXPECT_EQ(CLimitUnspawnManager::CDeferredObjects(), 0);
}

TEST_F(DeferUnspawn, CategoriesAboveTheirCapLoseTheirOldestLocallyOwnedObjects)
{
    const int32_t kcCap = 16; // category 1, in and out of the co-op mode
    std::vector<CLo *> aplo;
    for (int i = 0; i < kcCap + 3; ++i) {
        aplo.push_back(PSoAt(float(i)));
        CLimitUnspawnManager::AddToCategory(aplo.back(), 1);
    }
    aplo[0]->m_replicationMode = 1;                  // owned elsewhere: never destroyed here
    CLimitUnspawnManager::AddToCategory(aplo[2], 7); // no such category
    CLimitUnspawnManager::AddToCategory(nullptr, 1);
    ASSERT_EQ(CLimitUnspawnManager::CInCategory(1), kcCap + 3);

    // An object that dies by other means leaves its category at once.
    CLo::Destroy(aplo[5]);
    g_worldmgr.ReleaseDestroyedObjects();
    std::erase(m_aploTop, aplo[5]);
    EXPECT_EQ(CLimitUnspawnManager::CInCategory(1), kcCap + 2);

    CLimitUnspawnManager::EnforceLimits();
    EXPECT_EQ(CLimitUnspawnManager::CInCategory(1), kcCap);
    EXPECT_FALSE(aplo[0]->FDestroying()) << "not locally owned";
    EXPECT_TRUE(aplo[1]->FDestroying());
    EXPECT_TRUE(aplo[2]->FDestroying());
    EXPECT_FALSE(aplo[3]->FDestroying()) << "the category is back at its cap";
    aplo[0]->m_replicationMode = -1;
    CLimitUnspawnManager::ClearCategories();
    EXPECT_EQ(CLimitUnspawnManager::CInCategory(1), 0);
}
