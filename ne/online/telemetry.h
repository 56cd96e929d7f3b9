#pragma once

#include "ne/core/str.h"

#include <cstdint>

// The one sink of the game's analytics events. It stays disabled until the player's
// data-sharing answer is read, and records nothing while disabled. Main thread.
class CGameTelemetry
{
public:
    // Start-up, once: where batches are signed and sent. Holds references to the texts; the
    // signing secret is never logged or shown.
    void SetEndpoint(const CStr &strKeyId, const CStr &strSigningSecret, const CStr &strSignedResource,
                     const CStr &strUploadUrl);
    // Once per frame, last in the frame.
    void Update();
    // Records the matchmaking token error event with its word and number; nothing while
    // disabled.
    void LogNamedEvent(const char *pszWord, int32_t n);

    struct SNamedEvent
    {
        CStr strWord;
        int32_t n;
    };
    static constexpr int s_cNamedEventMax = 16;

    CStr m_strKeyId;
    CStr m_strSigningSecret;
    CStr m_strSignedResource;
    CStr m_strUploadUrl;
    bool m_fEnabled = false;
    SNamedEvent m_anamedevent[s_cNamedEventMax]; // waiting for the next upload, oldest first
    int32_t m_cNamedEvent = 0;
};

CGameTelemetry *PGameTelemetry();
extern CGameTelemetry g_telemetry;
