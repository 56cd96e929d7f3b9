#include "ne/online/leaderboardmgr.h"

CLeaderboardMgr g_leaderboardmgr;

void CLeaderboardMgr::CancelQuery()
{
    if (m_state != kstateQuerying || m_idQuery == -1)
        return;
    m_idQuery = -1;
    m_pvQueryRecord = nullptr;
}
