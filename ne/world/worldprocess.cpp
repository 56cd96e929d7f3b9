#include "ne/world/worldprocess.h"

#include "ne/script/basic.h"

CWorldProcess::~CWorldProcess()
{
    SetObjectLink(nullptr);
}

void CWorldProcess::Abort()
{
    m_fAbort = 1;
}

void CWorldProcess::SetViewReset(int32_t, const SVec4 &)
{
    // A process that owns no view has nothing to reset.
}

bool CWorldProcess::FIsRunning() const
{
    return false;
}

void CWorldProcess::SetObjectLink(CBasic *pbasic)
{
    if (m_pbasicLink == pbasic)
        return;
    if (m_pbasicLink)
        m_pbasicLink->referrers.Remove(&m_pbasicLink);
    m_pbasicLink = pbasic;
    if (pbasic)
        pbasic->referrers.Add(&m_pbasicLink);
}
