#include "ne/character/step.h"
#include "ne/character/stepdata.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damageinfo.h"
#include "ne/damage/damagequeue.h"
#include "ne/damage/damagerec.h"
#include "ne/object/killvolume.h"
#include "ne/damage/stepblackboard.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidKillVolumeData = 899;
constexpr int32_t kcidBreakableData = 744;
constexpr int32_t kcidFragmentData = 745;
constexpr int32_t kcidHeroData = 725;

struct SKillVolumeFixture : SWorldObjectsFixture
{
    SKillVolumeFixture()
    {
        g_worldmgr.m_damagequeue.Clear();
        m_arbiter.m_arySupportedDamageTag = {khashTagKillVolume};
        m_idResultBase = IdResultNext();
        m_pvolume = static_cast<CKillVolume *>(PSpawn(kcidKillVolumeData, 0x4b));
        m_pvolume->m_vecHalfExtents = {10, 10, 10, 0};
    }
    ~SKillVolumeFixture() override { g_worldmgr.m_damagequeue.Clear(); }

    CSo *PAt(int32_t cidData, float x)
    {
        auto *pso = static_cast<CSo *>(PSpawn(cidData, 0x700 + m_aploTop.size()));
        pso->SetPosWorld({x, 0, 0, 1});
        return pso;
    }
    // Kill volumes resolve their records at once: the results made since the fixture began
    // (each probe takes an id of its own).
    size_t CKilled()
    {
        const int32_t id = IdResultNext();
        return size_t(id - m_idResultBase - ++m_cProbe);
    }
    static int32_t IdResultNext() { return CDamageResult(nullptr).id; }

    static constexpr uint64_t khashTagKillVolume = 0x67FAE660D8CDBCE4ull;
    CDamageArbiter m_arbiter;
    int32_t m_idResultBase = 0;
    int32_t m_cProbe = 0;
    CKillVolume *m_pvolume = nullptr;
};

} // namespace

TEST_F(SKillVolumeFixture, EightCandidatesAFrameAndTheNextFrameGoesOnWhereItStopped)
{
    ASSERT_EQ(m_pvolume->ClassId(), kcidKillVolume);
    EXPECT_TRUE(m_pvolume->m_updater.FRegistered());
    std::vector<CSo *> apso;
    for (int i = 0; i < 10; ++i)
        apso.push_back(PAt(kcidBreakableData, float(i) - 5.0f));
    CSo *psoOutside = PAt(kcidBreakableData, 50);
    CSo *psoIgnoring = PAt(kcidBreakableData, 0);
    psoIgnoring->m_soFlags |= kfSoIgnoreKillVolumes;

    m_pvolume->Update();
    EXPECT_EQ(CKilled(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(apso[size_t(i)]->FAdded()) << i;
    EXPECT_TRUE(apso[8]->FAdded());

    m_pvolume->Update();
    EXPECT_EQ(CKilled(), 10u);
    EXPECT_FALSE(apso[9]->FAdded());
    EXPECT_TRUE(psoOutside->FAdded());
    EXPECT_TRUE(psoIgnoring->FAdded());

    EXPECT_TRUE(g_worldmgr.m_damagequeue.m_aryRec.FEmpty());

    m_pvolume->RequestRemove();
    EXPECT_FALSE(m_pvolume->m_updater.FRegistered());
}

TEST_F(SKillVolumeFixture, AFragmentIsDestroyedWithoutADamageRecord)
{
    CSo *pso = PAt(kcidFragmentData, 0);
    CBasic *pwatch = nullptr;
    TakeObjectRef(&pwatch, pso);
    m_aploTop.pop_back(); // the volume destroys it
    m_pvolume->Update();
    EXPECT_EQ(CKilled(), 0u);
    EXPECT_TRUE(pwatch == nullptr || static_cast<CLo *>(pwatch)->FDestroying());
    DropObjectRef(&pwatch);
}

TEST_F(SKillVolumeFixture, AKillPutsCharactersDownAndOnlyTheHeroStaysInTheWorld)
{
    auto *phero = static_cast<CStep *>(PAt(kcidHeroData, 0));
    auto *pstep = static_cast<CStep *>(PAt(kcidStepData, 1));
    ASSERT_EQ(phero->ClassId(), 15);
    m_pvolume->Update();
    EXPECT_EQ(CKilled(), 2u);
    EXPECT_TRUE(phero->FAdded());
    EXPECT_EQ(phero->m_deathState, kdeathDead);
    EXPECT_FALSE(pstep->FAdded()); // the volume asks every victim but the hero to leave
    EXPECT_EQ(pstep->m_deathState, kdeathDead);

    // The same kill from another source (no volume) spares the hero too: it is the character's
    // own damage application, not the volume, that keeps it in the world.
    auto *pheroFar = static_cast<CStep *>(PAt(kcidHeroData, 500));
    PKillObject(pheroFar, nullptr);
    EXPECT_TRUE(pheroFar->FAdded());
    EXPECT_EQ(pheroFar->m_deathState, kdeathDead);
}

TEST_F(SKillVolumeFixture, ACharacterTakesDamageResultsAsHealthAndLifeStateNeverAsRemoval)
{
    struct SCase
    {
        const char *pszName;
        uint32_t grfResult; // kfDamageResultCrush, kfDamageResultDestroy, or a hit-point change
        float flHitPoints;  // damage taken with no flag
        bool fCanBeWounded;
        float flHealth;
        int32_t death;
    };
    const SCase acase[] = {
        {"crush", kfDamageResultCrush, 0, false, 0, kdeathDead},
        {"crush, may be wounded", kfDamageResultCrush, 0, true, 0, kdeathWounded},
        {"destroy", kfDamageResultDestroy, 0, true, 100, kdeathDead},
        {"a graze", 0, 30, false, 70, kdeathAlive},
        {"a fatal hit", 0, 150, false, 0, kdeathDead},
        {"a fatal hit, may be wounded", 0, 150, true, 0, kdeathWounded},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        auto *pstep = static_cast<CStep *>(PAt(kcidStepData, 900));
        pstep->PBlackboard()->m_grfStepAbilities = c.fCanBeWounded ? kgrfStepAbAllowWounded : 0;
        CDamageResult *presult = CDamageResult::PNew(pstep);
        ASSERT_NE(presult, nullptr);
        if (c.grfResult & kfDamageResultCrush)
            presult->CrushSet();
        if (c.grfResult & kfDamageResultDestroy)
            presult->DestroySet();
        if (c.flHitPoints != 0)
            presult->DamageHitPointsSet(c.flHitPoints);
        CDamageResult::Dispatch(presult);
        presult->Release();
        EXPECT_TRUE(pstep->FAdded());
        EXPECT_FLOAT_EQ(pstep->m_flHealth, c.flHealth);
        EXPECT_EQ(pstep->m_deathState, c.death);
    }
}
