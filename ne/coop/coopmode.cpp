#include "ne/coop/coopmode.h"

#include "ne/profile/playerprofile.h"

SCoopModeState g_coopmode;
SSagewindRecord *g_psgwrecCurrent = nullptr;
const SSagewindWorldRecord *g_psgwworldrec = nullptr;
const SSagewindDefaultSkins *g_psgwskinsDefault = nullptr;
SCoopObject *g_pCoopObject = nullptr;

namespace {

constexpr uint32_t kgrfTestNightmare = 16;
constexpr uint32_t kgrfTestHard = 1;
constexpr int32_t kgdkMedium = 1;
constexpr int32_t kgdkHard = 2;
constexpr int32_t kgdkNightmare = 3;

} // namespace

int32_t CoopDifficulty()
{
    if (!g_coopmode.fManager)
        return kgdkMedium;
    if (g_coopmode.grfTest & kgrfTestNightmare)
        return kgdkNightmare;
    if (g_coopmode.fDifficultyObject || (g_coopmode.grfTest & kgrfTestHard))
        return kgdkHard;
    return kgdkMedium;
}

SPlatformId CoopSessionIdentity(const SPlatformId &idPlatform)
{
    for (int32_t i = 0; i < g_coopmode.csessid && i < kcCoopSessionIdentity; ++i) {
        if (FEqualPlatformId(g_coopmode.asessid[i].idPlatform, idPlatform))
            return g_coopmode.asessid[i].idSession;
    }
    return SPlatformId::None();
}

void CoopRegisterRelevantGroup(CLo *const *aplo, int c)
{
    // The manager's group bookkeeping is not built yet; it only learns that a group formed.
    (void)aplo;
    if (c >= 2)
        ++g_coopmode.cRelevantGroups;
}

int32_t CoopPlayerSlotsState()
{
    return g_coopmode.slotsState;
}

bool FCoopCharactersSettled()
{
    return !g_coopmode.fManager || g_coopmode.fCharactersSettled;
}

bool FCoopPhotoModeAllowed()
{
    return !g_coopmode.fManager || g_coopmode.fPhotoModeAllowed;
}

bool FAnySagewindClassUnlockFlag()
{
    for (uint8_t f : g_gamestate.m_dataLive.m_sagewind.m_afSagewindA) {
        if (f)
            return true;
    }
    return false;
}

bool FIsReturningSagewindPlayer()
{
    for (int32_t ldk = 0; ldk < kcLdk; ++ldk) {
        if (g_gamestate.LookupRowHashedValue(kHashSagewindTraining, ldk) > 0)
            return true;
    }
    return false;
}

void TrainingCountEnsure()
{
    if (!FIsReturningSagewindPlayer())
        g_gamestate.IncBestByLdk(kHashSagewindTraining, 0);
}
