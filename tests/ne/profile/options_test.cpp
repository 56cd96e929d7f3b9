#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/character/hero.h"
#include "ne/coop/coopmode.h"
#include "ne/core/hashname.h"
#include "ne/input/aimassist.h"
#include "ne/input/usermgr.h"
#include "ne/object/lo.h"
#include "ne/online/telemetry.h"
#include "ne/profile/gearmgr.h"
#include "ne/profile/inputsettings.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/basic.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/sound/soundoptions.h"
#include "tests/ne/profile/signallog.h"
#include "tests/ne/profile/testsaveservice.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

using qmtest::CSignalLog;

// A live profile, as after a load, saving through a service of its own.
struct SLiveProfile
{
    SLiveProfile()
    {
        gs.Reset(1);
        gs.m_savejob.m_psave = &service.save;
    }
    qmtest::STestSaveService service;
    CGameState gs;
};

} // namespace

TEST(ProfileOptions, InitialValuesFollowTheOptionTable)
{
    const SProfileData d;
    EXPECT_EQ(d.m_bOptionA, 2);
    EXPECT_EQ(d.m_gdk, 1);
    EXPECT_EQ(d.m_afOptionB[3], 1);
    EXPECT_EQ(d.m_aflOptionB[4], 0.5f);
    EXPECT_EQ(d.m_afOptionH[0], 1);
    EXPECT_EQ(d.m_afOptionJ[2], 1);
    EXPECT_EQ(d.m_iOptionB, -1);
    EXPECT_EQ(d.m_fDisplayB, 1);
    EXPECT_STREQ(d.m_gearStory.m_achText36, "hero|default");
    EXPECT_EQ(d.m_gearStory.m_afGearSlot[5], 1);
    EXPECT_EQ(d.m_gearStory.m_afGearSlot[6], 0);
    EXPECT_EQ(d.m_sagewind.m_afSkin[7][1], 1);
    EXPECT_EQ(d.m_sagewind.Archetype(), 0);
}

TEST(ProfileOptions, LowIntensityAtHardSetsEasyWithOneDifficultySignal)
{
    SLiveProfile live;
    CGameState &gs = live.gs;
    gs.SetDifficulty(2);
    CSignalLog log({44});
    gs.SetLowIntensity(true);
    ASSERT_EQ(log.m_afiring.size(), 1u);
    EXPECT_EQ(log.m_afiring[0].n, 2);
    EXPECT_EQ(log.m_afiring[0].n2, 0);
    EXPECT_EQ(gs.m_dataLive.m_gdk, 0);
    EXPECT_TRUE(gs.FIsLowIntensity());
    gs.SetLowIntensity(true);
    gs.SetDifficulty(0);
    EXPECT_EQ(log.m_afiring.size(), 1u);
    EXPECT_EQ(gs.m_grfChanged, PROFILESECTIONK_All);
}

TEST(ProfileOptions, SettersKeepTheirRanges)
{
    SLiveProfile live;
    CGameState &gs = live.gs;
    gs.SetButtonLayout(4); // MouseAndKeyboard follows the device, never stored
    EXPECT_EQ(gs.m_dataLive.m_btnmapk, 0);
    gs.SetButtonLayout(3);
    EXPECT_EQ(gs.m_dataLive.m_btnmapk, 3);
    gs.SetAbilitySelection(2);
    EXPECT_EQ(gs.m_dataLive.m_bOptionC, 0);
    gs.SetSpeakerSetting(7);
    EXPECT_EQ(gs.m_dataLive.m_iOptionA, 0);
    gs.SetOptionBOnce(); // only 0 becomes 1; the initial -1 stays
    EXPECT_EQ(gs.m_dataLive.m_iOptionB, -1);
    gs.m_dataLive.m_iOptionB = 0;
    gs.SetOptionBOnce();
    EXPECT_EQ(gs.m_dataLive.m_iOptionB, 1);
    ASSERT_EQ(gs.m_aprequest.C(), 1);
    EXPECT_EQ(gs.m_aprequest[0]->m_reqk, SAVEREQK_Save);
    EXPECT_EQ(gs.m_aprequest[0]->m_grfSection, PROFILESECTIONK_Options | PROFILESECTIONK_Progress);
}

TEST(ProfileOptions, SideEffectsReachTheirLayers)
{
    SLiveProfile live;
    CGameState &gs = live.gs;
    CSignalLog log({67, 138, 206});
    gs.SetOptionF(1, true);
    gs.SetOptionH(3, false);
    gs.SetOptionH(4, true);
    ASSERT_EQ(log.m_afiring.size(), 3u);
    EXPECT_EQ(log.m_afiring[0].count, 0);
    EXPECT_EQ(log.m_afiring[1].signal, 206);
    EXPECT_EQ(log.m_afiring[1].n, 0);
    EXPECT_EQ(log.m_afiring[2].n, 1);

    gs.SetOptionH(5, true); // the state group takes the inverse
    EXPECT_EQ(SoundStateGroup(SoundIdFromName("Option_H5")), 0);
    gs.SetSpeakerSetting(6);
    EXPECT_EQ(SpeakerConfiguration(), 6);
    gs.SetVolume(2, 0.3f);
    EXPECT_EQ(GlobalParameter(SoundIdFromName("Volume_C"), -1.0f), 0.3f);
    gs.SetVolume(2, 1.5f);
    EXPECT_EQ(gs.m_dataLive.m_aflOptionB[2], 0.3f);

    gs.SetAimAssistStyle(2);
    EXPECT_EQ(g_aimassist.flB, 1.0f);
    EXPECT_EQ(g_aimassist.fAssist, 1);
    EXPECT_TRUE(g_afAimAssistReread[3]);
    gs.SetAimAssistStyle(4);
    EXPECT_EQ(g_aimassist.nWordB, 1);
    gs.SetAimAssistStyle(0);
}

TEST(ProfileRecord, SlotsAndWorldsAreKeyedAndFoundWithoutCreating)
{
    CGameState gs;
    SProfileData &d = gs.m_dataLive;
    SSaveSlot *pslot = d.PSlotFor(0, 77);
    EXPECT_EQ(d.PSlotFor(0, 77), pslot);
    EXPECT_NE(d.PSlotFor(2, 77), pslot);
    EXPECT_EQ(d.m_aslot.size(), 2u);
    EXPECT_EQ(gs.PSlot(), nullptr); // slot id 0
    gs.m_keySlot = {2, 77};
    EXPECT_EQ(gs.PSlot(), &d.m_aslot[1]);
    EXPECT_EQ(gs.PWorld(), nullptr);
    SWorldProgress *pworld = d.PWorldFor(77);
    EXPECT_EQ(gs.PWorld(), pworld);
    EXPECT_EQ(gs.PModeBlock(), &d.m_modeNewGamePlus);
    EXPECT_EQ(gs.PGear(), &d.m_gearStory);
}

TEST(ProfileRecord, SelfAssignmentAndSectionCopies)
{
    SProfileData d;
    SSaveSlot *pslot = d.PSlotFor(0, 5);
    pslot->AddIdA(9);
    pslot->AddIdA(3);
    pslot->AddIdA(9);
    UpsertMap(&d.m_mpCounter, 1, 2);
    d.m_sagewind.m_mpvar.PFindOrAdd(8)->m_value = 6;
    d = *&d;
    ASSERT_EQ(d.m_aslot.size(), 1u);
    ASSERT_EQ(d.m_aslot[0].m_aidA.C(), 2);
    EXPECT_EQ(d.m_aslot[0].m_aidA[0], 3u);
    EXPECT_EQ(LookupMapInt(d.m_mpCounter, 1, 0), 2);

    SProfileData dOther;
    dOther.m_gdk = 3;
    dOther.AssignSections(d, PROFILESECTIONK_Sagewind);
    EXPECT_EQ(dOther.m_sagewind.m_mpvar.PFind(8)->m_value, 6);
    EXPECT_TRUE(dOther.m_aslot.empty());
    EXPECT_EQ(dOther.m_gdk, 3);
    dOther.AssignSections(d, PROFILESECTIONK_Progress | PROFILESECTIONK_Options);
    EXPECT_EQ(dOther.m_gdk, 1);
    EXPECT_EQ(dOther.m_aslot.size(), 1u);
}

TEST(ProfileRecord, DestroyedObjectReadsNullInEveryCopy)
{
    SSaveSlot slot;
    CBasic *pobj = new CBasic();
    SObjectState *pstate = slot.PObjectStateAdd(4);
    pstate->SetObject(pobj);
    pstate->m_avalue.push_back({0x22, CVariant(), 1});
    slot.PObjectStateAdd(2); // moves the first state up one place
    SSaveSlot slotCopy = slot;
    ASSERT_EQ(slotCopy.PObjectState(4)->m_pobj, pobj);
    delete pobj;
    EXPECT_EQ(slot.PObjectState(4)->m_pobj, nullptr);
    EXPECT_EQ(slotCopy.PObjectState(4)->m_pobj, nullptr);
    EXPECT_EQ(slotCopy.PObjectState(4)->m_avalue.size(), 1u);
    EXPECT_EQ(slotCopy.m_aobjstate[0].m_key, 2u);
}

TEST(InputSettings, StoredOptionsAndGameData)
{
    EXPECT_EQ(GetSensAimHoriz(), 0.5f); // no settings store: the defaults
    EXPECT_FALSE(FIsMkbToggleSetting(3));
    qv::CreateServices();
    qv::GetSettings()->Init();
    SetMkbToggleSettings(0x1ff);
    EXPECT_TRUE(FIsMkbToggleSetting(7));
    EXPECT_FALSE(FIsMkbToggleSetting(8));
    g_fKeyboardActive = true;
    EXPECT_FALSE(FIsToggleSetting(8));
    g_fKeyboardActive = false;
    EXPECT_EQ(FIsToggleSetting(8), g_gamestate.m_dataLive.m_afOptionI[0] != 0);

    g_telemetry.m_nGameData = -7;
    SetGameData(-1); // unchanged: nothing written, nobody told
    EXPECT_EQ(g_telemetry.m_nGameData, -7);
    EXPECT_EQ(GetGameData(), -1);
    SetGameData(1);
    EXPECT_EQ(g_telemetry.m_nGameData, 1);
    EXPECT_EQ(GetGameData(), 1);
    SetControllerSoundVolume(0.25f);
    EXPECT_EQ(GetControllerSoundVolume(), 0.25f);
    qv::DestroyServices();
}

TEST(ProfileOptions, CoopDifficultyFollowsTheCoopManager)
{
    const SCoopModeState coopSaved = g_coopmode;
    const CGameState::SSlotKey keySaved = g_gamestate.m_keySlot;
    const int32_t gdkSaved = g_gamestate.m_dataLive.m_gdk;
    g_gamestate.m_dataLive.m_gdk = 0;
    struct SCase
    {
        bool fManager;
        uint32_t grfTest;
        bool fObject;
        int32_t gdk;
    };
    const SCase acase[] = {
        {false, 17, true, 1}, // without a manager nothing else counts
        {true, 0, false, 1},  {true, 16, false, 3}, {true, 17, true, 3},
        {true, 1, false, 2},  {true, 0, true, 2},   {true, 2, false, 1},
    };
    g_gamestate.m_keySlot = {kGamemodeSagewind, 5};
    for (const SCase &c : acase) {
        g_coopmode.fManager = c.fManager;
        g_coopmode.grfTest = c.grfTest;
        g_coopmode.fDifficultyObject = c.fObject;
        EXPECT_EQ(GetDifficulty(), c.gdk) << c.fManager << " " << c.grfTest << " " << c.fObject;
    }
    g_gamestate.m_keySlot = {0, 5};
    EXPECT_EQ(GetDifficulty(), 0); // the stored one outside the co-op mode
    g_coopmode = coopSaved;
    g_gamestate.m_keySlot = keySaved;
    g_gamestate.m_dataLive.m_gdk = gdkSaved;
}

TEST(ProfileRecord, NewCoopProgressStartsFromTheCoopDataSkins)
{
    EXPECT_EQ(SSagewindProgress().m_asgwskink[3][5], -1);
    SSagewindDefaultSkins skins;
    for (auto &row : skins.asgwskink)
        std::fill(std::begin(row), std::end(row), -1);
    skins.asgwskink[0][0] = 0;
    skins.asgwskink[3][5] = 480;
    skins.asgwskink[1][2] = 481; // beyond the skin kinds: none
    g_psgwskinsDefault = &skins;
    const SSagewindProgress sgw;
    g_psgwskinsDefault = nullptr;
    EXPECT_EQ(sgw.m_asgwskink[0][0], 0);
    EXPECT_EQ(sgw.m_asgwskink[3][5], 480);
    EXPECT_EQ(sgw.m_asgwskink[1][2], -1);
    EXPECT_EQ(sgw.m_asgwskink[2][2], -1);
    for (int sgwskink : {0, 480})
        EXPECT_EQ(sgw.m_afSkin[sgwskink][0] * 2 + sgw.m_afSkin[sgwskink][1], 2) << sgwskink; // {1, 0}
    EXPECT_EQ(sgw.m_afSkin[1][0] * 2 + sgw.m_afSkin[1][1], 1);                               // {0, 1}
}

TEST(ProfileRecord, NewLoadoutsListTheGearThatKeepsAValuePerLoadout)
{
    SGearData adef[] = {{328, kgrfGearValuePerLoadout}, {329, 0}, {12, kgrfGearValuePerLoadout | 1}};
    for (SGearData &def : adef)
        g_gearmgr.OnDefinitionLoaded(&def);
    SGearData defStranger = {400, kgrfGearValuePerLoadout}; // no such gear kind
    g_gearmgr.OnDefinitionLoaded(&defStranger);
    const SLoadout loadout;
    ASSERT_EQ(loadout.m_agear.C(), 2);
    EXPECT_EQ(loadout.m_agear[0].m_geark, 12);
    EXPECT_EQ(loadout.m_agear[1].m_geark, 328);
    EXPECT_EQ(loadout.m_agear[1].m_value, -1);
    for (const SGearData &def : adef)
        g_gearmgr.OnDefinitionUnloaded(&def);
    EXPECT_EQ(SLoadout().m_agear.C(), 0);
}

namespace {

// A hero wearing a chest armour and a sword and holding a quiver, with a value for each.
int32_t s_agearkHero[25];
int32_t HeroGearInSlot(int32_t slot)
{
    return s_agearkHero[slot];
}
int64_t HeroGearValue(int32_t geark)
{
    switch (geark) {
    case 270:
        return 44;
    case 294:
        return 9;
    case 328:
        return 5;
    default:
        return -1;
    }
}

} // namespace

TEST(ProfileOptions, RememberingLoadoutsFillsTheWornArmoursLoadout)
{
    SLiveProfile live;
    CGameState &gs = live.gs;
    SGearData adef[] = {{328, kgrfGearValuePerLoadout}, {331, kgrfGearValuePerLoadout}};
    for (SGearData &def : adef)
        g_gearmgr.OnDefinitionLoaded(&def);
    std::fill(std::begin(s_agearkHero), std::end(s_agearkHero), -1);
    s_agearkHero[3] = 270;
    s_agearkHero[11] = 294;

    gs.SetRememberLoadouts(true); // no hero: only the option
    EXPECT_TRUE(gs.m_dataLive.m_gearStory.m_aloadout.empty());
    gs.SetRememberLoadouts(false);

    CLo loHero;
    g_pHero = &loHero;
    g_pfnHeroGearInSlot = &HeroGearInSlot;
    g_pfnHeroGearValue = &HeroGearValue;
    gs.m_grfChanged = 0;
    gs.SetRememberLoadouts(true);
    gs.SetRememberLoadouts(true); // the same loadout again, not a second one
    g_pHero = nullptr;
    g_pfnHeroGearInSlot = nullptr;
    g_pfnHeroGearValue = nullptr;
    for (SGearData &def : adef)
        g_gearmgr.OnDefinitionUnloaded(&def);

    EXPECT_EQ(gs.m_dataLive.m_afOptionJ[3], 1);
    ASSERT_EQ(gs.m_dataLive.m_gearStory.m_aloadout.size(), 1u);
    const SLoadout &loadout = gs.m_dataLive.m_gearStory.m_aloadout[0];
    EXPECT_EQ(loadout.m_agearkBySlot[3], 270);
    EXPECT_EQ(loadout.m_aqwBySlot[3], 44);
    EXPECT_EQ(loadout.m_agearkBySlot[11], 294);
    EXPECT_EQ(loadout.m_aqwBySlot[11], 9);
    EXPECT_EQ(loadout.m_agearkBySlot[12], -1);
    EXPECT_EQ(loadout.m_aqwBySlot[12], -1);
    ASSERT_EQ(loadout.m_agear.C(), 2);
    EXPECT_EQ(loadout.m_agear[0].m_value, 5);  // the quiver the hero holds
    EXPECT_EQ(loadout.m_agear[1].m_value, -1); // a kind the hero lacks
    EXPECT_EQ(gs.m_grfChanged, PROFILESECTIONK_Options | PROFILESECTIONK_Gear);
    ASSERT_EQ(gs.m_aprequest.C(), 1);
    EXPECT_EQ(gs.m_aprequest[0]->m_grfSection, PROFILESECTIONK_Gear | PROFILESECTIONK_Progress);
}
