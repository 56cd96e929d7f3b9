#include "ne/aijob/aijob.h"
#include "ne/camera/view.h"
#include "ne/character/step.h"
#include "ne/cine/polycutplayer.h"
#include "ne/core/frameclock.h"
#include "ne/math/xform.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/render/modelinstancelist.h"
#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

namespace {

constexpr int32_t kcidUiData = 755;
constexpr int32_t kcidStepData = 724;

// One cell covering the whole view along +x with an occluder at depth 1000: a box beyond it is
// hidden, one before it seen.
struct SOccludedFixture : SDeferUnspawnFixture
{
    SOccludedFixture()
    {
        m_aCell[0] = SVec4{1000.0f, 1000.0f, 1000.0f, 1000.0f};
        SOcclusionGrid &grid = g_modelInstanceList.m_occlusion.grid;
        grid = {};
        grid.pCells = m_aCell;
        grid.nRowStride4 = 1;
        grid.aProj[0] = SVec4{0, 0, 0, 1}; // the view depth is the distance along +x
        g_modelInstanceList.m_occlusion.fPresent = true;
    }
    ~SOccludedFixture() override { g_modelInstanceList.m_occlusion = {}; }

    SVec4 m_aCell[1];
};

using DeferUnspawnOccluded = SOccludedFixture;

} // namespace

TEST_F(DeferUnspawnOccluded, WhatTheViewCannotSeeGoesUnlessItMustStay)
{
    const struct
    {
        const char *pszName;
        float x;
        bool fUi;
        uint8_t fKeepAlive;
        bool fGone;
    } acase[] = {
        {"in sight behind the occluder", 20000, false, 0, true},
        {"in sight before the occluder", 800, false, 0, false},
        {"a screen in sight and near", 10, true, 0, true},
        {"a screen kept alive", 20000, true, 1, true},
        {"a screen kept alive, in sight", 800, true, 1, false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        CLo *plo = c.fUi ? PSpawn(kcidUiData, ~0ull) : PSoAt(c.x);
        if (c.fUi) {
            ASSERT_EQ(plo->ClassId(), kcidUi);
            CUi *pui = static_cast<CUi *>(plo);
            pui->m_fKeepAlive = c.fKeepAlive;
            pui->SetPosWorld(SVec4{c.x, 0, 0, 0});
            pui->CacheWorldMatrix();
        }
        CLimitUnspawnManager::AddToDeferUnspawn(plo, 100.0f, 0.0f);
        CLimitUnspawnManager::UpdateDistances();
        EXPECT_EQ(plo->FDestroying(), c.fGone);
        CLimitUnspawnManager::ClearDeferred();
        DestroyAll();
    }
}

TEST_F(DeferUnspawnOccluded, AnOptionsMenuHoldsEveryEntryAndACinematicInItsThirdStateHoldsGroups)
{
    CUi *pmenu = static_cast<CUi *>(PSpawn(kcidUiData, ~0ull));
    pmenu->m_fKeepAlive = 1;
    CPolycut polycut;
    const struct
    {
        const char *pszName;
        bool fOptionsMenu;
        int32_t statePolycut; // -1: no current cinematic
        bool fObjectGone, fGroupGone;
    } acase[] = {
        {"nothing holds them", false, -1, true, true},
        {"an options menu is shown", true, -1, false, false},
        {"a cinematic in state 3", false, 3, true, false},
        {"a cinematic in state 2", false, 2, true, true},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        CSo *psoObject = PSoAt(20000), *psoGroup = PSoAt(20000);
        CLimitUnspawnManager::AddToDeferUnspawn(psoObject, 100.0f, 0.0f);
        CLimitUnspawnManager::AddGroupToDeferUnspawn(psoGroup, 100.0f, 0.0f);
        if (c.fOptionsMenu)
            AddShownOptionsMenu(pmenu);
        polycut.m_state = c.statePolycut;
        g_polycutplayer.m_ppolycutCurrent = c.statePolycut >= 0 ? &polycut : nullptr;
        CLimitUnspawnManager::UpdateDistances();
        RemoveShownOptionsMenu(pmenu);
        g_polycutplayer.m_ppolycutCurrent = nullptr;
        EXPECT_EQ(psoObject->FDestroying(), c.fObjectGone);
        EXPECT_EQ(psoGroup->FDestroying(), c.fGroupGone);
        CLimitUnspawnManager::ClearDeferred();
        CLo::Destroy(psoObject);
        CLo::Destroy(psoGroup);
        m_aploTop.resize(1);
        g_worldmgr.ReleaseDestroyedObjects();
    }
}

TEST_F(DeferUnspawnOccluded, CharactersStayByTheirPresenceUntilTheCrowdGrows)
{
    // Near the view and in sight, before the occluder: only the crowd rule lets one go.
    const struct
    {
        const char *pszName;
        int32_t presence;
        int cOthers; // living characters besides it
        int32_t dtick;
        bool fGone;
    } acase[] = {
        {"free, in sight", 0, 40, 5000, false},
        {"lingers in a crowd past 3 seconds", 1, 35, 3 * 1440 + 2, true},
        {"not yet 3 seconds", 1, 35, 3 * 1440, false},
        {"no crowd at 35", 1, 34, 5000, false},
        {"never goes", 2, 40, 5000, false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        for (int i = 0; i < c.cOthers; ++i)
            PSpawn(kcidStepData, ~0ull);
        CLo *pdead = PSpawn(kcidStepData, ~0ull);
        static_cast<CStep *>(pdead)->m_deathState = 3; // the dead are no crowd
        CStep *pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
        ASSERT_EQ(pstep->ClassId(), kcidStep);
        pstep->m_presenceState = c.presence;
        pstep->SetPosWorld(SVec4{800, 0, 0, 0});
        pstep->CacheWorldMatrix();
        CLimitUnspawnManager::AddToDeferUnspawn(pstep, 100.0f, 0.0f);
        g_frameclock.m_aclk[0].m_tick += c.dtick;
        CLimitUnspawnManager::UpdateDistances();
        EXPECT_EQ(pstep->FDestroying(), c.fGone);
        CLimitUnspawnManager::ClearDeferred();
        DestroyAll();
    }
    // Far and unseen, a character that must stay still stays.
    CStep *pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    pstep->m_presenceState = 2;
    pstep->SetPosWorld(SVec4{-20000, 0, 0, 0});
    pstep->CacheWorldMatrix();
    EXPECT_FALSE(CLimitUnspawnManager::FCanUnspawn(pstep, 100.0f, g_worldmgr.PCurrentView(), 0));
}

namespace {

// A job whose sleep and wake are counted.
class CTestJob final : public CAiJob
{
public:
    void Sleep() override
    {
        ++m_cSleep;
        CAiJob::Sleep();
    }
    void Wake() override
    {
        ++m_cWake;
        CAiJob::Wake();
    }
    int m_cSleep = 0, m_cWake = 0;
};

struct SMember
{
    float x; // along the view's axis: negative is behind it
    bool fRiding;
};

} // namespace

TEST_F(DeferUnspawn, JobsSleepWhenEveryMemberIsFarOrOutOfSightAndWakeWhenAllAreNear)
{
    const struct
    {
        const char *pszName;
        bool fStartAsleep;
        std::vector<SMember> amember;
        bool fAsleep;
    } acase[] = {
        {"every member far", false, {{-20000, false}, {20000, false}}, true},
        {"one member near and in sight", false, {{-20000, false}, {3000, false}}, false},
        {"behind the view, aside", false, {{-3000, false}}, true},
        {"a far member riding", false, {{-20000, true}}, false},
        {"no member", false, {}, true},
        {"between near and aside, unseen", false, {{-2100, false}}, false},
        {"asleep: a member in sight", true, {{5000, false}}, false},
        {"asleep: near behind the view", true, {{-1500, false}}, false},
        {"asleep: one still far", true, {{-1500, false}, {-20000, false}}, true},
        {"asleep: between near and aside, unseen", true, {{-2100, false}}, true},
        {"asleep: no member", true, {}, false},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::unique_ptr<CStep>> apstep;
        CTestJob job;
        for (const SMember &m : c.amember) {
            apstep.push_back(std::make_unique<CStep>());
            apstep.back()->SetPosWorld(SVec4{c.fStartAsleep ? -20000.0f : m.x, 0, 0, 0});
            apstep.back()->CacheWorldMatrix();
            job.m_apstepMember.Append(apstep.back().get());
        }
        job.Activate();
        ASSERT_EQ(CLimitUnspawnManager::CActiveJobs(), 1);
        if (c.fStartAsleep) {
            CLimitUnspawnManager::UpdateBudgets();
            ASSERT_TRUE(job.FIsAsleep());
            ASSERT_EQ(CLimitUnspawnManager::CSleepingJobs(), 1);
            for (size_t i = 0; i < apstep.size(); ++i) {
                apstep[i]->SetPosWorld(SVec4{c.amember[i].x, 0, 0, 0});
                apstep[i]->CacheWorldMatrix();
            }
        }
        for (size_t i = 0; i < apstep.size(); ++i) {
            if (c.amember[i].fRiding)
                apstep[i]->m_mountk = MOUNTK_Riding;
        }
        CLimitUnspawnManager::UpdateBudgets();
        EXPECT_EQ(job.FIsAsleep(), c.fAsleep);
        EXPECT_EQ(CLimitUnspawnManager::CSleepingJobs(), c.fAsleep ? 1 : 0);
        EXPECT_EQ(CLimitUnspawnManager::CActiveJobs(), c.fAsleep ? 0 : 1);
        EXPECT_EQ(job.m_cSleep + job.m_cWake, (c.fStartAsleep ? 1 : 0) + (c.fAsleep != c.fStartAsleep ? 1 : 0))
            << "each move runs its operation once";
        job.m_apstepMember.Clear();
    }
    EXPECT_EQ(CLimitUnspawnManager::CActiveJobs() + CLimitUnspawnManager::CSleepingJobs(), 0)
        << "a job that dies leaves its list";
}

TEST_F(DeferUnspawn, APauseMenuHoldsJobsAsTheyAre)
{
    CUi *pmenu = static_cast<CUi *>(PSpawn(kcidUiData, ~0ull));
    CTestJob job;
    job.Activate();
    AddShownPauseMenu(pmenu);
    CLimitUnspawnManager::UpdateBudgets();
    EXPECT_FALSE(job.FIsAsleep());
    RemoveShownPauseMenu(pmenu);
    CLimitUnspawnManager::UpdateBudgets();
    EXPECT_TRUE(job.FIsAsleep()) << "a job without members sleeps";
    job.Deactivate();
    EXPECT_EQ(CLimitUnspawnManager::CSleepingJobs(), 0);
}
