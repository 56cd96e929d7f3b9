#include "ne/boot/staticstr.h"
#include "ne/core/hashname.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/titlelevel.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr uint32_t kgrfWarpTitle = 0x200303;
constexpr uint32_t kgrfWarpToWorldKept = 0x10118200;
constexpr uint32_t kgrfWarpToWorld = 0x80103;
constexpr uint32_t kgrfWarpNoWorldName = 0x400;
constexpr uint32_t kgrfWarpStoredWorld = 0x103;
constexpr uint32_t kgrfReturnToTitle = 0x200;
constexpr int kResetBeforeWarp = 3;

bool FEmpty(const CStr &str)
{
    return str.Cch() == 0;
}

} // namespace

uint8_t g_fReturnToTitleRequested = 0;

bool CWorldManager::FIsTitleWorld() const
{
    return m_hashWorldName == HashName(g_strTitleWorld.Psz());
}

void CWorldManager::WarpForTitleWorld(int option)
{
    // Leaving for the title ends any co-op session; the session layer's disconnect joins here
    // once it exists.
    g_gamestate.SetPendingGameMode(kGamemodeStory);
    SWarpParams params;
    params.strSprigName = m_strStoredSprig;
    if (FEmpty(params.strSprigName))
        PickStringForCurrentLanguage(&params.strSprigName);
    params.strWorldName = g_strTitleWorld;
    SWarpOptions options;
    options.grf = kgrfWarpTitle;
    options.grf2 = uint32_t(option);
    options.activity = -1;
    RequestWarp(params, options);
}

void CWorldManager::WarpToTitle()
{
    WarpForTitleWorld(0);
}

void CWorldManager::WarpToWorld(uint32_t grf, bool fForceStoredWorld, int option, int64_t option64)
{
    SWarpParams params;
    params.strSprigName = m_strStoredSprig;
    if (FEmpty(params.strSprigName) || fForceStoredWorld)
        params.strWorldName = m_strStoredWorld;
    if (FEmpty(params.strSprigName) && FEmpty(params.strWorldName))
        PickStringForCurrentLanguage(&params.strSprigName);
    SWarpOptions options;
    options.grf = (grf & kgrfWarpToWorldKept) | kgrfWarpToWorld;
    if (FEmpty(params.strWorldName))
        options.grf |= kgrfWarpNoWorldName;
    options.grf2 = uint32_t(option);
    options.activity = option64;
    RequestWarp(params, options);
}

void CWorldManager::WarpToStoredWorld(uint32_t grf)
{
    if (FEmpty(m_strStoredSprig) && FEmpty(m_strStoredWorld))
        return;
    SWarpParams params;
    params.strSprigName = m_strStoredSprig;
    params.strWorldName = m_strStoredWorld;
    SWarpOptions options;
    options.grf = grf | kgrfWarpStoredWorld;
    options.grf2 = 0;
    options.activity = -1;
    RequestWarp(params, options);
}

void CWorldManager::ReturnToTitleIfRequested()
{
    if (!g_fReturnToTitleRequested)
        return;
    g_taskgraphmgr.SetTrackedMissionByName(~0ull, true, true);
    g_gamestate.SetPendingGameMode(kGamemodeStory);
    WarpToWorld(kgrfReturnToTitle, false, 0, -1);
}

void CWorldManager::ResetProfileAndWarp()
{
    g_gamestate.Reset(kResetBeforeWarp);
    WarpToWorld(0, false, 0, -1);
}
