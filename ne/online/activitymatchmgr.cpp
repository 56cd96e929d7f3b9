#include "ne/online/activitymatchmgr.h"

CActivityMatchMgr g_activitymatchmgr;

void CActivityMatchMgr::SetLastMatch(const CStr &strMatchId, int32_t mode)
{
    m_strLastMatchId = strMatchId;
    m_lastMode = mode;
}
