#include "ne/character/step.h"
#include "ne/character/stepmod.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"
#include "ne/world/rostermodcontext.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

CRosterRole *PNewRole(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    return PRosterRoleNew(proster, prec, irec);
}

bool FAnyName(uint64_t)
{
    return true;
}

// Rosters of one role each, built through a cast list that knows every name; the first has a
// member.
struct SRosterModFixture : ::testing::Test
{
    SRosterModFixture()
    {
        m_linksSaved = g_rostercastlinks;
        g_rostercastlinks = {&FAnyName, &PNewRole, nullptr, nullptr, nullptr};
        m_rec.m_idRoleName = 1;
        for (int i = 0; i < 3; ++i) {
            auto *pdata = static_cast<SRosterData *>(PvCreateClassInstance(kcidRosterData, nullptr));
            pdata->m_arolerec = &m_rec;
            pdata->m_crolerec = 1;
            m_aproster.push_back(std::make_unique<CRoster>());
            m_aproster.back()->SetDefinition(pdata);
            m_aproster.back()->BuildSlots();
        }
        m_step.RosterEntrySet(Roster(0)->PRole(0));
        Roster(0)->PRole(0)->SetMember(&m_step);
    }
    ~SRosterModFixture() override
    {
        for (CRosterMod *pmod : m_apmod)
            ReleaseRosterMod(&pmod);
        g_rostercastlinks = m_linksSaved;
    }

    CRoster *Roster(int i) { return m_aproster[size_t(i)].get(); }

    CRosterMod *PMod(CRoster *proster, int32_t pri)
    {
        SRosterModValues values(pri);
        m_apmod.push_back(PRosterModNew(proster, values));
        return m_apmod.back();
    }

    SRosterCastLinks m_linksSaved;
    SRosterRoleRecord m_rec;
    CStep m_step;
    std::vector<std::unique_ptr<CRoster>> m_aproster;
    std::vector<CRosterMod *> m_apmod;
};

TEST_F(SRosterModFixture, ModifiersSortByPriorityAndMergeFieldByField)
{
    CRoster *proster = Roster(0);
    CRosterMod *pmod2 = PMod(proster, 2);
    CRosterMod *pmodOff = PMod(proster, -1);
    CRosterMod *pmod1 = PMod(proster, 1);
    // The roster's own modifier (priority 3) comes from building the slots.
    ASSERT_EQ(proster->Mods().C(), 4);
    EXPECT_EQ(proster->Mods()[0], pmod1);
    EXPECT_EQ(proster->Mods()[1], pmod2);
    EXPECT_EQ(proster->Mods()[2], proster->m_pmodOwn);
    EXPECT_EQ(proster->Mods()[3], pmodOff);

    pmod1->StoreModInt(RMVK_ExtraTrait, 5);
    pmod2->StoreModInt(RMVK_ExtraTrait, 7);
    pmodOff->StoreModInt(RMVK_ExtraTrait, 9);
    pmod1->StoreModInt(RMVK_EnabledAbilities, 0x1);
    pmod2->StoreModInt(RMVK_EnabledAbilities, 0x4);
    pmodOff->StoreModInt(RMVK_EnabledAbilities, 0x8);
    pmod2->StoreModInt(RMVK_CombatantKind, 3);
    pmod2->m_values.AddEnemyRoster(Roster(1));
    pmod2->m_values.AddEnemyRoster(Roster(2));
    pmod1->m_values.AddEnemyRoster(Roster(0));
    pmod1->m_values.AddEnemyRoster(Roster(1));
    pmod1->RefreshOwner();

    const SRosterModValues &merged = proster->MergedValues();
    EXPECT_EQ(merged.m_pri, 1) << "the first active one is copied whole";
    EXPECT_EQ(merged.m_traitExtra, 5);
    EXPECT_EQ(merged.m_grfAbilityEnabled, 0x5);
    EXPECT_EQ(merged.m_combatantkForced, 3) << "taken while still unset";
    ASSERT_EQ(merged.m_aryprosterEnemy.C(), 3);
    EXPECT_EQ(merged.m_aryprosterEnemy[0], Roster(0));
    EXPECT_EQ(merged.m_aryprosterEnemy[1], Roster(1));
    EXPECT_EQ(merged.m_aryprosterEnemy[2], Roster(2));

    // The member carries the merged values.
    const SRosterSlotMods &mods = proster->SlotMods(0);
    ASSERT_NE(mods.m_pstepmod, nullptr);
    EXPECT_EQ(mods.m_pstepmod->m_grfEnabled, 0x5);
    EXPECT_EQ(mods.m_pstepmod->PStep(), &m_step);
    ASSERT_NE(mods.m_ptraitctx, nullptr);
    EXPECT_EQ(mods.m_ptraitctx->m_key, 5);
}

TEST_F(SRosterModFixture, ModifierStoreReMergesAtOnceAndRosterStoreWaitsForTheSlots)
{
    CRoster *proster = Roster(0);
    CRosterMod *pmod = PMod(proster, 1);
    pmod->StoreModInt(RMVK_ExtraTrait, 4);
    EXPECT_EQ(proster->MergedValues().m_traitExtra, 4);
    EXPECT_EQ(proster->SlotMods(0).m_ptraitctx->m_key, 4);

    CRoster *prosterOther = Roster(1);
    prosterOther->StoreModInt(RMVK_ExtraTrait, 6);
    EXPECT_EQ(prosterOther->MergedValues().m_traitExtra, -1);
    prosterOther->BuildSlots();
    EXPECT_EQ(prosterOther->MergedValues().m_traitExtra, 6);
}

TEST_F(SRosterModFixture, LastActiveModifierLeavingReleasesTheMembersModifiers)
{
    CRoster *proster = Roster(0);
    CRosterMod *pmod = PMod(proster, 1);
    pmod->StoreModInt(RMVK_DisabledAbilities, 0x2);
    pmod->m_values.AddTrainingTag(0x51);
    pmod->RefreshOwner();
    ASSERT_NE(proster->SlotMods(0).m_pstepmod, nullptr);

    ReleaseRosterMod(&m_apmod.back());
    m_apmod.pop_back();
    EXPECT_EQ(proster->MergedValues().m_aryidTag.C(), 0);
    EXPECT_EQ(proster->SlotMods(0).m_pstepmod, nullptr);
    EXPECT_EQ(proster->Mods().C(), 1);
}

TEST_F(SRosterModFixture, ContextKeepsModifiersOnlyWhileAdded)
{
    CRosterModContext ctx;
    ctx.m_values.m_traitExtra = 8;
    CRoster *aproster[] = {Roster(0), Roster(1)};
    ctx.SetRosterArray(aproster, 2);
    EXPECT_EQ(ctx.Pair(0).m_pmod, nullptr) << "not added";

    ctx.m_bFlags |= kfLoAdded;
    ctx.Apply();
    ASSERT_NE(ctx.Pair(1).m_pmod, nullptr);
    EXPECT_EQ(Roster(1)->MergedValues().m_traitExtra, 8);
    EXPECT_EQ(Roster(1)->Mods().C(), 2);

    ctx.m_bFlags &= uint8_t(~kfLoAdded);
    ctx.Apply();
    EXPECT_EQ(ctx.Pair(1).m_pmod, nullptr);
    EXPECT_EQ(Roster(1)->Mods().C(), 1);
    EXPECT_EQ(Roster(1)->MergedValues().m_traitExtra, -1);

    // Added again: new modifiers with the current values.
    ctx.m_values.m_traitExtra = 2;
    ctx.m_bFlags |= kfLoAdded;
    ctx.Apply();
    EXPECT_EQ(Roster(0)->MergedValues().m_traitExtra, 2);

    // A shorter list releases the dropped roster's modifier.
    ctx.SetRosterArray(aproster, 1);
    EXPECT_EQ(Roster(1)->Mods().C(), 1);
    EXPECT_EQ(Roster(0)->Mods().C(), 2);
    ctx.m_bFlags &= uint8_t(~kfLoAdded);
    ctx.Apply();
}

} // namespace
