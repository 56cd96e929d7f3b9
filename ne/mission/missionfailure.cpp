#include "ne/mission/missionfailure.h"

CMissionFailureMgr g_missionfailuremgr;

void SMissionFailInfo::Init(int32_t r)
{
    *this = SMissionFailInfo{};
    reason = r;
}

void CMissionFailureMgr::RequestFail(const SMissionFailInfo &info)
{
    ++m_cRequest;
    if (m_fPending)
        return;
    m_fPending = true;
    m_infoFirst = info;
}

void CMissionFailureMgr::Reset()
{
    m_fPending = false;
    m_infoFirst = SMissionFailInfo{};
    m_cRequest = 0;
}
