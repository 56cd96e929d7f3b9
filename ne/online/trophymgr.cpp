#include "ne/online/trophymgr.h"

#include "ne/core/identity.h"
#include "ne/core/staticlock.h"
#include "ne/core/threadpresets.h"

namespace {

constexpr int kiPresetTrophy = 13;
constexpr int kcLockUnlock = 2;

CStaticLock s_alockUnlock[kcLockUnlock];

// Build kinds that ship without trophies: Focus, Demo, Sampler, Preview, Kiosk, Beta and
// Moderator.
bool FBuildKindHasNoTrophies(int buildk)
{
    switch (buildk) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 8:
    case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

CTrophyManager g_trophymgr;

CTrophyManager::CTrophyManager()
{
    ConfigurePlatformThread(&m_threadWorker, kiPresetTrophy);
}

CTrophyManager *PTrophyManager()
{
    return &g_trophymgr;
}

CStaticLock *PTrophyUnlockLock(int i)
{
    return (i >= 0 && i < kcLockUnlock) ? &s_alockUnlock[i] : nullptr;
}

void CTrophyManager::Start()
{
    m_readyState = 0;
    if (FBuildKindHasNoTrophies(g_gametextlanguage.m_edition))
        m_fDisabled = true;
    // The reporting worker only ever sends to the console maker's quorl service, which needs
    // the SDK; without it the worker would never have work, so none is started.
}

void CTrophyManager::QueueReadyMarker()
{
    if (!m_fDisabled)
        m_aryRequest.Append({0, 0});
}

void CTrophyManager::Unlock(int32_t trophy)
{
    constexpr int32_t kRequestUnlock = 1;
    if (!m_fDisabled)
        m_aryRequest.Append({kRequestUnlock, trophy});
}
