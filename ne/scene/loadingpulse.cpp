#include "ne/scene/loadingpulse.h"

CLoadingPulse g_loadingpulse;

void CLoadingPulse::RequestShow()
{
    ++m_cShowRequest;
    if (!FShown())
        m_state = kstateShownFirst;
}

void CLoadingPulse::RequestHide()
{
    if (FShown() || m_state == kstateLoading)
        m_state = kstateHidden;
}

void CLoadingPulse::Abort()
{
    m_state = kstateHidden;
}

void CLoadingPulse::BeginBootRequest()
{
    RequestShow();
}

void CLoadingPulse::EndBootRequest()
{
    RequestHide();
}
