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
    SetTrackedRef(&m_pbasicLink, pbasic);
}
