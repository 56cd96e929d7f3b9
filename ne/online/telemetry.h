#pragma once

#include "ne/core/str.h"

#include <cstdint>

class CBasic;
class CDamageResult;
struct CSignalArgs;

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

    // The hand-off of every fired signal, before any listener runs: a signal that the
    // descriptor table marks as reported is queued as an event named after it, unless
    // telemetry is disabled or suppressed.
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs);
    // True while gameplay reporting pauses: in the co-op mode, while an object is pending,
    // or while the play state is below 2.
    bool FIsSuppressed() const;
    // The session id: the cached one, else the session record's, else the fixed id when
    // the fixed-id flag is set, else -1.
    int64_t SessionId() const;

    // The admission filters of reported signals: each answers fSkip when the firing may be
    // reported, else 1 (skip). Damage: the source exists and is locally owned, the damage
    // carries tags, and an amount is not 0. Object: argument 0 is the local hero. Pending:
    // argument 3 is 0 and argument 4 is not -1. No id: argument 3 is not -1. Hero: argument
    // 0 is the local hero in linked-ability mode (no character keeps that mode yet).
    int32_t FilterDamageSignal(const CDamageResult *presult, int32_t fSkip) const;
    int32_t FilterObjectSignal(const CSignalArgs *pargs, int32_t fSkip) const;
    int32_t FilterPending(const CSignalArgs *pargs, int32_t fSkip) const;
    int32_t FilterNoId(const CSignalArgs *pargs, int32_t fSkip) const;
    int32_t FilterHeroSignal(const CSignalArgs *pargs, int32_t fSkip) const;

    // The sink's entry points; events wait for the next upload, oldest first, and the
    // newest are dropped once the queue is full. Nothing is kept while disabled.
    void LogEvent(int32_t kind, const char *pszName, const char *pszText);
    void LogCounter(int32_t kind, const int32_t *an); // four values
    // The account link's authentication: 1 succeeded, 2 failed. The first known outcome is
    // reported once, by the next Update.
    void SetAuthState(int32_t state);
    // A link (action 0) or unlink (1) of the player's accounts; other actions record nothing.
    void LogAccountLink(int32_t action, const CStr &strOtherPlatformId, const CStr &strNetworkAccountId);
    // A system dialog: the local network address ("src") and the message and choice texts.
    void LogSystemDialog(const CStr &strMessage, const CStr &strChoice1, const CStr &strChoice2);
    // The player's "GameData" answer changed (-1: not chosen).
    void OnGameDataChanged(int32_t nGameData) { m_nGameData = nGameData; }

    struct SEvent
    {
        int32_t kind;
        CStr strName;
        CStr strText;
        int32_t an[4];
    };
    static constexpr int s_cEventMax = 64;
    static constexpr int32_t s_kindSignal = -2;   // an event queued for a reported signal
    static constexpr int32_t s_kindCounter = -3;  // four values of TelemetryLogCounter
    static constexpr int32_t s_kindCounter2 = -4; // four values of TelemetryLogCounter2
    static constexpr int32_t s_kindKeyed = -5;    // a named event whose text holds its keys as JSON

    SEvent m_aevent[s_cEventMax];
    int32_t m_cEvent = 0;
    int64_t m_sessionIdCached = -1;  // -1 until a session starts
    int64_t m_sessionIdRecord = -1;  // the session record's id; -1 without a record
    bool m_fFixedSessionId = false;  // answer the fixed id when no session is known
    CBasic *m_pobjPending = nullptr; // not counted; reporting pauses while it is set
    int32_t m_playState = 0;         // the profile's play state
    int32_t m_nGameData = -1;        // the player's "GameData" answer; -1 not chosen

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
    int32_t m_authState = 0; // 0 not yet known, 1 authentication succeeded, 2 failed
    bool m_fAuthEventPending = false;
    SNamedEvent m_anamedevent[s_cNamedEventMax]; // waiting for the next upload, oldest first
    int32_t m_cNamedEvent = 0;
};

CGameTelemetry *PGameTelemetry();

// Forwarders to the one telemetry sink.
void TelemetryLogEvent(int32_t kind, const char *pszName, const char *pszText);
void TelemetryLogCounter(int32_t a, int32_t b, int32_t c, int32_t d);
void TelemetryLogCounter2(int32_t a, int32_t b, int32_t c, int32_t d);
// The short key of a telemetry category: "nil" for -1, null outside the table.
const char *PszTelemetryCategory(int32_t index);
extern CGameTelemetry g_telemetry;
