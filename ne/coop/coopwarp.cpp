#include "ne/character/hero.h"
#include "ne/coop/coopmode.h"
#include "ne/core/str.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/titlelevel.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/warpparams.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

// The warps into the co-op mode: to its lobby, or to its training for a first-time player.

namespace {

constexpr uint64_t khashSagewindHubTask = 0x11e30490d44;
constexpr uint64_t khashSagewindTrainingTask = 0x2c8bd4a471ce1b;
// Full reload, co-op mode warp, its session and upgrade resets.
constexpr uint32_t kgrfSagewindWarp = 0x6622011;
// The lobby warp of a player still in the training who has unlocked no class: the same, and no
// stop after the story's ending.
constexpr uint32_t kgrfSagewindWarpFromTraining = 0x6622051;

bool FRequestSagewindPathWarp(uint64_t hashMission, uint64_t hashTask, uint32_t grf, uint32_t grfWarp)
{
    SWarpParams params;
    PickStringForCurrentLanguage(&params.strSprigName);
    STaskPath path;
    for (uint64_t hash : {hashMission, hashTask}) {
        if (hash != ~0ull)
            path.FAppend(hash);
    }
    params.AddTaskPath(path, kGamemodeSagewind);
    // A warp asked for just now, not yet started, is not overtaken: this one queues behind it.
    const CAry<CWorldProcess *> &apwproc = g_worldmgr.m_apwproc;
    if (apwproc.C() == 1 && apwproc[0]->m_priority == 0 &&
        static_cast<const CWarpRequest *>(apwproc[0])->m_state == WARPSTATE_Pending)
        grf |= kgrfWarpQueue;
    SWarpOptions options;
    options.grf = grf | grfWarp;
    return g_worldmgr.RequestWarp(params, options);
}

} // namespace

bool RequestSagewindWarp(uint32_t grf, int32_t value, int32_t extra)
{
    // Nothing reads the value and the extra value yet.
    (void)value;
    (void)extra;
    const bool fFromTraining =
        !FAnySagewindClassUnlockFlag() && g_worldmgr.m_hashWorldName == int64_t(kHashSagewindTraining);
    return FRequestSagewindPathWarp(kHashSagewindHub, khashSagewindHubTask, grf,
                                    fFromTraining ? kgrfSagewindWarpFromTraining : kgrfSagewindWarp);
}

bool RequestSagewindFirstWarp(uint32_t grf, int32_t value, int32_t extra)
{
    (void)value;
    (void)extra;
    // A first-time player starts the training in the first class.
    if (!g_pHero)
        g_gamestate.m_dataLive.m_sagewind.m_iSagewindB = 0;
    return FRequestSagewindPathWarp(kHashSagewindTraining, khashSagewindTrainingTask, grf, kgrfSagewindWarp);
}

void EnterSagewindMode(int32_t value, uint32_t grf)
{
    if (FIsReturningSagewindPlayer())
        RequestSagewindWarp(grf & kgrfWarpQueue, 0, value);
    else
        RequestSagewindFirstWarp(grf & kgrfWarpQueue, 0, value);
}
