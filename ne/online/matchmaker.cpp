#include "ne/online/matchmaker.h"

#include "ne/core/threadpresets.h"
#include "ne/online/netconfig.h"
#include "ne/online/telemetry.h"
#include "ne/script/variant.h"

#include <cstring>

namespace {

constexpr int kiThreadPresetMatchDns = 26;
constexpr float kflMatchConfigDefault = 30.0f;
constexpr const char *kpszReportEmpty = "empty";
constexpr const char *kpszReportOverflow = "overflow";

// The second storefront's token text. Its service slot stays empty in this system, so there is
// never a token and the caller reports it as empty.
CStr StrStorefrontToken()
{
    return CStr();
}

} // namespace

void SPlayerAddress::SetUnset()
{
    platk = kplatkUnset;
    std::memset(abAccountId, 0, 8);
    value = 0;
}

int32_t CopyStorefrontTokenText(const char *pszToken, char *pch, int32_t cch)
{
    const CStr strToken(pszToken); // a copy of our own, released on every path
    const int32_t cchToken = strToken.Cch();
    if (cchToken == 0) {
        PGameTelemetry()->LogNamedEvent(kpszReportEmpty, 0);
        return -1;
    }
    if (cchToken > cch) {
        PGameTelemetry()->LogNamedEvent(kpszReportOverflow, cchToken);
        return -1;
    }
    std::memcpy(pch, strToken.Psz(), size_t(cchToken));
    return cchToken;
}

CMatchmaker::CMatchmaker() : m_conn(this)
{
    ConfigurePlatformThread(&m_thread, kiThreadPresetMatchDns);
    m_addrSelf.SetUnset();
    for (SPlayerAddress &addr : m_aaddr)
        addr.SetUnset();
    for (SMatchMember &member : m_amember) {
        member.addr.SetUnset();
        member.id = -1;
        member.n = 0;
        member.slot = 255;
        std::memset(member.abData, 0, sizeof(member.abData));
        member.fNotified = false;
    }
}

int32_t CMatchmaker::CopyStorefrontToken(char *pch, int32_t cch)
{
    const CStr strToken = StrStorefrontToken();
    return CopyStorefrontTokenText(strToken.Psz(), pch, cch);
}

const SPlatformId *CMatchmaker::PLocalIdentity(int32_t)
{
    return &g_localPlatformIdentity;
}

float CMatchmaker::OnlineConfigFloat(int32_t)
{
    CVariant varDefault;
    varDefault.AssignFloat(kflMatchConfigDefault);
    CVariant varOut;
    return PNetConfigManager()->GetValue(CFGDK_Latest, kkeyMatchConfigFloat, varDefault, &varOut).GetFloat();
}

CMatchmaker g_matchmaker;

void CMatchmaker::ResetAfterFailedJoin()
{
    if (m_phase == 2)
        m_phase = 4;
}
