#include "ne/mission/taskgraph.h"
#include <initializer_list>
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"

namespace {

// The milestone tasks, outermost name first; either one complete passes the milestone.
constexpr uint64_t khashMilestoneTask = 0x86E548F5E97838F5ull;
constexpr uint64_t khashMilestoneMission = 0x37AEAA80B303DC14ull;
constexpr uint64_t khashMilestoneMissionTask = 0x122A78A11F422228ull;
constexpr int kRunStateComplete = 2;

bool FPathComplete(std::initializer_list<uint64_t> ahash)
{
    STaskPath path;
    for (uint64_t hash : ahash)
        path.FAppend(hash);
    // The live instance answers, else the static node; neither reads as not complete.
    return PTaskGraphMgr()->RunStateByPath(path) == kRunStateComplete;
}

} // namespace

bool FIsSlotNewGamePlus(const CGameState *pgamestate)
{
    return pgamestate && pgamestate->FIsNewGamePlusMode();
}

bool FIsStoryMilestoneComplete(const CGameState *pgamestate)
{
    if (FIsSlotNewGamePlus(pgamestate))
        return true;
    return FPathComplete({khashMilestoneTask}) ||
           FPathComplete({khashMilestoneMission, khashMilestoneMissionTask});
}
