#include "ne/online/telemetry.h"

#include "ne/coop/platformidtext.h"
#include "ne/core/json.h"
#include "ne/core/stream.h"
#include "ne/online/tnwnet.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/signaldesc.h"
#include "ne/world/gamemode.h"

#include <algorithm>
#include <iterator>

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
    // The boot and heartbeat reports wait for the player's data-sharing answer and the rest of
    // the sink; the account link's first outcome is reported here.
    if (m_fAuthEventPending && m_fEnabled) {
        m_fAuthEventPending = false;
        LogEvent(s_kindKeyed, m_authState == 1 ? "AuthSuccess" : "AuthFailure", "{}");
    }
}

void CGameTelemetry::SetAuthState(int32_t state)
{
    if (m_authState == 0 && state != 0)
        m_fAuthEventPending = true;
    m_authState = state;
}

void CGameTelemetry::LogAccountLink(int32_t action, const CStr &strOtherPlatformId,
                                    const CStr &strNetworkAccountId)
{
    if (action != 0 && action != 1)
        return;
    CAry<uint8_t> arybKeys{MEMK_Network};
    CAryOutStream stream(&arybKeys);
    CJsonWriter writer(&stream);
    writer.BeginObject();
    writer.WriteKeyString("action", action == 0 ? "link" : "unlink");
    writer.WriteKeyCStr("wq_account_id", strNetworkAccountId);
    writer.WriteKeyCStr("otg_id", strOtherPlatformId);
    writer.EndObject();
    arybKeys.Append(0);
    LogEvent(s_kindKeyed, "TNWLink", reinterpret_cast<const char *>(arybKeys.m_pv));
}

void CGameTelemetry::LogSystemDialog(const CStr &strMessage, const CStr &strChoice1, const CStr &strChoice2)
{
    // The address the glue keeps while online, else the empty one (kind 0xffff).
    const SPlatformId id = PTnwNet()->OwnMember().id;
    char szAddress[64];
    FormatPlatformIdentity(id, szAddress, sizeof(szAddress));
    CAry<uint8_t> arybKeys{MEMK_Network};
    CAryOutStream stream(&arybKeys);
    CJsonWriter writer(&stream);
    writer.BeginObject();
    writer.WriteKeyString("src", szAddress);
    writer.WriteKeyCStr("msg", strMessage);
    writer.WriteKeyCStr("cs1", strChoice1);
    writer.WriteKeyCStr("cs2", strChoice2);
    writer.EndObject();
    arybKeys.Append(0);
    LogEvent(s_kindKeyed, "SystemDialog", reinterpret_cast<const char *>(arybKeys.m_pv));
}

void CGameTelemetry::LogNamedEvent(const char *pszWord, int32_t n)
{
    if (!m_fEnabled || m_cNamedEvent == s_cNamedEventMax)
        return;
    SNamedEvent &event = m_anamedevent[m_cNamedEvent++];
    event.strWord.AssignSz(pszWord);
    event.n = n;
}

namespace {

// The id a session reports when none is known and the fixed-id flag is set.
constexpr int64_t kSessionIdFixed = 0;
// Gameplay reporting starts once the profile is in play.
constexpr int32_t kPlayStateReporting = 2;
constexpr uint32_t kgrfSignalReported = 1;

} // namespace

bool CGameTelemetry::FIsSuppressed() const
{
    return FIsSagewindMode() || m_pobjPending || m_playState < kPlayStateReporting;
}

void CGameTelemetry::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    (void)pargs;
    const SSignalDesc *pdesc = PSignalDesc(signalNumber);
    if (!m_fEnabled || !pdesc || !(pdesc->flags & kgrfSignalReported) || FIsSuppressed())
        return;
    LogEvent(s_kindSignal, PszFromSignal(signalNumber), nullptr);
}

int64_t CGameTelemetry::SessionId() const
{
    if (m_sessionIdCached != -1)
        return m_sessionIdCached;
    if (m_sessionIdRecord != -1)
        return m_sessionIdRecord;
    return m_fFixedSessionId ? kSessionIdFixed : -1;
}

void CGameTelemetry::LogEvent(int32_t kind, const char *pszName, const char *pszText)
{
    if (!m_fEnabled || m_cEvent == s_cEventMax)
        return;
    SEvent &event = m_aevent[m_cEvent++];
    event.kind = kind;
    event.strName.AssignSz(pszName ? pszName : "");
    event.strText.AssignSz(pszText ? pszText : "");
    event.an[0] = event.an[1] = event.an[2] = event.an[3] = 0;
}

void CGameTelemetry::LogCounter(int32_t kind, const int32_t *an)
{
    if (!m_fEnabled || m_cEvent == s_cEventMax)
        return;
    SEvent &event = m_aevent[m_cEvent++];
    event.kind = kind;
    event.strName.AssignSz("");
    event.strText.AssignSz("");
    std::copy(an, an + 4, event.an);
}

void TelemetryLogEvent(int32_t kind, const char *pszName, const char *pszText)
{
    PGameTelemetry()->LogEvent(kind, pszName, pszText);
}

void TelemetryLogCounter(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t an[4] = {a, b, c, d};
    PGameTelemetry()->LogCounter(CGameTelemetry::s_kindCounter, an);
}

void TelemetryLogCounter2(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t an[4] = {a, b, c, d};
    PGameTelemetry()->LogCounter(CGameTelemetry::s_kindCounter2, an);
}

const char *PszTelemetryCategory(int32_t index)
{
    static constexpr const char *kapszCategory[] = {nullptr, "gi", "g",   "s",   "stn",
                                                    "b",     "ch", "etc", "env", "mem"};
    if (index == -1)
        return "nil";
    if (index < 1 || index >= int32_t(std::size(kapszCategory)))
        return nullptr;
    return kapszCategory[index];
}
