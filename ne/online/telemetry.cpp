#include "ne/online/telemetry.h"

CGameTelemetry g_telemetry;

CGameTelemetry *PGameTelemetry()
{
    return &g_telemetry;
}

void CGameTelemetry::SetEndpoint(const CStr &strKeyId, const CStr &strSigningSecret,
                                 const CStr &strSignedResource, const CStr &strUploadUrl)
{
    m_strKeyId = strKeyId;
    m_strSigningSecret = strSigningSecret;
    m_strSignedResource = strSignedResource;
    m_strUploadUrl = strUploadUrl;
}

void CGameTelemetry::Update()
{
    // Nothing to report: the sink stays disabled until the player's data-sharing answer is
    // read, and boot, sign-in and heartbeat reports all wait for it.
}

void CGameTelemetry::LogNamedEvent(const char *pszWord, int32_t n)
{
    if (!m_fEnabled || m_cNamedEvent == s_cNamedEventMax)
        return;
    SNamedEvent &event = m_anamedevent[m_cNamedEvent++];
    event.strWord.AssignSz(pszWord);
    event.n = n;
}
