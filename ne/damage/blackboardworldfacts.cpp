#include "ne/damage/blackboardworldfacts.h"

#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/environ/timeofday.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

SBlackboardWorldFacts g_bbworldfacts;

void BlackboardWorldFactsUpdate()
{
    g_bbworldfacts.m_todp = g_timeofday.m_todp;
    g_bbworldfacts.m_fSagewindMode = FIsSagewindMode();
    g_bbworldfacts.m_fCombatAllowed = !FIsCombatDisabled();
    const int32_t gdkPrev = g_bbworldfacts.m_gdk;
    g_bbworldfacts.m_gdk = GetDifficulty();
    // The first frame has no last frame to differ from.
    if (gdkPrev != -1 && gdkPrev != g_bbworldfacts.m_gdk)
        PTaskGraphMgr()->OnFactChanged(uint64_t(HashName("SINGLE_PLAYER_DIFFICULTY")));
}

int32_t CBlackboard::TimeOfDayPeriod() const
{
    return g_bbworldfacts.m_todp;
}

bool CBlackboard::FIsDay() const
{
    return g_bbworldfacts.m_todp == TODP_Morning || g_bbworldfacts.m_todp == TODP_Day;
}

bool CBlackboard::FIsNight() const
{
    return g_bbworldfacts.m_todp == TODP_Sunset || g_bbworldfacts.m_todp == TODP_Night;
}

int32_t CBlackboard::SinglePlayerDifficulty() const
{
    return g_bbworldfacts.m_gdk;
}

bool CBlackboard::FSagewindMode() const
{
    return g_bbworldfacts.m_fSagewindMode != 0;
}

bool CBlackboard::FCombatAllowed() const
{
    return g_bbworldfacts.m_fCombatAllowed != 0;
}

bool CBlackboard::FNewGamePlusActive() const
{
    return FIsNewGamePlusMode();
}
