// The profile's options: setters with their ranges and side effects.

#include "ne/character/hero.h"
#include "ne/coop/coopmode.h"
#include "ne/core/hashname.h"
#include "ne/input/aimassist.h"
#include "ne/input/usermgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/sound/soundoptions.h"

namespace {

constexpr int32_t kSignalDifficulty = 44;
constexpr int32_t kSignalOptionF1 = 67;
constexpr int32_t kSignalAbilitySelection = 104;
constexpr int32_t kSignalOptionH4 = 138;
constexpr int32_t kSignalOptionH3 = 206;
constexpr int32_t kAbilityGatedSelection = 250;
constexpr int32_t kgdkEasy = 0;
constexpr int32_t kcGdkValue = 4;
constexpr int32_t kcAsim = 5;
constexpr int32_t kcBtnmapkStored = 4; // the layouts a player picks; 4 and 5 follow the device
constexpr int32_t kcContork = 4;
constexpr int32_t kcStusk = 2;
// The sound engine's global parameters of the volumes 1 to 3, and the state groups that the
// option flags switch, by their names in the sound banks.
constexpr const char *kapszParamVolume[4] = {nullptr, "Volume_B", "Volume_C", "Volume_D"};
constexpr char kszStateGroupOptionH5[] = "Option_H5";
constexpr char kszStateGroupOptionF2[] = "Option_F2";
constexpr char kszStateGroupOptionF3[] = "Option_F3";

// The style applied to the aim-assist tuning last, so that applying runs once per change.
int32_t s_asimApplied = -1;

struct SAimAssistRow
{
    float flTuning;
    uint8_t fAssist;
    int32_t nWordA;
    float flB;
    int32_t nWordB;
};

constexpr SAimAssistRow kaaimassist[kcAsim] = {
    {-0.75f, 0, 0, -1.0f, 0}, // "Ship"
    {-0.75f, 1, 0, 0.0f, 0},  // "FixedShip"
    {-0.75f, 1, 0, 1.0f, 0},  // "LooserShip"
    {-0.75f, 1, 0, 0.0f, 0},  // "Simple"
    {-0.75f, 1, 0, -1.0f, 1},
};

constexpr int32_t kenumGdk = 208; // the reflected difficulty enum

void FireDifficulty(int32_t gdkOld, int32_t gdkNew)
{
    CSignalArgs args;
    args.args[args.count++].AssignEnum(kenumGdk, gdkOld);
    args.args[args.count++].AssignEnum(kenumGdk, gdkNew);
    FireSignal(&g_signalhub, kSignalDifficulty, &args);
    args.Release();
}

void FireBool(int32_t signal, bool f)
{
    CSignalArgs args;
    args.args[args.count++].AssignBool(f ? 1 : 0);
    FireSignal(&g_signalhub, signal, &args);
    args.Release();
}

bool FPadActive()
{
    return g_inputmode.fOnGamepad;
}

// Stores a flag byte; false when unchanged.
bool FStoreFlag(uint8_t *pb, bool f)
{
    if (*pb == uint8_t(f))
        return false;
    *pb = uint8_t(f);
    return true;
}

} // namespace

int32_t GetAbilityGatedSelection()
{
    const bool fAbility = g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kAbilityGatedSelection);
    return fAbility && !g_gamestate.FIsSagewindMode() ? g_gamestate.m_dataLive.m_bOptionC : 0;
}

int32_t GetDifficulty()
{
    return g_gamestate.Difficulty();
}

int32_t CGameState::Difficulty() const
{
    return FIsSagewindMode() ? CoopDifficulty() : m_dataLive.m_gdk;
}

bool CGameState::FIsAbilityOptionOn() const
{
    if (FIsSagewindMode())
        return false;
    if (g_pfnFHeroHasAbility && g_pfnFHeroHasAbility(kAbilityGatedSelection) && m_dataLive.m_bOptionC)
        return true;
    return m_dataLive.m_afOptionF[2] != 0;
}

void CGameState::SetAimAssistStyle(int32_t asim)
{
    if (asim < 0 || asim >= kcAsim)
        return;
    if (m_dataLive.m_asim != asim) {
        m_dataLive.m_asim = asim;
        MarkChanged(PROFILESECTIONK_Options);
    }
    if (asim == s_asimApplied)
        return;
    s_asimApplied = asim;
    const SAimAssistRow &row = kaaimassist[asim];
    g_aimassist = {row.flTuning, row.fAssist, row.nWordA, row.flB, row.nWordB};
    for (bool &fReread : g_afAimAssistReread)
        fReread = true;
}

void CGameState::SetDifficulty(int32_t gdk)
{
    if (gdk < -1 || gdk >= kcGdkValue || gdk == m_dataLive.m_gdk)
        return;
    const int32_t gdkOld = m_dataLive.m_gdk;
    m_dataLive.m_gdk = gdk;
    MarkChanged(PROFILESECTIONK_Options);
    FireDifficulty(gdkOld, gdk);
}

bool CGameState::FIsLowIntensity() const
{
    return !FIsSagewindMode() && m_dataLive.m_afOptionI[4] != 0;
}

void CGameState::SetLowIntensity(bool fOn)
{
    if (fOn == FIsLowIntensity())
        return;
    if (fOn && m_dataLive.m_gdk != kgdkEasy)
        SetDifficulty(kgdkEasy);
    if (FStoreFlag(&m_dataLive.m_afOptionI[4], fOn))
        MarkChanged(PROFILESECTIONK_Options);
}

void CGameState::SetRememberLoadouts(bool fOn)
{
    if (FStoreFlag(&m_dataLive.m_afOptionJ[3], fOn))
        MarkChanged(PROFILESECTIONK_Options);
    if (!fOn || !g_pHero || !g_pfnHeroGearInSlot || !g_pfnHeroGearValue)
        return;
    const int32_t gearkChest = g_pfnHeroGearInSlot(kgearslotkArmorChest);
    if (gearkChest < 0 || gearkChest >= kcGeark)
        return;
    SLoadout *ploadout = SaveLoadoutFor(gearkChest);
    for (int32_t slot = 0; slot < kcGearslotk; ++slot) {
        const int32_t geark = g_pfnHeroGearInSlot(slot);
        ploadout->m_agearkBySlot[slot] = geark;
        ploadout->m_aqwBySlot[slot] = geark >= 0 ? g_pfnHeroGearValue(geark) : -1;
    }
    for (SLoadoutGear &lg : ploadout->m_agear)
        lg.m_value = g_pfnHeroGearValue(lg.m_geark);
    MarkChanged(PROFILESECTIONK_Gear);
    RequestSave(0, PROFILESECTIONK_Gear);
}

SLoadout *CGameState::SaveLoadoutFor(int32_t geark)
{
    std::vector<SLoadout> &aloadout = m_dataLive.m_gearStory.m_aloadout;
    for (SLoadout &loadout : aloadout) {
        if (loadout.m_agearkBySlot[kgearslotkArmorChest] == geark)
            return &loadout;
    }
    SLoadout &loadout = aloadout.emplace_back();
    loadout.m_agearkBySlot[kgearslotkArmorChest] = geark;
    MarkChanged(PROFILESECTIONK_Gear);
    RequestSave(0, PROFILESECTIONK_Gear);
    return &loadout;
}

void CGameState::SetButtonLayout(int32_t btnmapk)
{
    if (btnmapk < 0 || btnmapk >= kcBtnmapkStored || btnmapk == m_dataLive.m_btnmapk)
        return;
    m_dataLive.m_btnmapk = btnmapk;
    MarkChanged(PROFILESECTIONK_Options);
    if (FPadActive())
        g_usermgr.ResetPads(false);
}

void CGameState::SetStickOrientation(int32_t contork)
{
    if (contork < 0 || contork >= kcContork || contork == m_dataLive.m_contork)
        return;
    m_dataLive.m_contork = contork;
    MarkChanged(PROFILESECTIONK_Options);
    if (FPadActive())
        g_usermgr.ResetPads(false);
}

void CGameState::SetStickSwap(int32_t stusk)
{
    if (stusk < 0 || stusk >= kcStusk || stusk == m_dataLive.m_stusk)
        return;
    m_dataLive.m_stusk = stusk;
    MarkChanged(PROFILESECTIONK_Options);
    if (FPadActive())
        g_usermgr.ResetPads(true);
}

void CGameState::SetSpeakerSetting(int32_t value)
{
    if (value < 0 || value >= kcSpeakerConfiguration || value == m_dataLive.m_iOptionA)
        return;
    m_dataLive.m_iOptionA = value;
    MarkChanged(PROFILESECTIONK_Options);
    SetSpeakerConfiguration(value);
}

void CGameState::SetVolume(int i, float fl)
{
    if (i < 1 || i > 3 || !(fl >= 0.0f && fl <= 1.0f) || fl == m_dataLive.m_aflOptionB[i])
        return;
    m_dataLive.m_aflOptionB[i] = fl;
    MarkChanged(PROFILESECTIONK_Options);
    SetGlobalParameter(SoundIdFromName(kapszParamVolume[i]), fl);
}

void CGameState::SetOptionA(int i, bool f)
{
    if (i >= 0 && i < 4 && FStoreFlag(&m_dataLive.m_afOptionA[i], f))
        MarkChanged(PROFILESECTIONK_Options);
}

void CGameState::SetOptionB(int i, bool f)
{
    // Element 1 is only ever cleared, by its own operation.
    if ((i == 0 || i == 2 || i == 3) && FStoreFlag(&m_dataLive.m_afOptionB[i], f))
        MarkChanged(PROFILESECTIONK_Options);
}

void CGameState::SetOptionF(int i, bool f)
{
    if ((i != 1 && i != 4 && i != 5) || !FStoreFlag(&m_dataLive.m_afOptionF[i], f))
        return;
    MarkChanged(PROFILESECTIONK_Options);
    if (i == 1)
        FireSignalNoArgs(&g_signalhub, kSignalOptionF1);
}

void CGameState::SetOptionF23(bool f2, bool f3)
{
    const bool fChanged2 = FStoreFlag(&m_dataLive.m_afOptionF[2], f2);
    const bool fChanged3 = FStoreFlag(&m_dataLive.m_afOptionF[3], f3);
    if (!fChanged2 && !fChanged3)
        return;
    MarkChanged(PROFILESECTIONK_Options);
    SetSoundStateGroup(SoundIdFromName(kszStateGroupOptionF2), f2);
    SetSoundStateGroup(SoundIdFromName(kszStateGroupOptionF3), f3);
}

void CGameState::SetOptionH(int i, bool f)
{
    if (i < 0 || i >= 6 || !FStoreFlag(&m_dataLive.m_afOptionH[i], f))
        return;
    MarkChanged(PROFILESECTIONK_Options);
    if (i == 3)
        FireBool(kSignalOptionH3, f);
    else if (i == 4)
        FireBool(kSignalOptionH4, f);
    else if (i == 5)
        SetSoundStateGroup(SoundIdFromName(kszStateGroupOptionH5), !f);
}

void CGameState::SetOptionI(int i, bool f)
{
    if (i >= 0 && i < 4 && FStoreFlag(&m_dataLive.m_afOptionI[i], f))
        MarkChanged(PROFILESECTIONK_Options);
}

void CGameState::SetOptionJ(int i, bool f)
{
    if (i < 0 || i > 2 || !FStoreFlag(&m_dataLive.m_afOptionJ[i], f))
        return;
    MarkChanged(PROFILESECTIONK_Options);
    if (i < 2)
        RequestSaveOptions();
}

void CGameState::SetAbilitySelection(int32_t n)
{
    if (n < 0 || n > 1 || n == m_dataLive.m_bOptionC)
        return;
    const int32_t nBefore = GetAbilityGatedSelection();
    m_dataLive.m_bOptionC = n;
    MarkChanged(PROFILESECTIONK_Options);
    if (GetAbilityGatedSelection() != nBefore) {
        CSignalArgs args;
        args.args[args.count++].AssignInt(nBefore);
        FireSignal(&g_signalhub, kSignalAbilitySelection, &args);
        args.Release();
    }
}

void CGameState::SetOptionBOnce()
{
    if (m_dataLive.m_iOptionB != 0)
        return;
    m_dataLive.m_iOptionB = 1;
    MarkChanged(PROFILESECTIONK_Options);
    RequestSaveOptions();
}
